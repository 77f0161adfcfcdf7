/*
 * Implements a window-like message target on a dispatcher loop, and a blocking send that can be
 * cancelled. Each post, send and timer tick keeps a reference to the window and checks m_alive
 * before the handler runs, so Destroy also stops delivery of messages that are already queued.
 * CCancellableSend wraps each cross-thread send in a Ticket whose state moves from Pending to
 * Running to Done, or to Dropped or Cancelled. The sending thread waits on the ticket's condition
 * variable until one of these end states, or an abandoned ticket, releases it.
 */
#include "utility/link/MessageWindow.h"

#include <atomic>
#include <condition_variable>

namespace talvo {

std::shared_ptr<CMessageWindow> CMessageWindow::Create(IDispatcher& dispatcher, Handler handler) {
    // The constructor is private, so make_shared cannot reach it. Every window is therefore owned
    // by a shared_ptr, which shared_from_this in the posting methods requires.
    return std::shared_ptr<CMessageWindow>(new CMessageWindow(dispatcher, std::move(handler)));
}

// The dispatcher may already be gone when the last reference goes; a timer that outlives
// its window stops itself at its next tick instead.
CMessageWindow::~CMessageWindow() = default;

bool CMessageWindow::IsAlive() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_alive;
}

void CMessageWindow::Dispatch(MessageId message, uintptr_t wParam, intptr_t lParam) {
    if (IsAlive() && m_handler) m_handler(message, wParam, lParam);
}

bool CMessageWindow::PostMessage(MessageId message, uintptr_t wParam, intptr_t lParam) {
    if (!IsAlive()) return false;
    // self keeps the window alive until the queued task runs, even when every other handle has
    // gone.
    auto self = shared_from_this();
    return m_dispatcher.post([self, message, wParam, lParam] { self->Dispatch(message, wParam, lParam); });
}

bool CMessageWindow::PostCall(std::function<void()> fn) {
    if (!IsAlive()) return false;
    auto self = shared_from_this();
    return m_dispatcher.post([self, fn = std::move(fn)] {
        // fn does not pass through Dispatch, so it needs its own check for a Destroy that came
        // between post and run.
        if (self->IsAlive()) fn();
    });
}

bool CMessageWindow::SendMessage(MessageId message, uintptr_t wParam, intptr_t lParam) {
    if (!IsAlive()) return false;
    auto self = shared_from_this();
    return m_dispatcher.send([self, message, wParam, lParam] { self->Dispatch(message, wParam, lParam); });
}

void CMessageWindow::SetTimer(uint32_t id, std::chrono::milliseconds period) {
    // The callback holds only a weak reference, so a running timer never keeps the window alive.
    std::weak_ptr<CMessageWindow> weak = weak_from_this();
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_alive) return;
    auto it = m_timers.find(id);
    // Restarting an id stops its old dispatcher timer, so only one timer ticks per id.
    if (it != m_timers.end()) m_dispatcher.stopTimer(it->second);
    // The id is kept in a shared atomic so that the callback can stop its own timer once the
    // window is gone.
    auto timerId = std::make_shared<std::atomic<TimerId>>(0);
    IDispatcher* dispatcher = &m_dispatcher;
    *timerId = m_dispatcher.startTimer(period, true, [weak, id, timerId, dispatcher] {
        auto self = weak.lock();
        if (!self) {
            dispatcher->stopTimer(timerId->load());
            return;
        }
        // Checked on every tick, so a tick already queued when KillTimer ran dispatches nothing.
        if (self->IsTimerSet(id)) self->Dispatch(WM_TIMER, id, 0);
    });
    m_timers[id] = timerId->load();
}

void CMessageWindow::KillTimer(uint32_t id) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    m_dispatcher.stopTimer(it->second);
    m_timers.erase(it);
}

bool CMessageWindow::IsTimerSet(uint32_t id) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_timers.count(id) != 0;
}

