#pragma once
// Runs a headless program's event loop until Ctrl-C, SIGTERM or the given number of seconds.
#include "common/EventLoop.h"

namespace talvo::headless {

// Call before any other thread starts, so that every thread inherits the blocked signals.
void BlockStopSignals();
// Runs the loop on this thread until a stop signal arrives or seconds pass (0: no limit).
void RunUntilStopped(CEventLoop& loop, double seconds);

} // namespace talvo::headless
