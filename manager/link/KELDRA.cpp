/*
 * Drives one site's link from the user-interface thread. Create builds the link and routes its
 * notices to OnNotice; Connect opens it and queues the connection request. Each reply or timeout
 * may set link markers, queue a status request or close the link, then asks the row view to
 * refresh. A one-second periodic timer runs only while the link is down and reconnects every third
 * tick. A one-shot timer repeats an unanswered status request.
 */
#include "manager/link/KELDRA.h"

#include "common/StartupUtils.h"
#include "manager/link/LinkMarkers.h"

using namespace talvo::keldra;

CKELDRA::CKELDRA(talvo::IDispatcher& dispatcher, IKeldraRowView& view, int row, std::string address,
                 const IErrorWatchSettings& errorWatch, std::shared_ptr<CLinkEngine> engine)
    : m_dispatcher(dispatcher), m_view(view), m_row(row), m_address(std::move(address)), m_errorWatch(errorWatch),
      m_engine(std::move(engine)) {}

CKELDRA::~CKELDRA() {
    // Timers stop first, since their callbacks capture this object.
    StopTimers();
    if (m_link) m_link->Close();
    m_link.reset();
}

bool CKELDRA::Create() {
    // A second Create keeps the existing link and its callbacks.
    if (m_link) return true;
    m_link = std::make_unique<CSockKELDRA>(
        m_dispatcher, [this](const KeldraNotice& notice) { OnNotice(notice); }, m_errorWatch, m_engine);
    // A host name's answer connects at once rather than at the next reconnect tick.
    m_link->SetLookupDone([this] { Connect(); });
    // Starts the reconnect timer when the new link is not connected.
    UpdateReconnectTimer();
    return true;
}

bool CKELDRA::Connect() {
    if (!m_link) return false;
    bool connected = m_link->Connect(m_address);
    if (connected) m_link->QueueConnectionRequest();
    // No socket for this site: this computer has run out of descriptors. The reconnect timer
    // tells it on its next tick (not from here, which runs while the grid is being built).
    m_socketMissing = !connected && m_link->GetLocalFailure() != 0;
    // Any attempt that did not fail for lack of a socket ends the streak, so a later shortage is
    // told again.
    if (!m_socketMissing) m_socketMissingTold = false;
    ReportAddressProblem();
    UpdateReconnectTimer();
    return connected;
}

void CKELDRA::ReportAddressProblem() {
    AddressProblem problem = m_link->GetAddressProblem();
    // A site without an address is left alone, as it always was.
    if (problem == AddressProblem::NoHost) problem = AddressProblem::None;
    // The row refreshes only when the shown problem changes, not on every failed attempt.
    if (problem == m_shownProblem) return;
    m_shownProblem = problem;
    Refresh();
}

void CKELDRA::ChangeAddress(const std::string& address) {
    // The old controller hears the disconnect before the address changes, and the tick count
    // restarts for the new address.
    if (m_link) m_link->SendDisconnectIfConnected();
    m_reconnectTicks = 0;
    m_address = address;
    Connect();
}

void CKELDRA::OnNotice(const KeldraNotice& notice) {
    if (notice.message == RWM_SOCKKELDRA__RXDATA)
        OnRxData(notice.code, notice.argument, notice.bytes);
    else
        OnRxTimeout(notice.code, notice.argument);
    // After every notice, the reconnect timer follows the link's connected state.
    UpdateReconnectTimer();
}

