/*
 * Carries DUNVEL frames over UDP to one controller. Requests are wrapped in network messages and
 * appended to a byte queue, each entry with a header of length, time-out and awaited reply code. A
 * sender thread sends one entry at a time and waits on m_wait until the reply comes or the time
 * runs out. When the queue is empty it queues keepalives, status requests and connection retries.
 * A waiter thread reports replies that never came, and RxD parses incoming messages, signalling
 * m_wait and handing status bytes and frames to the callbacks. A host name is resolved on a
 * detached thread, and its answer returns through the owner window.
 */
#include "utility/link/DunvelSock.h"

#include <arpa/inet.h>

#include <cstring>
#include <system_error>

#include "common/HostPort.h"
#include "common/StartupUtils.h"
#include "utility/link/ByteOrder.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/LinkTrace.h"
#include "utility/link/NetMessage.h"

namespace talvo {

namespace {
using std::chrono::milliseconds;

// Half of INT64_MIN, so the first Distance from now is huge yet cannot overflow, and status and
// keepalive fall due at once.
constexpr int64_t kNever = INT64_MIN / 2;

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::mutex g_resolverLock;
CDunvelSock::HostResolver g_resolver;

// The resolver is copied under the lock, so a lookup keeps the one it took even if SetHostResolver
// replaces it. Without one set, ResolveIpv4 is used.
CDunvelSock::HostResolver CurrentResolver() {
    std::lock_guard<std::mutex> guard(g_resolverLock);
    if (g_resolver) return g_resolver;
    return [](const std::string& host) -> std::optional<in_addr> {
        in_addr address{};
        if (ResolveIpv4(host, &address) != 0) return std::nullopt;
        return address;
    };
}

int64_t Distance(int64_t a, int64_t b) {
    return a > b ? a - b : b - a;
}

} // namespace

// Shared by a link and the thread of its name lookup. The link clears `link` when it no
// longer wants the answer; from then on the lookup thread touches neither it nor its window.
struct CDunvelSock::Lookup {
    std::mutex lock;
    CDunvelSock* link = nullptr;
    WindowHandle window;
};

void CDunvelSock::SetHostResolver(HostResolver resolver) {
    std::lock_guard<std::mutex> guard(g_resolverLock);
    g_resolver = std::move(resolver);
}

CDunvelSock::CDunvelSock(WindowHandle owner, Callbacks callbacks)
    : m_owner(std::move(owner)), m_callbacks(std::move(callbacks)), m_lastStatus(kNever), m_lastKeepalive(kNever),
      m_lastConnectionRequest(kNever) {}

CDunvelSock::~CDunvelSock() {
    // Order matters. The lookup is cut off first, m_closing then stops every send, receiving
    // stops, and the threads are joined before Disconnect closes the socket.
    CancelLookup();
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        m_closing = true;
    }
    StopReceiving();
    StopWorkers();
    Disconnect();
}

void CDunvelSock::StopWorkers() {
    {
        std::lock_guard<std::mutex> guard(m_runLock);
        m_stopping = true;
    }
    m_runChanged.notify_all();
    // Stop comes before the joins so that threads blocked in m_wait can return.
    m_wait.Stop();
    for (std::thread* t : {&m_sender, &m_waiter})
        if (t->joinable()) t->join();
}

bool CDunvelSock::SendDatagram(const std::vector<uint8_t>& message) {
    // m_sendLock orders sends against Connect and Close. Once m_closing is set, nothing more goes
    // out.
    std::lock_guard<std::mutex> guard(m_sendLock);
    if (m_closing) return false;
    return Send(static_cast<int>(message.size()), message.data()) > 0;
}

