#pragma once
// The blocking send shared by the dispatchers: fn is posted wrapped so that the caller can
// wait until it ran, or until the wrapper was destroyed unrun because the loop stopped with it
// still queued, so a sender never waits forever.
#include <functional>

namespace talvo {

// post queues a call (false when the loop has stopped). True when fn ran.
bool PostAndWait(const std::function<bool(std::function<void()>)>& post, std::function<void()> fn);

}  // namespace talvo
