#pragma once
// Plain event loop implementing the dispatcher for headless programs and tests.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "common/Dispatcher.h"

namespace talvo {

class CEventLoop : public IDispatcher {
public:
    using Clock = std::chrono::steady_clock;

    CEventLoop();
    ~CEventLoop() override;

    bool post(std::function<void()> fn) override;
    bool send(std::function<void()> fn) override;
    TimerId startTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> fn) override;
    void stopTimer(TimerId id) override;
    bool isLoopThread() const override;

    // Runs on the calling thread until stop(). The calling thread becomes the loop thread.
    void run();
    // Runs until pred() is true (checked after each piece of work) or the time-out passes.
    // Returns pred()'s last value.
    bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
    // Runs for the given time.
    void runFor(std::chrono::milliseconds duration);
    // Asks run() to return; callable from any thread. Pending sends are released unrun.
    void stop();
    bool stopped() const;

    // Runs the loop on a thread of its own until destruction or stop().
    void startThread();
    void joinThread();

private:
    struct Timer {
        std::chrono::milliseconds interval;
        bool periodic;
        std::function<void()> fn;
        Clock::time_point due;
    };

    // Runs one ready item or waits until deadline; returns false when stopped.
    bool runOnce(Clock::time_point deadline);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextTimer = 1;
    bool m_stopped = false;
    std::thread::id m_loopThread;
    std::thread m_thread;
};

}  // namespace talvo
