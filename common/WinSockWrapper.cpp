/*
 * Runs one IPv4 UDP socket toward one peer. Unless the owner reads the socket itself, it also runs
 * a background thread per opened socket that receives datagrams, drops those not from the peer,
 * and hands the rest to OnPreReceive or appends them to the inherited buffer. Calls go in this
 * order: CreateUdp, then Connect to set the peer, then Send, whose first call on a socket starts
 * the receive thread. Contexts of earlier threads move to m_retired and are joined once finished,
 * or in StopReceiving. m_threadLock guards the current and retired contexts and the peer and
 * source addresses.
 */
#include "common/WinSockWrapper.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/HostResolver.h"

// A receive thread owns the socket it reads from; when the owner closes while the
// thread still runs, the thread closes the descriptor itself on its way out, so a
// descriptor number is never reused under a thread that still reads from it.
struct CWinSockWrapper::ReceiveContext {
    int fd = -1;
    // Starts stopped; Send sets it to running, Close or the loop's own end set it to ending, and
    // the loop's last step sets it back to stopped.
    std::atomic<int> loopState{kLoopStopped};
    std::mutex lock;            // guards closeOnExit and finished
    bool closeOnExit = false;
    bool finished = false;
    std::thread thread;
};

// Global form that forwards to the talvo lookup, turning the pointer into the reference it takes.
int ResolveIpv4(const std::string& host, in_addr* address) { return talvo::ResolveIpv4(host, *address); }

namespace {

// Shared by every wrapper in the process.
std::atomic<std::size_t> g_keptFree{0};

// True when the new descriptor leaves fewer than the kept number free. The system hands out
// the lowest free number, so every number below fd is taken.
bool TakesAKeptDescriptor(int fd) {
    const std::size_t kept = g_keptFree.load();
    if (kept == 0) return false;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    // e.g. with a limit of 1024 and 16 kept, descriptor 1008 and above is refused, since 1008 + 16
    // reaches 1024; an unreadable or unlimited limit refuses nothing.
    return static_cast<rlim_t>(fd) + kept >= limit.rlim_cur;
}

} // namespace

void CWinSockWrapper::KeepDescriptorsFree(std::size_t count) {
    g_keptFree = count;
}

CWinSockWrapper::CWinSockWrapper() = default;

CWinSockWrapper::~CWinSockWrapper() {
    StopReceiving();
    Free();
}

void CWinSockWrapper::StopReceiving() {
    Close();
    std::vector<std::shared_ptr<ReceiveContext>> all;
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        all.swap(m_retired);
        if (m_current) all.push_back(std::move(m_current));
    }
    for (auto& ctx : all) {
        // A receive thread that gets here from one of its own notifications cannot join itself, so
        // its thread is detached instead.
        if (ctx->thread.joinable() && ctx->thread.get_id() != std::this_thread::get_id()) ctx->thread.join();
        else if (ctx->thread.joinable()) ctx->thread.detach();
    }
}

