#pragma once
// Carries a link's notices from its own threads to the user-interface thread.
// Send waits until the notice was handled there; Shutdown cuts every waiting Send short and
// keeps any later or still-queued notice from reaching the handler. The owner shuts the
// channel down on the user-interface thread before it joins the link's threads, so a thread
// blocked in Send can never hold up the owner's destruction.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "common/Dispatcher.h"
#include "manager/link/KeldraNotice.h"

namespace talvo::keldra {

class CNoticeChannel {
public:
    using Handler = std::function<void(const KeldraNotice&)>;

    CNoticeChannel(IDispatcher& dispatcher, Handler handler);
    ~CNoticeChannel();
    CNoticeChannel(const CNoticeChannel&) = delete;
    CNoticeChannel& operator=(const CNoticeChannel&) = delete;

    // Runs the handler on the user-interface thread and waits for it. False when the notice
    // was not handled (channel shut down, or the dispatcher stopped).
    bool Send(KeldraNotice notice);
    // Queues the notice for the user-interface thread without waiting.
    bool Post(KeldraNotice notice);
    // Releases waiting senders; from now on no notice reaches the handler. Call it on the
    // user-interface thread (or while that thread is not running notices of this channel).
    void Shutdown();

private:
    struct Shared;
    struct Ticket;
    static bool Deliver(Shared& shared, const KeldraNotice& notice);

    IDispatcher& m_dispatcher;
    std::shared_ptr<Shared> m_shared;
};

} // namespace talvo::keldra