int CDunvelSock::StartLink(const std::string& address) {
    Disconnect();
    if (address.size() > kMaxAddressText) return 0; // longer than the address field holds
    const HostPort split = SplitHostPort(address, kDefaultPort);
    const std::string& host = split.host;
    const uint32_t port = split.port;
    in_addr dotted{};
    // A dotted IPv4 address connects at once. Anything else is treated as a name to look up.
    const bool isDotted = inet_pton(AF_INET, host.c_str(), &dotted) == 1;
    // A name is looked up on its own thread and its answer comes back through the owner window.
    bool ok = !host.empty() && (isDotted || (m_owner && port <= 65535));
    {
        std::lock_guard<std::mutex> guard(m_sendLock);
        // The UDP socket is created only when none exists. Only a dotted address sets the peer
        // here; for a name, OnHostResolved sets it.
        ok = ok && !m_closing && (GetState() != kStateNone || CreateUdp()) && (!isDotted || Connect(host, port));
        if (ok && isDotted) m_peerHost = host, m_peerPort = port;
    }
    // The two threads start once per object and live until StopWorkers, so a later StartLink
    // reuses them.
    if (ok && !m_sender.joinable()) {
        try {
            m_waiter = std::thread([this] { WaitLoop(); });
            m_sender = std::thread([this] { SenderLoop(); });
        } catch (const std::system_error&) {
            ok = false;
        }
    }
    if (ok && !isDotted) {
        // The thread gets its own share of this state, so CancelLookup can cut it off without
        // waiting for the thread.
        auto lookup = std::make_shared<Lookup>();
        lookup->link = this;
        lookup->window = m_owner;
        m_lookup = lookup;
        try {
            std::thread([lookup, resolve = CurrentResolver(), host, port] {
                std::optional<in_addr> found = resolve(host);
                // The lock is held through the post, so CancelLookup cannot clear the window
                // between the check and its use.
                std::lock_guard<std::mutex> guard(lookup->lock);
                if (!lookup->link) return;
                lookup->window->PostCall([lookup, found, port] {
                    CDunvelSock* link = nullptr;
                    {
                        // link is read again on the window's thread, because the lookup may have
                        // been cancelled after the call was posted.
                        std::lock_guard<std::mutex> inner(lookup->lock);
                        link = lookup->link;
                    }
                    if (link) link->OnHostResolved(found, port);
                });
            }).detach();
        } catch (const std::system_error&) {
            ok = false;
        }
    }
    if (!ok) {
        Disconnect();
        return 0;
    }
    // A named host starts running only once OnHostResolved has connected.
    if (isDotted) SetRunning(true);
    return 1;
}

void CDunvelSock::OnHostResolved(std::optional<in_addr> address, uint32_t port) {
    // The lookup has finished, and dropping it keeps a later CancelLookup from touching it.
    m_lookup.reset();
    bool ok = false;
    if (address) {
        char text[INET_ADDRSTRLEN] = {};
        // The found address goes back to text, because Connect takes a host string.
        inet_ntop(AF_INET, &*address, text, sizeof(text));
        std::lock_guard<std::mutex> guard(m_sendLock);
        ok = !m_closing && Connect(text, port);
        if (ok) m_peerHost = text, m_peerPort = port;
    }
    if (ok)
        SetRunning(true);
    else
        Disconnect();
    // The owner hears the result either way: 1 when connected, 0 when the name was not found or
    // the connect failed.
    if (m_owner) m_owner->PostMessage(RWM_DUNVEL__RESOLVED, ok ? 1 : 0, 0);
}

void CDunvelSock::CancelLookup() {
    if (!m_lookup) return;
    {
        std::lock_guard<std::mutex> guard(m_lookup->lock);
        m_lookup->link = nullptr;
        m_lookup->window.reset();
    }
    m_lookup.reset();
}

void CDunvelSock::SetRunning(bool run) {
    {
        std::lock_guard<std::mutex> guard(m_runLock);
        m_run = run;
    }
    m_runChanged.notify_all();
}

void CDunvelSock::Disconnect() {
    CancelLookup();
    m_connecting = false;
    SetRunning(false);
    // A controller that accepted the utility gets the pending messages and then a disconnect
    // notice before the socket closes.
    if (m_session.load()) {
        FlushQueue();
        SendDatagram(BuildNetMessage(DEF_DUNVEL_TCPMSG_DISCONNECT, nullptr, 0));
    }
    m_queue.Reset();
    m_slot = 0;
    m_session = false;
    std::lock_guard<std::mutex> guard(m_sendLock);
    Close();
    m_peerHost.clear();
}

void CDunvelSock::FlushQueue() {
    for (;;) {
        std::vector<uint8_t> message;
        {
            auto lock = m_queue.Lock();
            uint32_t size = m_queue.GetSize();
            // Stops at an empty queue or at an entry that is not whole yet.
            if (size <= kQueueHeader) return;
            uint32_t length = GetLe32(m_queue.GetData());
            if (size < kQueueHeader + length) return;
            message.assign(m_queue.GetData() + kQueueHeader, m_queue.GetData() + kQueueHeader + length);
            m_queue.Consume(kQueueHeader + length);
        }
        // Keepalives and status requests are of no use to a controller about to be left.
        if (message.size() > 1 && (message[1] == DEF_DUNVEL_TCPMSG_KEEPALIVE || message[1] == DEF_DUNVEL_TCPMSG_STATDATA))
            continue;
        SendDatagram(message);
    }
}

int CDunvelSock::RequestConnection() {
    m_slot = 0;
    m_lastConnectionRequest = NowSeconds();
    m_connecting = true;
    Queue(BuildNetMessage(DEF_DUNVEL_TCPMSG_CONNECTION, nullptr, 0), kRequestTimeoutMs, DEF_DUNVEL_TCPMSG_CONNECTION);
    return 1;
}

