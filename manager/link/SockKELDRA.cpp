#include "manager/link/SockKELDRA.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "common/StartupUtils.h"
#include "manager/link/KeldraAddress.h"

using namespace talvo::keldra;

CSockKELDRA::CSockKELDRA(talvo::IDispatcher& dispatcher, CNoticeChannel::Handler onNotice,
                         const IErrorWatchSettings& errorWatch)
    : m_notices(dispatcher, std::move(onNotice)), m_errorWatch(errorWatch) {}

CSockKELDRA::~CSockKELDRA() {
    // Release a thread that waits for the owner first: the owner is the one destroying us.
    m_notices.Shutdown();
    StopThreads();
    StopReceiving();
}

// ---- connecting and closing (user-interface thread) ----

bool CSockKELDRA::Connect(const std::string& address) {
    Close();
    SiteAddress site = SplitAddress(address);
    if (site.host.empty()) return false;
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        if (GetState() == kStateNone && !CreateUdp()) return false;
        if (!CWinSockWrapper::Connect(site.host, site.port)) return false;
    }
    if (!m_threadsStarted && !StartThreads()) {
        std::lock_guard<std::mutex> lock(m_socketLock);
        CWinSockWrapper::Close();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_sync);
        m_linkUp = true;
    }
    m_sendWake.Notify();
    return true;
}

void CSockKELDRA::SendDisconnectIfConnected() {
    if (IsConnected()) SendDirect(BuildDisconnect());
}

void CSockKELDRA::Close() {
    SendDisconnectIfConnected();
    {
        std::lock_guard<std::mutex> lock(m_sync);
        m_linkUp = false;
        m_lastKeepalive = Clock::time_point::min();
    }
    m_sendWake.Notify();
    m_queue.Clear();
    EndStatusRequest();
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_previous = {};
        m_current = {};
        m_slotNumber = 0;
        m_connected = false;
        m_version = 0;
    }
    std::lock_guard<std::mutex> lock(m_socketLock);
    CWinSockWrapper::Close();
}

// ---- queueing (any thread) ----

void CSockKELDRA::QueueConnectionRequest() {
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_slotNumber = 0;
        m_current = {};
    }
    Queue(BuildConnectionRequest(), kReplyTimeoutMs, DEF_KELDRA_TCPMSG_CONNECTION);
}

void CSockKELDRA::QueueStatusRequest() {
    // One status request at a time: a second one would start a second retry chain when the
    // controller does not answer, and two chains keep the queue busy for good, so that no
    // keepalive goes out and a silent controller is never found lost.
    {
        std::lock_guard<std::mutex> lock(m_sync);
        if (m_statusOutstanding) return;
        m_statusOutstanding = true;
    }
    Queue(BuildStatusRequest(), kReplyTimeoutMs, DEF_KELDRA_TCPMSG_STATDATA);
}

void CSockKELDRA::QueueMemoryWrite(uint32_t address, uint8_t data) {
    Queue(BuildMemoryWrite(address, data), 0, DEF_KELDRA_TCPMSG_DMA);
}

void CSockKELDRA::Queue(const std::vector<uint8_t>& message, uint32_t replyTimeoutMs, uint8_t replyCode) {
    m_queue.Push(message, replyTimeoutMs, replyCode);
    TraceSent(message);
    WakeSendThread();
}

void CSockKELDRA::TraceSent(const std::vector<uint8_t>& message) {
    if (talvo::TraceEnabled()) talvo::Trace("%s", FormatTxTrace(message.data(), message.size()).c_str());
}

void CSockKELDRA::EndStatusRequest() {
    std::lock_guard<std::mutex> lock(m_sync);
    m_statusOutstanding = false;
}

void CSockKELDRA::SendDirect(const std::vector<uint8_t>& message) {
    TraceSent(message);
    std::lock_guard<std::mutex> lock(m_socketLock);
    Send(static_cast<int>(message.size()), message.data());
}

