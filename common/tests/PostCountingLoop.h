#pragma once
// The event loop, counting the work items other threads post to it, so that a test can tell
// that another thread has queued its work and is waiting for the loop's thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "common/EventLoop.h"

namespace talvo::test {

class CPostCountingLoop : public CEventLoop {
public:
    bool post(std::function<void()> fn) override {
        // Counted before it is queued: the loop's thread may run the item at once, and a test
        // that saw its effect must find it counted. Waiters hear of it once it is queued.
        {
            std::lock_guard<std::mutex> lock(m_countLock);
            ++m_posts;
        }
        const bool queued = CEventLoop::post(std::move(fn));
        {
            std::lock_guard<std::mutex> lock(m_countLock);
            if (queued)
                ++m_queued;
            else
                --m_posts;
        }
        m_counted.notify_all();
        return queued;
    }
    int Posts() const {
        std::lock_guard<std::mutex> lock(m_countLock);
        return m_posts;
    }
    // Until count items are in the loop's queue (or have run).
    bool WaitForPosts(int count, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_countLock);
        return m_counted.wait_for(lock, timeout, [&] { return m_queued >= count; });
    }

private:
    mutable std::mutex m_countLock;
    std::condition_variable m_counted;
    int m_posts = 0;
    int m_queued = 0;
};

} // namespace talvo::test
