#include "manager/link/HostLookup.h"

#include <mutex>
#include <thread>

#include "common/HostResolver.h"

namespace talvo::keldra {

// Shared by the lookup, its thread and its time-out; the thread posts the answer only while
// the lookup still wants it, under the lock, so it never posts to a dispatcher that went.
struct CHostLookup::Pending {
    std::mutex lock;
    IDispatcher* dispatcher = nullptr;  // null once nobody waits
    AddressDone done;
    TimerId timer = 0;
};

CHostLookup::CHostLookup(IDispatcher& dispatcher) : m_dispatcher(dispatcher) {}

CHostLookup::~CHostLookup() { Cancel(); }

void CHostLookup::Cancel() {
    std::shared_ptr<Pending> pending = std::move(m_pending);
    if (!pending) return;
    std::lock_guard<std::mutex> guard(pending->lock);
    pending->dispatcher = nullptr;
    pending->done = nullptr;
    if (pending->timer) m_dispatcher.stopTimer(pending->timer);
    pending->timer = 0;
}

void CHostLookup::Start(const std::string& host, std::function<void(HostLookupResult)> done,
                        std::chrono::milliseconds timeout) {
    Start(host, AddressDone([done = std::move(done)](HostLookupResult result, in_addr) { done(result); }), timeout);
}

void CHostLookup::Start(const std::string& host, AddressDone done, std::chrono::milliseconds timeout) {
    Cancel();
    auto pending = std::make_shared<Pending>();
    pending->dispatcher = &m_dispatcher;
    pending->done = std::move(done);
    m_pending = pending;
    pending->timer = m_dispatcher.startTimer(timeout, false,
                                             [this, pending] { Finish(pending, HostLookupResult::NoAnswer, in_addr{}); });
    std::thread([this, pending, host] {
        in_addr address{};
        const HostLookupResult result =
            ResolveIpv4(host, address) == 0 ? HostLookupResult::Found : HostLookupResult::NotFound;
        if (result != HostLookupResult::Found) address = in_addr{};
        std::lock_guard<std::mutex> guard(pending->lock);
        if (pending->dispatcher)
            pending->dispatcher->post([this, pending, result, address] { Finish(pending, result, address); });
    }).detach();
}

void CHostLookup::Finish(const std::shared_ptr<Pending>& pending, HostLookupResult result, in_addr address) {
    // Dispatcher's thread. A lookup cancelled meanwhile has no dispatcher any more, and then
    // this object may be gone: nothing of it is touched.
    AddressDone done;
    {
        std::lock_guard<std::mutex> guard(pending->lock);
        if (!pending->dispatcher) return;
        pending->dispatcher = nullptr;
        done = std::move(pending->done);
        if (pending->timer) m_dispatcher.stopTimer(pending->timer);
        pending->timer = 0;
    }
    m_pending.reset();
    if (done) done(result, address);
}

}  // namespace talvo::keldra