void CSockKELDRA::WakeSendThread() {
    {
        std::lock_guard<std::mutex> lock(m_sync);
        m_wakeRequested = true;
    }
    m_sendWake.Notify();
}

// ---- state shared with the user-interface thread ----

bool CSockKELDRA::IsConnected() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_connected;
}

uint8_t CSockKELDRA::GetSlotNumber() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_slotNumber;
}

uint32_t CSockKELDRA::GetVersion() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_version;
}

CSockKELDRA::SystemTypeBytes CSockKELDRA::GetSystemType() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_systemType;
}

CSockKELDRA::StatusRecord CSockKELDRA::GetPreviousRecord() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_previous;
}

CSockKELDRA::StatusRecord CSockKELDRA::GetCurrentRecord() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_current;
}

void CSockKELDRA::SetLinkMarkers(uint8_t previous, uint8_t current) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_previous[0] = previous;
    m_current[0] = current;
}

void CSockKELDRA::SetMotorControl(uint8_t value) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_current[kOffMc] = value;
}

bool CSockKELDRA::GetFailureReported() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_failureReported;
}

// ---- receiving (receive thread) ----

void CSockKELDRA::OnDataReceived() {
    uint8_t datagram[2048];
    size_t length;
    {
        auto lock = CSafeBuffer::Lock();
        length = std::min<size_t>(GetSize(), sizeof(datagram));
        if (length) std::memcpy(datagram, GetData(), length);
        // One datagram is one message: whatever it held is consumed whole.
        Consume(GetSize());
    }
    CheckedFrame checked = CheckDatagram(datagram, length);
    if (checked.valid) HandleFrame(datagram, checked);
}

void CSockKELDRA::HandleFrame(const uint8_t* frame, const CheckedFrame& checked) {
    bool replyAwaited = false;
    {
        std::lock_guard<std::mutex> lock(m_sync);
        if (m_awaitedCode != 0 && checked.code - kReplyOffset == m_awaitedCode) {
            m_awaitedCode = 0;
            m_replyReceived = true;
            replyAwaited = true;
        }
    }
    if (replyAwaited) m_sendWake.Notify();
    m_keepaliveMisses = 0;
    switch (checked.code) {
    case 0x50:
        SendNotice(RWM_SOCKKELDRA__RXDATA, 16, 0, {frame, frame + checked.length});
        break;
    case 0x51:
        m_notices.Post({RWM_SOCKKELDRA__RXDATA, 17, 0, {}});
        break;
    case 0x52:
        m_notices.Post({RWM_SOCKKELDRA__RXDATA, 18, frame[2] == GetSlotNumber() ? 1 : 0, {}});
        break;
    case 0x53:
        OnConnectionReply(frame);
        break;
    case 0x55:
        EndStatusRequest();
        OnStatusReply(frame);
        break;
    case 0x5A: {
        const uint8_t* inner = frame + kOffInnerFrame;
        SendNotice(RWM_SOCKKELDRA__RXDATA, 26, frame[2], {inner, inner + frame[2]});
        break;
    }
    case 0x70:
        SendNotice(RWM_SOCKKELDRA__RXDATA, 48, 0, {frame, frame + checked.length});
        break;
    default:
        break; // recognised by length only
    }
}

void CSockKELDRA::OnConnectionReply(const uint8_t* frame) {
    bool changed;
    bool connected;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        std::memcpy(m_systemType.data(), frame + kOffSystemType, kSystemTypeBytes);
        m_version = ReadBe32(frame + kOffVersion);
        m_slotNumber = frame[kOffSlot];
        connected = m_slotNumber < kFirstRefusedSlot;
        changed = connected != m_connected;
        if (changed) {
            m_connected = connected;
            m_failureReported = false;
        }
    }
    if (!changed) return;
    WakeSendThread(); // the first keepalive goes out at once
    SendNotice(RWM_SOCKKELDRA__RXDATA, 19, connected ? 1 : 0);
}

