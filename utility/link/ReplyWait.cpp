/*
 * A lock-guarded set of flags that a port's writer and time-out threads use to pace each frame,
 * with one mutex and one condition variable, so every waiter rechecks its own predicate. A round
 * runs Arm, then WaitForReply wakes; Signal or the time-out ends the wait, and MarkDone releases
 * WaitDone. Stop ends every wait and stays set until Reset.
 */
#include "utility/link/ReplyWait.h"

namespace talvo {

void CReplyWait::Reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = m_done = m_startWait = m_replied = false;
    m_awaited = 0;
    m_timeoutMs = 0;
}

void CReplyWait::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
}

void CReplyWait::Arm(int timeoutMs, uint32_t awaited) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_done = false;
        // With a time-out of 0 or less the waiter is not started, so nothing calls MarkDone and
        // WaitDone runs to its limit unless stopped.
        if (timeoutMs > 0) {
            // Armed before the frame leaves, so that a reply that comes at once is never missed.
            m_timeoutMs = timeoutMs;
            m_awaited = awaited;
            m_replied = false;
            m_startWait = true;
        }
    }
    m_changed.notify_all();
}

void CReplyWait::WaitDone(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait_for(lock, limit, [this] { return m_done || m_stopping; });
}

void CReplyWait::Signal(uint32_t number) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Zero never matches, so a frame armed with number 0 can only time out; a repeated reply is
    // dropped because the number is cleared below.
    if (number == 0 || number != m_awaited) return;
    m_awaited = 0;
    m_replied = true;
    m_changed.notify_all();
}

uint32_t CReplyWait::Awaited() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_awaited;
}

std::optional<uint32_t> CReplyWait::WaitForReply() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_startWait || m_stopping; });
    if (m_stopping) return std::nullopt;
    m_startWait = false;
    bool replied =
        m_changed.wait_for(lock, std::chrono::milliseconds(m_timeoutMs), [this] { return m_replied || m_stopping; });
    if (m_stopping) return std::nullopt;
    return replied ? 0 : m_awaited;
}

void CReplyWait::MarkDone() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_done = true;
    }
    m_changed.notify_all();
}

bool CReplyWait::Pause(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_lock);
    return !m_changed.wait_for(lock, duration, [this] { return m_stopping; });
}

} // namespace talvo
