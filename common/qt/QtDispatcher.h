#pragma once
// The dispatcher on the Qt event loop: posted and sent calls and timers run on the thread that
// owns this object (the user-interface thread of a windowed program).
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "common/Dispatcher.h"

namespace talvo {

class CQtDispatcher : public QObject, public IDispatcher {
    Q_OBJECT
public:
    // The loop thread is the thread the object is created on. When a core application exists,
    // its quitting stops the dispatcher, so no sender waits on a loop that will not run again.
    explicit CQtDispatcher(QObject* parent = nullptr);
    ~CQtDispatcher() override;

    // Posted calls run in slices of about this long; the event loop has its turn between them.
    static constexpr std::chrono::milliseconds kDrainSlice{8};

    bool post(std::function<void()> fn) override;
    bool send(std::function<void()> fn) override;
    TimerId startTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> fn) override;
    void stopTimer(TimerId id) override;
    bool isLoopThread() const override;

    // Refuses further work, drops what is queued and releases waiting senders; stops all timers
    // once it runs on the loop thread. Callable from any thread.
    void stop();
    bool stopped() const;
    // Calls posted and not yet run.
    size_t queued() const;

private:

    // Runs the queued calls in the order they were posted.
    void drain();
    void startTimerHere(TimerId id, std::chrono::milliseconds interval, bool periodic, std::function<void()> fn);
    void stopTimerHere(TimerId id);
    void stopAllTimersHere();

    mutable std::mutex m_lock;
    std::deque<std::function<void()>> m_queue;
    bool m_stopped = false;
    bool m_drainScheduled = false;
    std::atomic<TimerId> m_nextTimer{1};
    std::map<TimerId, QTimer*> m_timers;  // loop thread only
};

}  // namespace talvo