void CMessageWindow::Destroy() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Cleared under the same lock that SetTimer checks, so a timer set concurrently is either
    // refused or stopped here.
    m_alive = false;
    for (auto& [id, timer] : m_timers)
        m_dispatcher.stopTimer(timer);
    m_timers.clear();
}

struct CCancellableSend::Ticket {
    enum State { Pending, Running, Done, Dropped, Cancelled };
    explicit Ticket(IDispatcher& d) : dispatcher(d) {}
    IDispatcher& dispatcher;
    std::mutex lock;
    std::condition_variable changed;
    State state = Pending;
    bool abandoned = false; // cancelled from inside its own handler

    void Finish(State to) {
        std::lock_guard<std::mutex> guard(lock);
        state = to;
        changed.notify_all();
    }
};

bool CCancellableSend::Send(const WindowHandle& window, MessageId message, uintptr_t wParam, intptr_t lParam) {
    if (!window) return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_cancelled) return false;
    }
    // On the loop's own thread, a posted message could not run while this thread waits for it, so
    // the handler runs at once.
    if (window->Dispatcher().isLoopThread()) {
        window->Dispatch(message, wParam, lParam);
        return true;
    }
    auto ticket = std::make_shared<Ticket>(window->Dispatcher());
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Checked again under the lock, so a Cancel that came after the first check is still seen
        // before m_current is set.
        if (m_cancelled) return false;
        m_current = ticket;
    }
    // The guard marks the ticket dropped when a stopping loop destroys the message unrun.
    struct DropGuard {
        std::shared_ptr<Ticket> ticket;
        ~DropGuard() {
            if (!ticket) return;
            std::lock_guard<std::mutex> guard(ticket->lock);
            if (ticket->state == Ticket::Pending) ticket->state = Ticket::Dropped;
            ticket->changed.notify_all();
        }
    };
    auto dropGuard = std::make_shared<DropGuard>();
    dropGuard->ticket = ticket;
    bool queued = window->Dispatcher().post([window, message, wParam, lParam, dropGuard] {
        Ticket& t = *dropGuard->ticket;
        {
            std::lock_guard<std::mutex> guard(t.lock);
            // Running is set under the ticket lock, so Cancel can tell a message that has started
            // from one still waiting; a Cancelled ticket skips the handler.
            if (t.state != Ticket::Pending) return;
            t.state = Ticket::Running;
        }
        window->Dispatch(message, wParam, lParam);
        t.Finish(Ticket::Done);
    });
    // Only the queued task holds the guard now, so the guard's destructor runs when the task is
    // destroyed, whether the task ran or not.
    dropGuard.reset();
    bool handled = false;
    if (queued) {
        std::unique_lock<std::mutex> wait(ticket->lock);
        ticket->changed.wait(wait, [&] {
            return ticket->state == Ticket::Done || ticket->state == Ticket::Dropped ||
                   ticket->state == Ticket::Cancelled || ticket->abandoned;
        });
        // An abandoned ticket counts as handled, because its handler is still running on the loop
        // thread that called Cancel.
        handled = ticket->state == Ticket::Done || ticket->abandoned;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_current == ticket) m_current.reset();
    return handled;
}

void CCancellableSend::Cancel() {
    std::shared_ptr<Ticket> ticket;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_cancelled = true;
        ticket = m_current;
    }
    if (!ticket) return;
    bool fromHandler = ticket->dispatcher.isLoopThread();
    std::lock_guard<std::mutex> guard(ticket->lock);
    // A Pending ticket turned Cancelled never runs, because the task dispatches only from Pending.
    if (ticket->state == Ticket::Pending) ticket->state = Ticket::Cancelled;
    // A handler that closes the port runs on the window's thread while the sender waits for
    // it; any other caller waits until the handler is done.
    else if (ticket->state == Ticket::Running && fromHandler)
        ticket->abandoned = true;
    ticket->changed.notify_all();
}

void CCancellableSend::Rearm() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Both checks in Send read this flag, so sends that start after Rearm go ahead again.
    m_cancelled = false;
}

} // namespace talvo
