#include "manager/link/SockKELDRA.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/HostResolver.h"
#include "common/StartupUtils.h"
#include "manager/link/KeldraAddress.h"

using namespace talvo::keldra;

// The owner's end of the notices: cut off when the link goes, so that a notice still queued
// on the dispatcher never reaches a destroyed link.
struct CSockKELDRA::NoticeTarget {
    explicit NoticeTarget(CSockKELDRA* l, CNoticeChannel::Handler h) : link(l), handler(std::move(h)) {}
    std::atomic<bool> open{true};
    CSockKELDRA* link;
    CNoticeChannel::Handler handler;
};

struct CSockKELDRA::HandedNotice {
    KeldraNotice notice;
    Snapshot state;
};

namespace {
constexpr int kMaxDatagramsPerTurn = 64; // then the other links get their turn
} // namespace

CSockKELDRA::CSockKELDRA(talvo::IDispatcher& dispatcher, CNoticeChannel::Handler onNotice,
                         const IErrorWatchSettings& errorWatch, std::shared_ptr<CLinkEngine> engine)
    : m_dispatcher(dispatcher), m_errorWatch(errorWatch), m_engine(engine ? std::move(engine) : CLinkEngine::Shared()),
      m_target(std::make_shared<NoticeTarget>(this, std::move(onNotice))) {
    ReceiveWithoutThread();
    m_handle = m_engine->Register(*this);
}

CSockKELDRA::~CSockKELDRA() {
    m_target->open = false;
    // From here the engine neither calls this link nor raises anything for it.
    m_engine->Unregister(m_handle);
    StopReceiving();
}

// ---- connecting and closing (user-interface thread) ----

bool CSockKELDRA::Connect(const std::string& address) {
    Close();
    SiteAddress site = SplitAddress(address);
    std::string host = site.host;
    if (!host.empty() && m_handle != 0 && !talvo::IsIpv4Address(host) && site.port <= 65535) {
        // The system's resolver may take long for a name: it is asked on a thread of the
        // lookup's own, and this Connect fails until its answer is here. Meanwhile the
        // problem found with the name before stays as it was.
        if (!m_nameAnswer || m_nameAnswer->host != host) {
            if (m_lookingUp != host) m_addressProblem = AddressProblem::None;
            if (!m_lookup.Running() || m_lookingUp != host) {
                m_nameAnswer.reset();
                m_lookingUp = host;
                m_lookup.Start(
                    host,
                    talvo::keldra::CHostLookup::AddressDone(
                        [this, host](talvo::keldra::HostLookupResult result, in_addr address) {
                            m_nameAnswer = NameAnswer{host, result == talvo::keldra::HostLookupResult::Found, address};
                            if (m_lookupDone) m_lookupDone();
                        }),
                    kNameLookupTimeout);
            }
            return false;
        }
        // Each answer serves one Connect: the next one asks again, so a name that moves or
        // stops resolving is noticed.
        const NameAnswer answer = *m_nameAnswer;
        m_nameAnswer.reset();
        m_addressProblem = AddressProblem::None;
        if (!answer.found) {
            m_addressProblem = AddressProblem::HostNotFound;
            return false;
        }
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &answer.address, dotted, sizeof dotted);
        host = dotted;
    } else {
        m_addressProblem = host.empty() ? AddressProblem::NoHost : AddressProblem::None;
        if (host.empty() || m_handle == 0) return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (GetState() == kStateNone && !CreateUdp()) {
            m_localFailure = IsLocalResourceError(GetLastError()) ? GetLastError() : 0;
            return false;
        }
        if (!CWinSockWrapper::Connect(host, site.port)) {
            // The resolver's errors are the negative EAI_ codes; the socket's are positive.
            if (site.port > 65535)
                m_addressProblem = AddressProblem::BadPort;
            else if (GetLastError() < 0)
                m_addressProblem = AddressProblem::HostNotFound;
            return false;
        }
        if (!m_engine->Watch(m_handle, GetSocketHandle())) {
            CWinSockWrapper::Close();
            return false;
        }
        m_linkUp = true;
    }
    m_engine->Kick(m_handle);
    return true;
}