bool CWinSockWrapper::CreateUdp() {
    // A second CreateUdp on an open wrapper fails with kErrAccess; Close must come first.
    if (m_socket.load() != -1) {
        m_lastError = kErrAccess;
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    // The descriptor is closed again at once so the kept descriptors stay free, and the caller
    // sees the same EMFILE as when the process has truly run out.
    if (TakesAKeptDescriptor(fd)) {
        ::close(fd);
        m_lastError = EMFILE;
        return false;
    }
    m_socket = fd;
    m_dataFlag = false;
    // Set before any thread can start, because each receive thread sizes its read buffer from it
    // as it begins; recvfrom cuts longer datagrams to this size.
    m_receiveSize = 2048;
    Reset();
    m_mode = kModeDatagram;
    m_state = kStateOpen;
    return true;
}

bool CWinSockWrapper::Connect(const std::string& host, uint32_t port) {
    if (m_socket.load() == -1) {
        m_lastError = kErrNotSocket;
        return false;
    }
    int state = m_state.load();
    // A datagram socket may be connected again while it only has a peer set, which replaces the
    // peer; a stream socket may connect only from the open state.
    if ((m_mode == kModeStream && state > kStateOpen) || (m_mode == kModeDatagram && state > kStatePeerSet)) {
        m_lastError = kErrIsConnected;
        return false;
    }
    if (port > 65535) {
        m_lastError = kErrInvalid;
        return false;
    }
    // Host names longer than 256 characters are cut before the lookup.
    std::string name = host.substr(0, 256);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (int rc = talvo::ResolveIpv4(name, addr.sin_addr); rc != 0) {
        m_lastError = rc;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        m_peer = addr;
    }
    if (m_mode == kModeDatagram) {
        m_dataFlag = true;
        m_state = kStatePeerSet;
        return true;
    }
    // In stream mode the peer is stored but the call still reports failure.
    return false;  // stream sockets are not used by this system
}

int CWinSockWrapper::Send(int length, const void* bytes) {
    if (m_state.load() < kStatePeerSet) {
        m_lastError = kErrNotConnected;
        return -1;
    }
    if (bytes == nullptr || length <= 0) {
        m_lastError = kErrFault;
        return -1;
    }
    // Connect and each accepted datagram set the data flag, and a failing receive loop clears it,
    // so after such a failure sends return 0 until Connect is called again.
    if (m_mode == kModeDatagram && !m_dataFlag.load()) return 0;
    int fd = m_socket.load();
    sockaddr_in peer = GetPeerAddress();
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    int sent = 0;
    // An interrupted sendto is retried; any other error returns -1 and keeps errno as the last
    // error.
    while (sent < length) {
        ssize_t n = ::sendto(fd, p + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
        if (n < 0) {
            if (errno == EINTR) continue;
            m_lastError = errno;
            return -1;
        }
        sent += static_cast<int>(n);
    }
    // Owners that read the socket themselves never get a thread.
    if (m_ownerReceives) return sent;
    std::lock_guard<std::mutex> lock(m_threadLock);
    // A new thread starts only when none runs for this socket, e.g. on the first Send after
    // CreateUdp or after the previous loop failed; otherwise the running thread keeps receiving.
    if (!m_current || m_current->loopState.load() != kLoopRunning) {
        // Finished retired threads are joined and dropped here, so the list does not grow with
        // each restart.
        ReapFinishedThreads();
        if (m_current) m_retired.push_back(std::move(m_current));
        auto ctx = std::make_shared<ReceiveContext>();
        ctx->fd = fd;
        ctx->loopState = kLoopRunning;
        m_current = ctx;
        ++m_threadStarts;
        // The lambda holds its own shared_ptr to the context, so the context lives on after it
        // leaves m_current and m_retired.
        ctx->thread = std::thread([this, ctx] { ReceiveLoop(ctx); });
    }
    return sent;
}

void CWinSockWrapper::ReapFinishedThreads() {
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        bool finished;
        {
            std::lock_guard<std::mutex> lock((*it)->lock);
            finished = (*it)->finished;
        }
        if (finished) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = m_retired.erase(it);
        } else {
            ++it;
        }
    }
}

void CWinSockWrapper::Close() {
    int fd = m_socket.load();
    if (fd == -1) return;
    m_state = kStateClosing;
    bool threadCloses = false;
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        // Only a thread reading this very descriptor has to be told; a context left from an
        // earlier socket is just retired.
        if (m_current && m_current->fd == fd) {
            // The loop learns that it ends before the shutdown wakes it, so the empty reads of
            // a shut-down socket never look like data to it.
            m_current->loopState.store(kLoopEnding);
            // Under the context's lock the thread has either already finished, and the owner
            // closes the descriptor, or not, and then shutdown wakes its blocked recvfrom and the
            // thread closes the descriptor on exit; never both.
            std::lock_guard<std::mutex> ctxLock(m_current->lock);
            if (!m_current->finished) {
                ::shutdown(fd, SHUT_RDWR);
                m_current->closeOnExit = true;
                threadCloses = true;
            }
        }
        if (m_current) m_retired.push_back(std::move(m_current));
    }
    // With no thread on this descriptor, or one already finished, the owner shuts down and closes
    // it here.
    if (!threadCloses) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    // The wrapper is ready for a new CreateUdp at once, while a retired thread may still be
    // ending.
    m_socket = -1;
    m_state = kStateNone;
    m_lastError = 0;
    m_dataFlag = false;
}

