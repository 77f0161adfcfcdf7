/*
 * Implements the dispatcher with one mutex guarding the posted-call queue, timers keyed by growing
 * ids and a stopped flag, plus a condition variable that wakes the loop when something is added or
 * stop is asked. runOnce is the single step repeated by run, runUntil and runFor: it takes the
 * oldest posted call, else the earliest due timer, else sleeps until that timer or the deadline,
 * then runs the call with the lock released.
 */
#include "common/EventLoop.h"

#include "common/BlockingSend.h"

namespace talvo {

CEventLoop::CEventLoop() : m_loopThread(std::this_thread::get_id()) {}

CEventLoop::~CEventLoop() {
    stop();
    joinThread();
}

bool CEventLoop::post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped) return false;
        m_queue.push_back(std::move(fn));
    }
    m_wake.notify_one();
    return true;
}

bool CEventLoop::send(std::function<void()> fn) {
    // Waiting here would deadlock, since the loop cannot take a posted call while its own thread
    // blocks, so fn runs directly.
    if (isLoopThread()) {
        if (stopped()) return false;
        fn();
        return true;
    }
    return PostAndWait([this](std::function<void()> call) { return post(std::move(call)); }, std::move(fn));
}

TimerId CEventLoop::startTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> fn) {
    TimerId id;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        id = m_nextTimer++;
        m_timers[id] = Timer{interval, periodic, std::move(fn), Clock::now() + interval};
    }
    m_wake.notify_one();
    return id;
}

void CEventLoop::stopTimer(TimerId id) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_timers.erase(id);
}

bool CEventLoop::isLoopThread() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return std::this_thread::get_id() == m_loopThread;
}

bool CEventLoop::stopped() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stopped;
}

void CEventLoop::stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Once set, post refuses new calls and runOnce returns false at its next check, which ends
        // run.
        m_stopped = true;
        dropped.swap(m_queue);
    }
    m_wake.notify_all();
    // dropped items are destroyed here, outside the lock, releasing their senders
}

bool CEventLoop::runOnce(Clock::time_point deadline) {
    std::function<void()> work;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Whichever thread steps the loop becomes the loop thread that isLoopThread and send
        // compare against.
        m_loopThread = std::this_thread::get_id();
        for (;;) {
            if (m_stopped) return false;
            if (!m_queue.empty()) {
                work = std::move(m_queue.front());
                m_queue.pop_front();
                break;
            }
            // Earliest due timer; ties keep start order because ids grow.
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (next == m_timers.end() || it->second.due < next->second.due) next = it;
            auto now = Clock::now();
            if (next != m_timers.end() && next->second.due <= now) {
                Timer& t = next->second;
                // fn is copied because a periodic timer keeps it; the copy runs after the lock is
                // released, so fn may call startTimer or stopTimer without deadlocking.
                work = t.fn;
                if (t.periodic) {
                    t.due += t.interval;
                    // For example, with interval 100 ms, due 1000 and now 1350, due becomes 1100,
                    // which is still past, so it becomes 1450.
                    if (t.due < now) t.due = now + t.interval;  // skip ticks missed while busy
                } else {
                    m_timers.erase(next);
                }
                break;
            }
            auto wakeAt = deadline;
            if (next != m_timers.end() && next->second.due < wakeAt) wakeAt = next->second.due;
            // A passed deadline ends the step without sleeping; the maximum time point used by run
            // is never reached.
            if (now >= deadline) return true;
            m_wake.wait_until(lock, wakeAt);
        }
    }
    work();
    return true;
}

void CEventLoop::run() {
    while (runOnce(Clock::time_point::max())) {
    }
}

bool CEventLoop::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() >= deadline) return pred();
        if (!runOnce(deadline)) return pred();
    }
    return true;
}

void CEventLoop::runFor(std::chrono::milliseconds duration) {
    auto deadline = Clock::now() + duration;
    while (Clock::now() < deadline && runOnce(deadline)) {
    }
}

void CEventLoop::startThread() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_thread.joinable()) return;  // one loop thread at a time
    m_thread = std::thread([this] { run(); });
    m_loopThread = m_thread.get_id();
}

void CEventLoop::joinThread() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

}  // namespace talvo