void CDunvelSock::RetryConnection() {
    // Runs only while waiting for acceptance, and at most once every kConnectRetrySeconds.
    if (!m_connecting.load() || m_session.load()) return;
    const int64_t now = NowSeconds();
    if (Distance(now, m_lastConnectionRequest.load()) < kConnectRetrySeconds) return;
    m_lastConnectionRequest = now;
    {
        // A port that was unreachable ended the socket's receiving: set the peer again.
        std::lock_guard<std::mutex> guard(m_sendLock);
        if (m_closing || m_peerHost.empty()) return;
        if (GetState() != kStatePeerSet && !Connect(m_peerHost, m_peerPort)) return;
    }
    Queue(BuildNetMessage(DEF_DUNVEL_TCPMSG_CONNECTION, nullptr, 0), kRequestTimeoutMs, DEF_DUNVEL_TCPMSG_CONNECTION);
}

int CDunvelSock::TxD(const uint8_t* frame, uint32_t n, int timeoutMs) {
    // Each frame is wrapped in a DMA message and queued, and the call returns 1 without knowing
    // whether it will be sent.
    std::vector<uint8_t> message = BuildDmaMessage(frame, n);
    Queue(message, timeoutMs, DEF_DUNVEL_TCPMSG_DMA);
    TraceBytesLine("CDunvelSock::TxD", DEF_DUNVEL_TCPMSG_DMA, message.size(), message.data(), message.size());
    return 1;
}

void CDunvelSock::Queue(const std::vector<uint8_t>& message, int timeoutMs, uint32_t awaited) {
    // The header holds three 32-bit little-endian words: length, time-out and awaited code. A
    // negative time-out is stored as 0, which awaits no reply.
    std::vector<uint8_t> entry(kQueueHeader + message.size());
    PutLe32(&entry[0], static_cast<uint32_t>(message.size()));
    PutLe32(&entry[4], static_cast<uint32_t>(timeoutMs > 0 ? timeoutMs : 0));
    PutLe32(&entry[8], awaited);
    std::memcpy(&entry[kQueueHeader], message.data(), message.size());
    m_queue.Append(static_cast<uint32_t>(entry.size()), entry.data());
}

bool CDunvelSock::OnPreReceive(const uint8_t*, int) {
    sockaddr_in from = GetSourceAddress();
    sockaddr_in peer = GetPeerAddress();
    bool fromPeer = from.sin_addr.s_addr == peer.sin_addr.s_addr && from.sin_port == peer.sin_port;
    return !fromPeer; // anything else is dropped unbuffered
}

void CDunvelSock::OnDataReceived() {
    // Parse a copy so that no other lock is taken while the buffer's lock is held.
    std::vector<uint8_t> bytes;
    {
        auto lock = CSafeBuffer::Lock();
        const uint8_t* data = GetData();
        bytes.assign(data, data + GetSize());
    }
    size_t used = 0;
    while (used < bytes.size()) {
        // Parsing stops at a partial message. Only whole messages are consumed, plus the single
        // bytes skipped where RxD returned 1.
        int r = RxD(bytes.data() + used, static_cast<uint32_t>(bytes.size() - used));
        if (r == 0) break;
        used += static_cast<size_t>(r);
    }
    Consume(static_cast<uint32_t>(used));
}

int CDunvelSock::RxD(const uint8_t* p, uint32_t c) {
    int length = CheckNetMessage(p, c);
    if (length <= 1) return length;
    const uint8_t code = p[1];
    // Every valid message first releases a wait for its own reply code, before its contents are
    // looked at.
    m_wait.Signal(static_cast<uint8_t>(code - kNetReplyOffset));
    switch (code) {
    case 0x52:
        Trace("CDunvelSock::RxD [DEF_KELDRA_TCPMSG_KEEPALIVE][%d/%d]\n", m_slot.load(), p[2]);
        break;
    case 0x53: {
        Trace("CDunvelSock::RxD [DEF_DUNVEL_TCPMSG_CONNECTION][%d]\n", p[2]);
        m_slot = p[2];
        // A slot below kAcceptedSlotLimit means accepted. The session flag changes only when
        // acceptance changes, and each change queues a read-all.
        bool accepted = p[2] < kAcceptedSlotLimit;
        if (accepted != m_session.load()) {
            m_session = accepted;
            std::vector<uint8_t> readAll = BuildReadAllRequest();
            TxD(readAll.data(), static_cast<uint32_t>(readAll.size()), kRequestTimeoutMs);
        }
        if (!accepted) {
            // Every place is taken: keep asking until one frees, and say why meanwhile.
            m_connecting = true;
            if (m_owner) m_owner->PostMessage(RWM_DUNVEL__REFUSED, p[2], 0);
        }
        break;
    }
    case 0x55: {
        Trace("CDunvelSock::RxD [DEF_DUNVEL_TCPMSG_STATDATA]\n");
        m_lastStatus = NowSeconds();
        std::array<uint8_t, 8> status{};
        std::memcpy(status.data(), p + 2, status.size());
        if (m_callbacks.statusArrived) m_callbacks.statusArrived(status);
        break;
    }
    case 0x5A: {
        // Example: bytes 2-3 of 0x10 0x00 give a 16-byte frame after the DMA header.
        uint32_t n = static_cast<uint32_t>(p[2] | (p[3] << 8));
        Trace("CDunvelSock::RxD [DEF_DUNVEL_TCPMSG_DMA][len=%d]\n", static_cast<int>(n));
        uint8_t number = 0;
        const uint8_t* frame = p + kDmaHeader;
        if (n > 0 && frame[0] == kFrameStart) {
            int r = CheckReplyFrame(frame, n, &number);
            if (r > 1) {
                m_wait.Signal(number);
                // The frame is copied out because the callback posts it to another thread.
                if (m_callbacks.frameAccepted)
                    m_callbacks.frameAccepted(std::vector<uint8_t>(frame, frame + r), number);
            }
        }
        break;
    }
    case 0x70:
        Trace("CDunvelSock::RxD [DEF_DUNVEL_TCPMSG_TRACE]\n");
        break;
    default:
        break;
    }
    return length;
}