void CSockKELDRA::OnStatusReply(const uint8_t* frame) {
    bool changed;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_lastStatusTime = SecondsSinceStart(Clock::now());
        m_previous = m_current;
        std::memcpy(m_current.data(), frame, kStatusRecordSize);
        m_current[kOffErr] &= m_errorWatch.WatchedErrorBits();
        // The first record after a connection always counts as a change, so that a room whose
        // controller reports everything off still shows its state.
        changed = m_previous[0] != m_current[0] || std::memcmp(&m_previous[kOffErr], &m_current[kOffErr], 4) != 0;
    }
    if (changed) SendNotice(RWM_SOCKKELDRA__RXDATA, 21, 0);
}

void CSockKELDRA::SendNotice(KeldraMessage message, int code, int argument, std::vector<uint8_t> bytes) {
    m_notices.Send({message, code, argument, std::move(bytes)});
}

// ---- missing replies (watchdog thread) ----

void CSockKELDRA::ReportMissingReply(uint8_t code) {
    switch (code) {
    case DEF_KELDRA_TCPMSG_KEEPALIVE:
        if (!IsConnected() || m_keepaliveMisses.fetch_add(1) >= kMissesBeforeLost)
            SendNotice(RWM_SOCKKELDRA__RXTIMEOUT, code, 0);
        break;
    case DEF_KELDRA_TCPMSG_CONNECTION: {
        bool first;
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            first = !m_failureReported;
            m_failureReported = true;
        }
        SendNotice(RWM_SOCKKELDRA__RXTIMEOUT, code, first ? 1 : 0);
        break;
    }
    case DEF_KELDRA_TCPMSG_STATDATA:
        EndStatusRequest(); // the retry that this notice starts may queue the next one
        SendNotice(RWM_SOCKKELDRA__RXTIMEOUT, code, 0);
        break;
    default:
        SendNotice(RWM_SOCKKELDRA__RXTIMEOUT, code, 0);
        break;
    }
}

// ---- threads ----

bool CSockKELDRA::StartThreads() {
    try {
        m_sendThread = std::thread([this] { SendThread(); });
    } catch (const std::system_error&) {
        return false;
    }
    try {
        m_watchdogThread = std::thread([this] { WatchdogThread(); });
    } catch (const std::system_error&) {
        StopThreads();
        return false;
    }
    m_threadsStarted = true;
    return true;
}

void CSockKELDRA::StopThreads() {
    {
        std::lock_guard<std::mutex> lock(m_sync);
        m_stopping = true;
    }
    m_sendWake.Notify();
    m_watchWake.Notify();
    if (m_sendThread.joinable()) m_sendThread.join();
    if (m_watchdogThread.joinable()) m_watchdogThread.join();
    std::lock_guard<std::mutex> lock(m_sync);
    m_stopping = false;
    m_threadsStarted = false;
}

void CSockKELDRA::SendThread() {
    Clock::time_point nextTurn = Clock::now();
    for (;;) {
        Await(
            m_sendWake, [&] { return m_stopping || m_linkUp; }, Clock::time_point::max());
        {
            std::lock_guard<std::mutex> lock(m_sync);
            if (m_stopping) return;
            m_wakeRequested = false;
        }
        Clock::time_point now = Clock::now();
        if (m_queue.GetSize() > CKeldraSendQueue::kHeaderSize) {
            if (now < nextTurn) {
                IdleUntil(nextTurn);
                continue;
            }
            SendNextRecord();
            nextTurn = Clock::now() + kMessageGap;
            continue;
        }
        Clock::time_point due = QueueDueRequests(now);
        if (m_queue.GetSize() > CKeldraSendQueue::kHeaderSize) continue;
        IdleUntil(std::max(due, nextTurn));
    }
}

