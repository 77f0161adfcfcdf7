#include "manager/link/NoticeChannel.h"

namespace talvo::keldra {

struct CNoticeChannel::Shared {
    std::mutex lock;
    std::condition_variable released; // a ticket completed or the channel shut down
    bool closed = false;
    Handler handler;
};

// One synchronous notice. It completes when the queued work item is destroyed: after it ran,
// or unrun when the dispatcher drops it, so a sender never waits for work that is gone.
struct CNoticeChannel::Ticket {
    std::shared_ptr<Shared> shared;
    bool done = false; // guarded by shared->lock
    bool ran = false;  // written before done is set

    struct Completion {
        std::shared_ptr<Ticket> ticket;
        ~Completion() {
            std::lock_guard<std::mutex> lock(ticket->shared->lock);
            ticket->done = true;
            ticket->shared->released.notify_all();
        }
    };
};

CNoticeChannel::CNoticeChannel(IDispatcher& dispatcher, Handler handler)
    : m_dispatcher(dispatcher), m_shared(std::make_shared<Shared>()) {
    m_shared->handler = std::move(handler);
}

CNoticeChannel::~CNoticeChannel() {
    Shutdown();
}

bool CNoticeChannel::Deliver(Shared& shared, const KeldraNotice& notice) {
    {
        std::lock_guard<std::mutex> lock(shared.lock);
        if (shared.closed) return false;
    }
    shared.handler(notice);
    return true;
}

bool CNoticeChannel::Send(KeldraNotice notice) {
    std::shared_ptr<Shared> shared = m_shared;
    if (m_dispatcher.isLoopThread()) return Deliver(*shared, notice);
    {
        std::lock_guard<std::mutex> lock(shared->lock);
        if (shared->closed) return false;
    }
    auto ticket = std::make_shared<Ticket>();
    ticket->shared = shared;
    auto completion = std::make_shared<Ticket::Completion>();
    completion->ticket = ticket;
    bool queued = m_dispatcher.post([completion, notice = std::move(notice)] {
        completion->ticket->ran = Deliver(*completion->ticket->shared, notice);
    });
    completion.reset();
    if (!queued) return false;
    std::unique_lock<std::mutex> lock(shared->lock);
    shared->released.wait(lock, [&] { return ticket->done || shared->closed; });
    return ticket->done && ticket->ran;
}

bool CNoticeChannel::Post(KeldraNotice notice) {
    std::shared_ptr<Shared> shared = m_shared;
    {
        std::lock_guard<std::mutex> lock(shared->lock);
        if (shared->closed) return false;
    }
    return m_dispatcher.post([shared, notice = std::move(notice)] { Deliver(*shared, notice); });
}

void CNoticeChannel::Shutdown() {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    m_shared->closed = true;
    m_shared->released.notify_all();
}

} // namespace talvo::keldra