void CSockKELDRA::SendDisconnectIfConnected() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_connected) SendDirectLocked(BuildDisconnect());
}

void CSockKELDRA::Close() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_connected) SendDirectLocked(BuildDisconnect());
        // A reply already awaited is still waited for; then the link stays quiet until the
        // next Connect.
        m_linkUp = false;
        m_lastKeepalive = Clock::time_point::min();
        m_queue.Clear();
        m_statusOutstanding = false;
        m_statusAfterWrite = false;
        m_previous = {};
        m_current = {};
        m_slotNumber = 0;
        m_connected = false;
        m_version = 0;
        CWinSockWrapper::Close();
    }
    if (Snapshot* shown = Handling()) {
        shown->previous = {};
        shown->current = {};
        shown->slotNumber = 0;
        shown->connected = false;
        shown->version = 0;
    }
}

// ---- queueing (any thread) ----

void CSockKELDRA::QueueConnectionRequest() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_slotNumber = 0;
        m_current = {};
        QueueLocked(BuildConnectionRequest(), kReplyTimeoutMs, DEF_KELDRA_TCPMSG_CONNECTION);
    }
    if (Snapshot* shown = Handling()) {
        shown->slotNumber = 0;
        shown->current = {};
    }
    m_engine->Kick(m_handle);
}

void CSockKELDRA::QueueStatusRequest() {
    bool queued;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        queued = QueueStatusRequestLocked();
    }
    if (queued) m_engine->Kick(m_handle);
}

void CSockKELDRA::QueueMemoryWrite(uint32_t address, uint8_t data) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QueueLocked(BuildMemoryWrite(address, data), 0, DEF_KELDRA_TCPMSG_DMA);
    }
    m_engine->Kick(m_handle);
}

bool CSockKELDRA::QueueStatusRequestLocked() {
    // One status request at a time: a second one would start a second retry chain when the
    // controller does not answer, and two chains keep the queue busy for good, so that no
    // keepalive goes out and a silent controller is never found lost.
    if (m_statusOutstanding) return false;
    m_statusOutstanding = true;
    QueueLocked(BuildStatusRequest(), kReplyTimeoutMs, DEF_KELDRA_TCPMSG_STATDATA);
    return true;
}

void CSockKELDRA::QueueLocked(const std::vector<uint8_t>& message, uint32_t replyTimeoutMs, uint8_t replyCode) {
    m_queue.Push(message, replyTimeoutMs, replyCode);
    TraceSent(message);
}

void CSockKELDRA::TraceSent(const std::vector<uint8_t>& message) {
    if (talvo::TraceEnabled()) talvo::Trace("%s", FormatTxTrace(message.data(), message.size()).c_str());
}

void CSockKELDRA::SendDirectLocked(const std::vector<uint8_t>& message) {
    TraceSent(message);
    Send(static_cast<int>(message.size()), message.data());
}

// ---- state shared with the user-interface thread ----

CSockKELDRA::Snapshot* CSockKELDRA::Handling() const {
    return m_handlingOn.load(std::memory_order_relaxed) == std::this_thread::get_id() ? m_handling : nullptr;
}

bool CSockKELDRA::IsConnected() const {
    if (const Snapshot* shown = Handling()) return shown->connected;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_connected;
}

uint8_t CSockKELDRA::GetSlotNumber() const {
    if (const Snapshot* shown = Handling()) return shown->slotNumber;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_slotNumber;
}

uint32_t CSockKELDRA::GetVersion() const {
    if (const Snapshot* shown = Handling()) return shown->version;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_version;
}

CSockKELDRA::SystemTypeBytes CSockKELDRA::GetSystemType() const {
    if (const Snapshot* shown = Handling()) return shown->systemType;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_systemType;
}

