#pragma once
// A message target that lives on a dispatcher's thread, as a window lives on its thread:
// posted and sent messages and timer notices run its handler there. Once destroyed it
// drops every message that still arrives, so links may outlive the window they report to.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "common/Dispatcher.h"
#include "utility/link/WindowMessages.h"

namespace talvo {

class CMessageWindow : public std::enable_shared_from_this<CMessageWindow> {
public:
    using Handler = std::function<void(MessageId message, uintptr_t wParam, intptr_t lParam)>;

    static std::shared_ptr<CMessageWindow> Create(IDispatcher& dispatcher, Handler handler);
    ~CMessageWindow();

    IDispatcher& Dispatcher() const { return m_dispatcher; }

    // Queues the message; false when the loop stopped or the window is destroyed.
    bool PostMessage(MessageId message, uintptr_t wParam, intptr_t lParam);
    // Runs fn on the window's thread unless the window is destroyed by then.
    bool PostCall(std::function<void()> fn);
    // Runs the handler and waits for it; false when the message could not be delivered.
    bool SendMessage(MessageId message, uintptr_t wParam, intptr_t lParam);
    // Runs the handler at once; on the window's thread only.
    void Dispatch(MessageId message, uintptr_t wParam, intptr_t lParam);

    // WM_TIMER(id) every period until KillTimer; setting a running id restarts it.
    void SetTimer(uint32_t id, std::chrono::milliseconds period);
    void KillTimer(uint32_t id);
    bool IsTimerSet(uint32_t id) const;

    // On the window's thread: stops the timers; no handler runs after this.
    void Destroy();
    bool IsAlive() const;

private:
    CMessageWindow(IDispatcher& dispatcher, Handler handler)
        : m_dispatcher(dispatcher), m_handler(std::move(handler)) {}

    IDispatcher& m_dispatcher;
    Handler m_handler;
    mutable std::mutex m_lock; // guards m_alive and m_timers
    bool m_alive = true;
    std::map<uint32_t, TimerId> m_timers;
};

using WindowHandle = std::shared_ptr<CMessageWindow>;

// A blocking send whose wait can be cut short. A port's reader waits in Send() until the
// window's thread has handled the message; the port's Close() calls Cancel() so that the
// window's thread never joins a reader that is waiting for that same thread.
class CCancellableSend {
public:
    // True when the window handled the message (or is handling it when a handler cancelled
    // the wait); false when the send was cancelled or the message could not be delivered.
    bool Send(const WindowHandle& window, MessageId message, uintptr_t wParam, intptr_t lParam);
    // Releases a waiting Send and refuses further ones until Rearm(). A message that has not
    // started is never run; one that runs is waited for, unless Cancel() comes from its own
    // handler.
    void Cancel();
    void Rearm();

private:
    struct Ticket;

    std::mutex m_lock;
    bool m_cancelled = false;
    std::shared_ptr<Ticket> m_current;
};

} // namespace talvo