bool CDunvelSock::SendFrontEntry() {
    uint8_t header[kQueueHeader];
    std::vector<uint8_t> message;
    {
        auto lock = m_queue.Lock();
        uint32_t size = m_queue.GetSize();
        // false tells the sender the queue is empty, so it turns to keepalives and retries.
        if (size <= kQueueHeader) return false;
        std::memcpy(header, m_queue.GetData(), kQueueHeader);
        uint32_t length = GetLe32(&header[0]);
        if (size < kQueueHeader + length) return true; // the rest is not in yet; look again
        message.assign(m_queue.GetData() + kQueueHeader, m_queue.GetData() + kQueueHeader + length);
        m_queue.Consume(kQueueHeader + length);
    }
    const int timeoutMs = static_cast<int>(GetLe32(&header[4]));
    // The wait is armed before the send, so a reply that arrives at once is not missed.
    m_wait.Arm(timeoutMs, GetLe32(&header[8]));
    SendDatagram(message);
    // Waits for the time-out plus kReplyGraceMs, or for the short kNoReplyGapMs when no reply is
    // awaited, so entries go out strictly one after another.
    m_wait.WaitDone(milliseconds(timeoutMs > 0 ? timeoutMs + kReplyGraceMs : kNoReplyGapMs));
    return true;
}

void CDunvelSock::QueueKeepaliveAndStatus() {
    // Nothing is queued until the controller has accepted the utility.
    if (!m_session.load()) return;
    int64_t now = NowSeconds();
    if (Distance(now, m_lastStatus.load()) >= kStatusSeconds) {
        m_lastStatus = now;
        Queue(BuildNetMessage(DEF_DUNVEL_TCPMSG_STATDATA, nullptr, 0), kRequestTimeoutMs, DEF_DUNVEL_TCPMSG_STATDATA);
    }
    if (Distance(now, m_lastKeepalive) >= kKeepaliveSeconds) {
        m_lastKeepalive = now;
        uint8_t slot = m_slot.load();
        Queue(BuildNetMessage(DEF_DUNVEL_TCPMSG_KEEPALIVE, &slot, 1), kRequestTimeoutMs, DEF_DUNVEL_TCPMSG_KEEPALIVE);
    }
}

void CDunvelSock::SenderLoop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_runLock);
            // The sender sleeps while the link is not running. SetRunning or StopWorkers wakes it.
            m_runChanged.wait(lock, [this] { return m_run || m_stopping; });
            if (m_stopping) return;
        }
        if (!SendFrontEntry()) {
            QueueKeepaliveAndStatus();
            RetryConnection();
        }
        // A failed pause ends the thread.
        if (!m_wait.Pause(milliseconds(kPollMs))) return;
    }
}

// The sender moves on after an unanswered message; while the controller has accepted the
// utility the owner window learns of it, so that a controller that went away is noticed.
void CDunvelSock::WaitLoop() {
    for (;;) {
        std::optional<uint32_t> missing = m_wait.WaitForReply();
        if (!missing) return;
        // A missing code of 0 and misses outside a session are not reported.
        if (*missing != 0 && m_session.load() && m_owner) m_owner->PostMessage(RWM_DUNVEL__RXTIMEOUT, *missing, 0);
        m_wait.MarkDone();
        if (!m_wait.Pause(milliseconds(1))) return;
    }
}

} // namespace talvo