CSockKELDRA::StatusRecord CSockKELDRA::GetPreviousRecord() const {
    if (const Snapshot* shown = Handling()) return shown->previous;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_previous;
}

CSockKELDRA::StatusRecord CSockKELDRA::GetCurrentRecord() const {
    if (const Snapshot* shown = Handling()) return shown->current;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_current;
}

bool CSockKELDRA::IsLocalResourceError(int error) {
    switch (error) {
    case EAGAIN: // no free local port to bind the socket to (also EWOULDBLOCK)
    case EADDRINUSE:
    case EADDRNOTAVAIL:
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return true;
    default:
        return false;
    }
}

int CSockKELDRA::GetLocalFailure() const {
    if (const Snapshot* shown = Handling()) return shown->localFailure;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_localFailure;
}

LinkHealthFigures CSockKELDRA::GetHealth(int localDay) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_health.Figures(Clock::now(), localDay);
}

bool CSockKELDRA::GetFailureReported() const {
    if (const Snapshot* shown = Handling()) return shown->failureReported;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_failureReported;
}

void CSockKELDRA::SetLinkMarkers(uint8_t previous, uint8_t current) {
    {
        // The markers belong to records without a start mark. A notice may be handled after
        // the link already stored the next record, whose start mark must stay.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_previous[0] != kStartMark) m_previous[0] = previous;
        if (m_current[0] != kStartMark) m_current[0] = current;
    }
    if (Snapshot* shown = Handling()) {
        shown->previous[0] = previous;
        shown->current[0] = current;
    }
}

void CSockKELDRA::SetMotorControl(uint8_t value) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_current[kOffMc] = value;
    }
    if (Snapshot* shown = Handling()) shown->current[kOffMc] = value;
}

// ---- notices ----

void CSockKELDRA::Raise(KeldraMessage message, int code, int argument, std::vector<uint8_t> bytes) {
    HandedNotice handed{{message, code, argument, std::move(bytes)}, {}};
    Snapshot& state = handed.state;
    state.previous = m_previous;
    state.current = m_current;
    state.systemType = m_systemType;
    state.version = m_version;
    state.slotNumber = m_slotNumber;
    state.connected = m_connected;
    state.failureReported = m_failureReported;
    state.localFailure = m_localFailure;
    m_engine->HandOver(m_dispatcher, [target = m_target, handed = std::move(handed)] {
        if (target->open.load()) target->link->Deliver(handed, *target);
    });
}

void CSockKELDRA::Deliver(const HandedNotice& handed, NoticeTarget& target) {
    // The owner may refresh other rows from inside; the state shown is this notice's only
    // for this link, and only while its handler runs.
    Snapshot shown = handed.state;
    Snapshot* outer = m_handling;
    std::thread::id outerOn = m_handlingOn.load(std::memory_order_relaxed);
    m_handling = &shown;
    m_handlingOn.store(std::this_thread::get_id(), std::memory_order_relaxed);
    target.handler(handed.notice);
    if (!target.open.load()) return; // the owner destroyed this link while handling it
    m_handling = outer;
    m_handlingOn.store(outerOn, std::memory_order_relaxed);
}

// ---- the engine's turns (engine thread) ----

CSockKELDRA::Clock::time_point CSockKELDRA::OnReadable(Clock::time_point) {
    std::lock_guard<std::mutex> lock(m_lock);
    uint8_t datagram[2048];
    for (int i = 0; i < kMaxDatagramsPerTurn; ++i) {
        int length = ReceiveFromPeer(datagram, sizeof(datagram));
        if (length < 0) break;
        if (length == 0) continue; // empty, or not from this link's controller
        // One datagram is one message: whatever else it held is dropped with it.
        CheckedFrame checked = CheckDatagram(datagram, static_cast<size_t>(length));
        if (checked.valid) HandleFrame(datagram, checked);
    }
    return Step(Clock::now());
}

