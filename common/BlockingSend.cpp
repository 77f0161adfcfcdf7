/*
 * Runs a call on another loop and blocks until that call either ran or was destroyed unrun. A
 * shared ticket carries the finished and ran flags. The posted wrapper alone holds a Completion,
 * whose destructor sets finished.
 */
#include "common/BlockingSend.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace talvo {

namespace {

struct SendTicket {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool ran = false;
};

// Completes the ticket when the last copy of the posted call goes, run or not.
struct Completion {
    std::shared_ptr<SendTicket> ticket;
    ~Completion() {
        if (!ticket) return;
        std::lock_guard<std::mutex> lock(ticket->lock);
        ticket->finished = true;
        ticket->done.notify_all();
    }
};

}  // namespace

bool PostAndWait(const std::function<bool(std::function<void()>)>& post, std::function<void()> fn) {
    auto ticket = std::make_shared<SendTicket>();
    auto completion = std::make_shared<Completion>();
    completion->ticket = ticket;
    bool queued = post([fn = std::move(fn), completion]() mutable {
        fn();
        std::lock_guard<std::mutex> lock(completion->ticket->lock);
        completion->ticket->ran = true;
    });
    // Drops this frame's copy so that the wrapper becomes the only owner; otherwise finished would
    // never be set and the wait would not end.
    completion.reset();
    if (!queued) return false;
    std::unique_lock<std::mutex> lock(ticket->lock);
    ticket->done.wait(lock, [&] { return ticket->finished; });
    return ticket->ran;
}

}  // namespace talvo
