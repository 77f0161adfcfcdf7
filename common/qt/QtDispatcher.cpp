/*
 * Runs calls on the thread that owns the dispatcher. Any thread posts a call into a mutex-guarded
 * queue, and one queued wake-up drains that queue on the loop thread in posted order, in time
 * slices. A send from another thread posts the call and waits for it; on the loop thread it runs
 * at once. Timers are QTimers that are made and removed only on the loop thread, reached by
 * posting when asked from elsewhere. Stopping sets a flag under the lock, drops the queue and
 * removes the timers; later posts return false.
 */
#include "common/qt/QtDispatcher.h"

#include "common/BlockingSend.h"

#include <QCoreApplication>
#include <QThread>

namespace talvo {

CQtDispatcher::CQtDispatcher(QObject* parent) : QObject(parent) {
    // Connected directly so the dispatcher stops inside the quit itself, not through an event that
    // the ending loop would never deliver.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &CQtDispatcher::stop, Qt::DirectConnection);
}

CQtDispatcher::~CQtDispatcher() {
    stop();
    // Called here as well because stop() only queues the timer removal when it runs off the loop
    // thread, and that queued call could not reach a destroyed object.
    stopAllTimersHere();
}

bool CQtDispatcher::post(std::function<void()> fn) {
    bool schedule = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopped) return false;
        m_queue.push_back(std::move(fn));
        // Only the first post after a drain ends schedules a wake-up: three posts in a row queue
        // one drain.
        if (!m_drainScheduled) m_drainScheduled = schedule = true;
    }
    // One queued wake-up covers every call posted before it runs; the calls keep their order
    // because they wait in one queue.
    if (schedule) QMetaObject::invokeMethod(this, &CQtDispatcher::drain, Qt::QueuedConnection);
    return true;
}

void CQtDispatcher::drain() {
    // The time is checked only between calls, so a call that runs longer than the slice is never
    // cut short.
    const auto sliceEnd = std::chrono::steady_clock::now() + kDrainSlice;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopped || m_queue.empty()) {
                m_drainScheduled = false;
                return;
            }
            if (std::chrono::steady_clock::now() >= sliceEnd) {
                // The rest runs after what the event loop has waiting (painting, input, timers);
                // the wake-up stays scheduled, so later posts still need none of their own.
                QMetaObject::invokeMethod(this, &CQtDispatcher::drain, Qt::QueuedConnection);
                return;
            }
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Runs outside the lock, so the call may itself post without locking the mutex twice.
        work();
    }
}

bool CQtDispatcher::send(std::function<void()> fn) {
    // Waiting for the loop from its own thread would never end, so the call runs inline.
    if (isLoopThread()) {
        if (stopped()) return false;
        fn();
        return true;
    }
    return PostAndWait([this](std::function<void()> call) { return post(std::move(call)); }, std::move(fn));
}

TimerId CQtDispatcher::startTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> fn) {
    // The id is taken on the caller's thread so it can be returned at once. A later stopTimer
    // posted from the same thread is queued behind the start, so it still finds the timer.
    TimerId id = m_nextTimer++;
    if (isLoopThread()) {
        startTimerHere(id, interval, periodic, std::move(fn));
    } else {
        post([this, id, interval, periodic, fn = std::move(fn)]() mutable {
            startTimerHere(id, interval, periodic, std::move(fn));
        });
    }
    return id;
}

void CQtDispatcher::startTimerHere(TimerId id, std::chrono::milliseconds interval, bool periodic,
                                   std::function<void()> fn) {
    if (stopped()) return;
    auto* timer = new QTimer(this);
    timer->setSingleShot(!periodic);
    // For example, 500 ms gets a precise timer and 2 s a coarse one.
    timer->setTimerType(interval < std::chrono::seconds(1) ? Qt::PreciseTimer : Qt::CoarseTimer);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, [this, id, periodic, fn = std::move(fn)] {
        if (stopped()) return;
        // A one-shot timer is removed before fn runs, so fn may start new timers or stop this id
        // without finding it.
        if (!periodic) stopTimerHere(id);
        fn();
    });
    m_timers[id] = timer;
    timer->start();
}

void CQtDispatcher::stopTimer(TimerId id) {
    if (isLoopThread())
        stopTimerHere(id);
    else
        post([this, id] { stopTimerHere(id); });
}

void CQtDispatcher::stopTimerHere(TimerId id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    QTimer* timer = it->second;
    m_timers.erase(it);
    timer->stop();
    timer->disconnect(this);
    // A timer may be stopped from its own callback: it is deleted once that callback returned.
    timer->deleteLater();
}

void CQtDispatcher::stopAllTimersHere() {
    while (!m_timers.empty()) stopTimerHere(m_timers.begin()->first);
}

bool CQtDispatcher::isLoopThread() const { return QThread::currentThread() == thread(); }

void CQtDispatcher::stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopped = true;
        dropped.swap(m_queue);
    }
    // The timer map is touched only on the loop thread.
    if (isLoopThread())
        stopAllTimersHere();
    else
        QMetaObject::invokeMethod(this, &CQtDispatcher::stopAllTimersHere, Qt::QueuedConnection);
    // dropped calls are destroyed here, outside the lock, releasing their senders
}

bool CQtDispatcher::stopped() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stopped;
}

size_t CQtDispatcher::queued() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_queue.size();
}

}  // namespace talvo