void CSockKELDRA::SendNextRecord() {
    QueuedMessage message;
    if (!m_queue.Pop(message)) return;
    Clock::time_point sentAt = Clock::now();
    {
        // The reply may come back before this thread runs again: the reply-received and
        // send-done flags are cleared before the message leaves, never after.
        std::lock_guard<std::mutex> lock(m_sync);
        m_awaitedCode = static_cast<uint8_t>(message.replyCode);
        m_replyReceived = false;
        m_sendDone = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_socketLock);
        Send(static_cast<int>(message.bytes.size()), message.bytes.data());
    }
    if (message.replyTimeoutMs == 0) {
        Await(
            m_sendWake, [&] { return m_stopping || m_sendDone; }, sentAt + kNoReplyWait);
        return;
    }
    // This thread waits for the reply anyway, so it keeps the reply time-out itself; the watchdog
    // is woken only for a reply that did not come, and reports it. A link whose controller
    // answers costs one wake-up per message.
    Clock::time_point replyDeadline = sentAt + std::chrono::milliseconds(message.replyTimeoutMs);
    if (Await(
            m_sendWake, [&] { return m_stopping || m_replyReceived; }, replyDeadline))
        return;
    {
        std::lock_guard<std::mutex> lock(m_sync);
        m_missingCode = static_cast<uint8_t>(message.replyCode);
        m_awaitSet = true;
    }
    m_watchWake.Notify();
    Await(
        m_sendWake, [&] { return m_stopping || m_sendDone; }, replyDeadline + kSendDoneGrace);
}

CSockKELDRA::Clock::time_point CSockKELDRA::QueueDueRequests(Clock::time_point now) {
    bool queueStatus = false;
    int64_t statusDueSeconds;
    uint8_t slot;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (!m_connected) return Clock::time_point::max();
        int64_t nowSeconds = SecondsSinceStart(now);
        if (nowSeconds - m_lastStatusTime >= kStatusIntervalSeconds) {
            m_lastStatusTime = nowSeconds;
            queueStatus = true;
        }
        statusDueSeconds = m_lastStatusTime + kStatusIntervalSeconds;
        slot = m_slotNumber;
    }
    bool queueKeepalive = false;
    Clock::time_point keepaliveDue;
    {
        std::lock_guard<std::mutex> lock(m_sync);
        if (m_lastKeepalive == Clock::time_point::min() || now - m_lastKeepalive >= kKeepaliveInterval) {
            m_lastKeepalive = now;
            queueKeepalive = true;
        }
        keepaliveDue = m_lastKeepalive + kKeepaliveInterval;
    }
    if (queueStatus) QueueStatusRequest();
    if (queueKeepalive) Queue(BuildKeepalive(slot), kReplyTimeoutMs, DEF_KELDRA_TCPMSG_KEEPALIVE);
    Clock::time_point statusDue{std::chrono::seconds(statusDueSeconds)};
    return std::min(statusDue, keepaliveDue);
}

void CSockKELDRA::IdleUntil(Clock::time_point deadline) {
    Await(
        m_sendWake, [&] { return m_stopping || !m_linkUp || m_wakeRequested; }, deadline);
}

bool CSockKELDRA::Await(CWakeToken& token, const std::function<bool()>& woken, Clock::time_point deadline) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_sync);
            if (woken()) return true;
        }
        if (!token.WaitUntil(deadline)) {
            std::lock_guard<std::mutex> lock(m_sync);
            return woken();
        }
    }
}

void CSockKELDRA::WatchdogThread() {
    for (;;) {
        Await(
            m_watchWake, [&] { return m_stopping || m_awaitSet; }, Clock::time_point::max());
        uint8_t code;
        {
            std::lock_guard<std::mutex> lock(m_sync);
            if (m_stopping) return;
            m_awaitSet = false;
            code = m_missingCode;
        }
        ReportMissingReply(code);
        {
            std::lock_guard<std::mutex> lock(m_sync);
            m_sendDone = true;
        }
        m_sendWake.Notify();
    }
}

int64_t CSockKELDRA::SecondsSinceStart(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}
