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
        bool queued = CEventLoop::post(std::move(fn));
        {
            std::lock_guard<std::mutex> lock(m_countLock);
            ++m_posts;
        }
        m_counted.notify_all();
        return queued;
    }
    int Posts() const {
        std::lock_guard<std::mutex> lock(m_countLock);
        return m_posts;
    }
    bool WaitForPosts(int count, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_countLock);
        return m_counted.wait_for(lock, timeout, [&] { return m_posts >= count; });
    }

private:
    mutable std::mutex m_countLock;
    std::condition_variable m_counted;
    int m_posts = 0;
};

} // namespace talvo::test
