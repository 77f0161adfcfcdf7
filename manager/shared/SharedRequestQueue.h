#pragma once
// Where the shared-server requests run. Inline, a request runs at once on the calling thread
// and its completion right after it. With a worker, requests run one after another on a
// thread of their own, so a dead or slow server never holds the user-interface thread; each
// completion is then posted to the dispatcher's thread, in the order the requests were made.
// Submit and destroy on the dispatcher's thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/Dispatcher.h"

namespace talvo {

class CSharedRequestQueue {
public:
    // A request: runs off the user-interface thread (with a worker) and returns what the
    // user-interface thread does with its result.
    using Request = std::function<std::function<void()>()>;

    CSharedRequestQueue(IDispatcher& dispatcher, bool useWorker);
    // Waits for the request that runs (bounded by its time-outs); requests still queued are
    // dropped, and completions posted but not yet run are never run.
    ~CSharedRequestQueue();
    CSharedRequestQueue(const CSharedRequestQueue&) = delete;
    CSharedRequestQueue& operator=(const CSharedRequestQueue&) = delete;

    void Submit(Request request);
    bool UsesWorker() const { return m_useWorker; }
    // Called by Shutdown before it waits for the worker: ends the request that runs.
    void SetAbort(std::function<void()> abort) { m_abort = std::move(abort); }
    // Stops taking requests and waits for the worker; afterwards nothing runs off the
    // dispatcher's thread any more. Called by the destructor.
    void Shutdown();

private:
    void Run();

    IDispatcher& m_dispatcher;
    const bool m_useWorker;
    // Completions check this on the dispatcher's thread; cleared by Shutdown.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Request> m_queue;
    std::function<void()> m_abort;
    bool m_stopping = false;
    std::thread m_worker;
};

}  // namespace talvo