CSockKELDRA::Clock::time_point CSockKELDRA::OnTurn(Clock::time_point) {
    std::lock_guard<std::mutex> lock(m_lock);
    return Step(Clock::now());
}

CSockKELDRA::Clock::time_point CSockKELDRA::Step(Clock::time_point now) {
    for (;;) {
        switch (m_phase) {
        case Phase::AwaitReply:
            if (now < m_phaseUntil) return m_phaseUntil;
            m_health.OnNoReply();
            ReportMissingReply(m_sentCode);
            m_phase = Phase::Ready;
            m_phaseUntil = now + kMessageGap;
            continue;
        case Phase::NoReplyWait:
            if (now < m_phaseUntil) return m_phaseUntil;
            m_phase = Phase::Ready;
            m_phaseUntil = now + kMessageGap;
            continue;
        case Phase::Ready:
            break;
        }
        if (!m_linkUp) return Clock::time_point::max();
        Clock::time_point due = Clock::time_point::max();
        if (m_queue.GetSize() <= CKeldraSendQueue::kHeaderSize) due = QueueDueRequests(now);
        if (m_queue.GetSize() <= CKeldraSendQueue::kHeaderSize) return std::max(due, m_phaseUntil);
        if (now < m_phaseUntil) return m_phaseUntil;
        if (!SendNextRecord()) m_queue.Clear(); // nothing whole left to send
        now = Clock::now();
    }
}

bool CSockKELDRA::SendNextRecord() {
    QueuedMessage message;
    if (!m_queue.Pop(message)) return false;
    Clock::time_point sentAt = Clock::now();
    m_awaitedCode = static_cast<uint8_t>(message.replyCode);
    m_sentCode = m_awaitedCode;
    if (Send(static_cast<int>(message.bytes.size()), message.bytes.data()) >= 0)
        m_localFailure = 0;
    else if (IsLocalResourceError(GetLastError()))
        m_localFailure = GetLastError();
    if (message.replyCode == DEF_KELDRA_TCPMSG_DMA) m_health.OnCommandSent();
    if (message.replyTimeoutMs == 0) {
        m_phase = Phase::NoReplyWait;
        m_phaseUntil = sentAt + kNoReplyWait;
    } else {
        m_phase = Phase::AwaitReply;
        m_phaseUntil = sentAt + std::chrono::milliseconds(message.replyTimeoutMs);
        m_health.OnRequestSent(sentAt);
    }
    return true;
}

CSockKELDRA::Clock::time_point CSockKELDRA::QueueDueRequests(Clock::time_point now) {
    if (!m_connected) return Clock::time_point::max();
    int64_t nowSeconds = SecondsSinceStart(now);
    if (nowSeconds - m_lastStatusTime >= kStatusIntervalSeconds) {
        m_lastStatusTime = nowSeconds;
        QueueStatusRequestLocked();
    }
    if (m_lastKeepalive == Clock::time_point::min() || now - m_lastKeepalive >= kKeepaliveInterval) {
        m_lastKeepalive = now;
        QueueLocked(BuildKeepalive(m_slotNumber), kReplyTimeoutMs, DEF_KELDRA_TCPMSG_KEEPALIVE);
    }
    Clock::time_point statusDue{std::chrono::seconds(m_lastStatusTime + kStatusIntervalSeconds)};
    return std::min(statusDue, m_lastKeepalive + kKeepaliveInterval);
}

