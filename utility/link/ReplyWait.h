#pragma once
// The pacing a link's sending thread, its reply-wait thread and its frame parser share (the
// done, start-wait and reply events): the sender arms a wait for the frame it sends, the
// parser ends it when the awaited reply comes, the waiter reports when it did not.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace talvo {

class CReplyWait {
public:
    // Back to the start, for threads about to run.
    void Reset();
    // Wakes every waiter for good.
    void Stop();

    // Sender, before it sends: with a time-out above 0 the awaited number is stored and the
    // waiter starts; the done flag is cleared either way.
    void Arm(int timeoutMs, uint32_t awaited);
    // Sender: waits until the waiter is done with the frame, at most `limit`.
    void WaitDone(std::chrono::milliseconds limit);

    // Parser: ends the wait when number is the awaited one (and clears it).
    void Signal(uint32_t number);
    uint32_t Awaited() const;

    // Waiter: waits for the next armed frame, then for its reply. The awaited number when the
    // reply did not come, 0 when it came, nothing once stopped.
    std::optional<uint32_t> WaitForReply();
    // Waiter: the frame's wait is over.
    void MarkDone();

    // Sleeps for the duration unless stopped meanwhile; false once stopped.
    bool Pause(std::chrono::milliseconds duration);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_done = false;
    bool m_startWait = false;
    bool m_replied = false;
    uint32_t m_awaited = 0;
    int m_timeoutMs = 0;
};

} // namespace talvo