void CWinSockWrapper::ReceiveLoop(std::shared_ptr<ReceiveContext> ctx) {
    int receiveSize = m_receiveSize.load();
    std::vector<uint8_t> buffer(static_cast<size_t>(receiveSize > 0 ? receiveSize : 2048));
    while (ctx->loopState.load() == kLoopRunning) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof(from);
        ssize_t n = ::recvfrom(ctx->fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0 && errno == EINTR) continue;
        // Checked after every wake-up, so once Close has marked the loop as ending, whatever
        // recvfrom returned is ignored.
        if (ctx->loopState.load() != kLoopRunning) break;  // the owner closed the socket
        if (n < 0) {
            // A real receive error ends the loop and is kept for GetLastError.
            m_lastError = errno;
            m_dataFlag = false;
            break;
        }
        // An empty datagram carries nothing for the owner; whoever sent it, the link keeps
        // listening (only closing the socket ends this loop).
        if (n == 0) continue;
        {
            // Only the peer may talk to this link: anyone else on the network could otherwise
            // feed it forged replies.
            std::lock_guard<std::mutex> lock(m_threadLock);
            // The continue leaves the block, so the guard releases the lock before the next read.
            if (!IsFromPeer(from)) continue;
            m_source = from;
        }
        m_dataFlag = true;
        // OnPreReceive returning true keeps the datagram out of the buffer and skips
        // OnDataReceived.
        if (!OnPreReceive(buffer.data(), static_cast<int>(n))) {
            Append(static_cast<uint32_t>(n), buffer.data());
            OnDataReceived();
        }
    }
    // The exchange tells a loop that stopped by itself (still running) from one that Close ended
    // (already ending).
    bool endedOnItsOwn = ctx->loopState.exchange(kLoopEnding) == kLoopRunning;
    // OnClosed fires only while this socket is still the owner's current one and not closing; the
    // state drops back to open, so Send refuses with kErrNotConnected until Connect runs again.
    if (endedOnItsOwn && m_socket.load() == ctx->fd && m_state.load() > kStateClosing) {
        m_state = kStateOpen;
        OnClosed(1);
    }
    ctx->loopState = kLoopStopped;
    std::lock_guard<std::mutex> lock(ctx->lock);
    // Close sets closeOnExit only while finished is false, under this same lock, so the descriptor
    // is closed exactly once.
    if (ctx->closeOnExit) ::close(ctx->fd);
    ctx->finished = true;
}

bool CWinSockWrapper::IsFromPeer(const sockaddr_in& from) const {
    // Both address and port must match the peer set by Connect.
    return from.sin_family == AF_INET && from.sin_addr.s_addr == m_peer.sin_addr.s_addr &&
           from.sin_port == m_peer.sin_port;
}

int CWinSockWrapper::ReceiveFromPeer(uint8_t* buffer, int size) {
    int fd = m_socket.load();
    if (fd == -1 || size <= 0) return -1;
    sockaddr_in from{};
    socklen_t fromLen = sizeof(from);
    ssize_t n;
    do {
        n = ::recvfrom(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                       &fromLen);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // EAGAIN or EWOULDBLOCK only means nothing is waiting, so the last error is left as it
        // was.
        if (errno != EAGAIN && errno != EWOULDBLOCK) m_lastError = errno;
        return -1;
    }
    // An empty datagram carries nothing; it neither ends nor disturbs the reading.
    if (n == 0) return 0;
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        // A datagram from another sender is consumed and reported as 0, so the caller keeps
        // reading.
        if (!IsFromPeer(from)) return 0;
        m_source = from;
    }
    m_dataFlag = true;
    return static_cast<int>(n);
}

int CWinSockWrapper::GetReceiveLoopState() const {
    std::lock_guard<std::mutex> lock(m_threadLock);
    // With no current thread (nothing sent yet, or after Close) this reports stopped.
    return m_current ? m_current->loopState.load() : static_cast<int>(kLoopStopped);
}

sockaddr_in CWinSockWrapper::GetPeerAddress() const {
    std::lock_guard<std::mutex> lock(m_threadLock);
    return m_peer;
}

sockaddr_in CWinSockWrapper::GetSourceAddress() const {
    std::lock_guard<std::mutex> lock(m_threadLock);
    return m_source;
}
