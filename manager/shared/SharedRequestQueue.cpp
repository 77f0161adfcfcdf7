/*
 * Runs shared-server requests either inline on the caller's thread or one at a time on a single
 * worker thread that takes them in order from a locked deque. Each non-empty completion a worker
 * request returns is posted to the dispatcher. A shared alive flag, cleared by Shutdown, stops any
 * completion that has not run yet.
 */
#include "manager/shared/SharedRequestQueue.h"

namespace talvo {

CSharedRequestQueue::CSharedRequestQueue(IDispatcher& dispatcher, bool useWorker)
    : m_dispatcher(dispatcher), m_useWorker(useWorker) {
    if (m_useWorker) m_worker = std::thread([this] { Run(); });
}

CSharedRequestQueue::~CSharedRequestQueue() { Shutdown(); }

void CSharedRequestQueue::Shutdown() {
    *m_alive = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        m_queue.clear();
    }
    m_changed.notify_all();
    if (m_worker.joinable()) {
        // The abort ends a request the worker may be blocked in; without it, join would wait out
        // that request.
        if (m_abort) m_abort();
        m_worker.join();
    }
}

void CSharedRequestQueue::Submit(Request request) {
    if (!m_useWorker) {
        if (!*m_alive) return;
        std::function<void()> completion = request();
        if (completion) completion();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping) return;
        m_queue.push_back(std::move(request));
    }
    m_changed.notify_one();
}

void CSharedRequestQueue::Run() {
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
        }
        std::function<void()> completion = request();
        if (!completion) continue;
        // One worker posting in turn keeps the completions in the order of the requests.
        m_dispatcher.post([alive = m_alive, completion = std::move(completion)] {
            if (*alive) completion();
        });
    }
}

}  // namespace talvo