void CSockKELDRA::HandleFrame(const uint8_t* frame, const CheckedFrame& checked) {
    const Clock::time_point now = Clock::now();
    m_health.OnFrame(now);
    if (m_awaitedCode != 0 && checked.code - kReplyOffset == m_awaitedCode) {
        m_awaitedCode = 0;
        if (m_phase == Phase::AwaitReply) {
            // Only a reply within its wait is a round trip; a late one was already counted lost.
            m_health.OnAwaitedReply(now);
            m_phase = Phase::Ready;
            m_phaseUntil = now + kMessageGap;
        }
    }
    m_keepaliveMisses = 0;
    switch (checked.code) {
    case 0x50:
        Raise(RWM_SOCKKELDRA__RXDATA, 16, 0, {frame, frame + checked.length});
        break;
    case 0x51:
        Raise(RWM_SOCKKELDRA__RXDATA, 17, 0);
        break;
    case 0x52:
        // A keepalive answered with this link's slot changes nothing its window shows, and at a
        // campus's size such answers come thousands a second, each of which would wake the
        // window's thread: only an answer with another slot (the controller restarted and
        // forgot this link) is handed over.
        if (frame[2] != m_slotNumber) Raise(RWM_SOCKKELDRA__RXDATA, 18, 0);
        break;
    case 0x53:
        OnConnectionReply(frame);
        break;
    case 0x55:
        m_statusOutstanding = false;
        OnStatusReply(frame);
        if (m_statusAfterWrite) {
            // The request answered now went out before the write took effect: ask again.
            m_statusAfterWrite = false;
            QueueStatusRequestLocked();
        }
        break;
    case 0x5A: {
        const uint8_t* inner = frame + kOffInnerFrame;
        Raise(RWM_SOCKKELDRA__RXDATA, 26, frame[2], {inner, inner + frame[2]});
        // The controller took a write: its status is asked for at once, so that the row shows
        // what the command did now rather than at the next periodic request.
        if (m_connected && !QueueStatusRequestLocked()) m_statusAfterWrite = true;
        break;
    }
    case 0x70:
        Raise(RWM_SOCKKELDRA__RXDATA, 48, 0, {frame, frame + checked.length});
        break;
    default:
        break; // recognised by length only
    }
}

void CSockKELDRA::OnConnectionReply(const uint8_t* frame) {
    std::memcpy(m_systemType.data(), frame + kOffSystemType, kSystemTypeBytes);
    m_version = ReadBe32(frame + kOffVersion);
    m_slotNumber = frame[kOffSlot];
    bool connected = m_slotNumber < kFirstRefusedSlot;
    if (connected == m_connected) return;
    m_connected = connected;
    m_failureReported = false;
    if (connected) m_health.OnLinkUp(LocalDayToday());
    Raise(RWM_SOCKKELDRA__RXDATA, 19, connected ? 1 : 0);
}

void CSockKELDRA::OnStatusReply(const uint8_t* frame) {
    m_lastStatusTime = SecondsSinceStart(Clock::now());
    m_previous = m_current;
    std::memcpy(m_current.data(), frame, kStatusRecordSize);
    m_current[kOffErr] &= m_errorWatch.WatchedErrorBits();
    // The first record after a connection always counts as a change, so that a room whose
    // controller reports everything off still shows its state.
    if (m_previous[0] != m_current[0] || std::memcmp(&m_previous[kOffErr], &m_current[kOffErr], 4) != 0)
        Raise(RWM_SOCKKELDRA__RXDATA, 21, 0);
}

void CSockKELDRA::ReportMissingReply(uint8_t code) {
    switch (code) {
    case DEF_KELDRA_TCPMSG_KEEPALIVE:
        if (!m_connected || m_keepaliveMisses.fetch_add(1) >= kMissesBeforeLost)
            Raise(RWM_SOCKKELDRA__RXTIMEOUT, code, 0);
        break;
    case DEF_KELDRA_TCPMSG_CONNECTION: {
        bool first = !m_failureReported;
        m_failureReported = true;
        Raise(RWM_SOCKKELDRA__RXTIMEOUT, code, first ? 1 : 0);
        break;
    }
    case DEF_KELDRA_TCPMSG_STATDATA:
        m_statusOutstanding = false; // the retry that this notice starts may queue the next one
        Raise(RWM_SOCKKELDRA__RXTIMEOUT, code, 0);
        break;
    default:
        Raise(RWM_SOCKKELDRA__RXTIMEOUT, code, 0);
        break;
    }
}

int64_t CSockKELDRA::SecondsSinceStart(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}