void CKELDRA::OnRxData(int code, int argument, const std::vector<uint8_t>& bytes) {
    switch (code) {
    case DEF_KELDRA_TCPMSG_KEEPALIVE:
        // A reply with another slot number: the controller restarted and forgot us.
        if (argument == 0) MarkLinkLost();
        break;
    case DEF_KELDRA_TCPMSG_CONNECTION:
        // A connection reply with argument 1 marks the link connected.
        if (argument == 1 && m_link) m_link->SetLinkMarkers(kMarkerNone, kMarkerConnected);
        Refresh();
        // Arguments 0 and -1 get no status request; any other reply asks for status.
        if (argument != 0 && argument != -1 && m_link) m_link->QueueStatusRequest();
        break;
    case DEF_KELDRA_TCPMSG_STATDATA:
        Refresh();
        break;
    case DEF_KELDRA_TCPMSG_DMA: {
        // DMA frames are only traced, and only when the inner frame checks out and tracing is on.
        CheckedInner inner = CheckInnerFrame(bytes.data(), bytes.size());
        if (inner.valid && talvo::TraceEnabled()) talvo::Trace("%s", FormatInnerTrace(bytes.data(), inner).c_str());
        break;
    }
    default:
        break; // 16, 17 and 48 carry nothing the manager uses
    }
}

void CKELDRA::OnRxTimeout(int code, int argument) {
    switch (code) {
    case DEF_KELDRA_TCPMSG_KEEPALIVE:
        MarkLinkLost();
        break;
    case DEF_KELDRA_TCPMSG_CONNECTION:
        if (argument == 1 && m_link)
            m_link->SetLinkMarkers(kMarkerNone, m_link->GetLocalFailure() ? kMarkerFailedHere : kMarkerFailed);
        Refresh();
        break;
    case DEF_KELDRA_TCPMSG_STATDATA:
        if (m_statusRetryTimer) m_dispatcher.stopTimer(m_statusRetryTimer);
        // Restarting the one-shot keeps a single retry pending however many timeouts arrive.
        m_statusRetryTimer = m_dispatcher.startTimer(kStatusRetryDelay, false, [this] { OnStatusRetryTimer(); });
        break;
    default:
        break;
    }
}

void CKELDRA::MarkLinkLost() {
    if (!m_link) return;
    m_link->Close();
    m_link->SetLinkMarkers(kMarkerConnected, kMarkerNone);
    Refresh();
}

void CKELDRA::Refresh() {
    m_view.RefreshRow(*this);
}

void CKELDRA::OnReconnectTimer() {
    // A connected link needs no retries; UpdateReconnectTimer stops the timer here.
    if (m_link && m_link->IsConnected()) {
        m_reconnectTicks = 0;
        UpdateReconnectTimer();
        return;
    }
    // A missing socket is told once per streak, here on the tick rather than inside Connect.
    if (m_link && m_socketMissing && !m_socketMissingTold) {
        m_socketMissingTold = true;
        m_link->SetLinkMarkers(kMarkerNone, kMarkerFailedHere);
        Refresh();
    }
    // With 1 s ticks and kTicksBeforeReconnect 3, ticks one and two return and the third resets
    // and connects, giving a retry every 3 s.
    if (++m_reconnectTicks < kTicksBeforeReconnect) return;
    m_reconnectTicks = 0;
    Connect();
}

void CKELDRA::OnStatusRetryTimer() {
    m_statusRetryTimer = 0; // one-shot: it has stopped
    if (m_link) m_link->QueueStatusRequest();
}

void CKELDRA::UpdateReconnectTimer() {
    // The timer is needed only while a link exists and is down.
    bool needed = m_link && !m_link->IsConnected();
    if (needed && !m_reconnectTimer) {
        m_reconnectTimer = m_dispatcher.startTimer(kTickInterval, true, [this] { OnReconnectTimer(); });
    } else if (!needed && m_reconnectTimer) {
        m_dispatcher.stopTimer(m_reconnectTimer);
        m_reconnectTimer = 0;
        // The next outage counts its ticks from zero.
        m_reconnectTicks = 0;
    }
}

void CKELDRA::StopTimers() {
    if (m_reconnectTimer) m_dispatcher.stopTimer(m_reconnectTimer);
    if (m_statusRetryTimer) m_dispatcher.stopTimer(m_statusRetryTimer);
    // Both ids are zeroed so a later start sees no timer running.
    m_reconnectTimer = m_statusRetryTimer = 0;
}
