/*
 * A loopback HTTP server for tests. One thread accepts one connection at a time, reads the whole
 * request (head plus Content-Length body), records it, and answers with a settable reply. The
 * reply can be delayed, sent byte by byte, held part-way until released, and followed by filler
 * bytes. One mutex guards the settings, the recorded requests and the stop flag. Its condition
 * variable both signals arrivals to waiters and cuts short every wait once stopping is set. A byte
 * on a pipe wakes the accepting thread at destruction.
 */
#include "manager/shared/tests/CaptureHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace talvo::testing {

namespace {

constexpr int kReadTimeoutMs = 10000;

// Searches a lower-cased copy so the header name matches in any case; the copy has the same length
// as head, so the offset found is valid in head. 17 is the length of "\r\ncontent-length:", so
// strtoul starts at the value and skips its leading spaces. Without the header the result is 0, so
// the request is taken as head only.
std::size_t ContentLength(const std::string& head) {
    std::string lower;
    for (char c : head) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoul(head.c_str() + at + 17, nullptr, 10));
}

}  // namespace

CCaptureHttpServer::CCaptureHttpServer(std::string reply, Mode mode) : m_mode(mode), m_reply(std::move(reply)) {
    // Loopback test servers are reached directly, never through a proxy of the environment.
    ::setenv("no_proxy", "127.0.0.1", 1);
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(m_listener, 16);
    // The zeroed address has port 0, so bind takes a free port, which getsockname reads back.
    socklen_t length = sizeof(address);
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Serve polls the read end beside the listener; a byte written to it ends Serve.
    int pipeEnds[2];
    if (::pipe(pipeEnds) == 0) {
        m_wakeRead = pipeEnds[0];
        m_wakeWrite = pipeEnds[1];
    }
    // NeverAccept starts no thread, so clients connect into the backlog and are never answered.
    if (m_mode != Mode::NeverAccept) m_thread = std::thread([this] { Serve(); });
}

CCaptureHttpServer::~CCaptureHttpServer() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Setting the flag under the lock and notifying ends any wait in ServeOne (delay, hold,
        // byte pause), so the join below cannot hang there.
        m_stopping = true;
    }
    m_arrived.notify_all();
    if (m_wakeWrite >= 0) {
        char stop = 's';
        [[maybe_unused]] ssize_t ignored = ::write(m_wakeWrite, &stop, 1);
    }
    // Joined before closing, so Serve never polls a closed descriptor.
    if (m_thread.joinable()) m_thread.join();
    for (int fd : {m_listener, m_wakeRead, m_wakeWrite})
        if (fd >= 0) ::close(fd);
}

std::string CCaptureHttpServer::OkReply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::vector<std::string> CCaptureHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

bool CCaptureHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_arrived.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

void CCaptureHttpServer::SetReply(std::string reply) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_reply = std::move(reply);
}

// A hold point past the reply's end is clamped in ServeOne to the reply's size, which means no
// hold.
void CCaptureHttpServer::HoldReplyAfter(std::size_t at) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_holdAt = at;
    m_released = false;
}

void CCaptureHttpServer::ReleaseRest() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
    }
    m_arrived.notify_all();
}

void CCaptureHttpServer::SetReplyDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_delay = delay;
}

void CCaptureHttpServer::SetBytePause(std::chrono::milliseconds pause) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bytePause = pause;
}

void CCaptureHttpServer::SetFillerAfterReply(uint64_t bytes, char fill) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_filler = bytes;
    m_fill = fill;
}

uint64_t CCaptureHttpServer::FillerSent() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fillerSent;
}

bool CCaptureHttpServer::SendAll(int client, const char* data, std::size_t length) {
    for (std::size_t sent = 0; sent < length;) {
        ssize_t done = ::send(client, data + sent, length - sent, MSG_NOSIGNAL);
        if (done <= 0) return false;
        sent += static_cast<std::size_t>(done);
    }
    return true;
}

bool CCaptureHttpServer::SendReply(int client, const char* data, std::size_t length) {
    std::chrono::milliseconds pause;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        pause = m_bytePause;
    }
    // With a pause, each byte goes alone, followed by a wait that ends on stop. A 100-byte reply
    // with a 10 ms pause takes about one second. False on stop skips the rest of the reply.
    if (pause.count() == 0) return SendAll(client, data, length);
    for (std::size_t i = 0; i < length; ++i) {
        if (!SendAll(client, data + i, 1)) return false;
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_arrived.wait_for(lock, pause, [&] { return m_stopping; })) return false;
    }
    return true;
}

bool CCaptureHttpServer::SendFiller(int client, uint64_t bytes, char fill) {
    // Checks for stop before each block of at most 64 KiB and counts bytes for FillerSent: 150000
    // bytes go as 65536, 65536 and 18928.
    const std::string block(64 * 1024, fill);
    while (bytes > 0) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopping) return false;
        }
        const std::size_t now = static_cast<std::size_t>(std::min<uint64_t>(bytes, block.size()));
        if (!SendAll(client, block.data(), now)) return false;
        bytes -= now;
        std::lock_guard<std::mutex> lock(m_lock);
        m_fillerSent += now;
    }
    return true;
}

void CCaptureHttpServer::Serve() {
    for (;;) {
        pollfd waiting[2] = {{m_listener, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        // A failed poll is retried; any event on the wake pipe returns before another accept.
        if (::poll(waiting, 2, -1) < 0) continue;
        if (waiting[1].revents) return;
        int client = ::accept(m_listener, nullptr, nullptr);
        if (client >= 0) ServeOne(client);
    }
}

void CCaptureHttpServer::ServeOne(int client) {
    std::string request;
    // An incomplete request (time-out or closed peer) is still recorded, but gets no reply.
    bool complete = ReadRequest(client, request);
    std::string reply;
    std::size_t holdAt;
    uint64_t filler;
    char fill;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(request);
        reply = m_reply;
        holdAt = std::min(m_holdAt, reply.size());
        filler = m_filler;
        fill = m_fill;
    }
    m_arrived.notify_all();
    if (complete) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_arrived.wait_for(lock, m_delay, [&] { return m_stopping; });
        lock.unlock();
        bool open = SendReply(client, reply.data(), holdAt);
        lock.lock();
        // Passes at once when nothing is held (holdAt equals the reply's size); otherwise waits
        // for ReleaseRest or stop.
        m_arrived.wait(lock, [&] { return m_released || m_stopping || holdAt == reply.size(); });
        bool stopping = m_stopping;
        lock.unlock();
        // The stop flag was read under the lock, so nothing more is sent once destruction began.
        if (open && !stopping) open = SendReply(client, reply.data() + holdAt, reply.size() - holdAt);
        if (open && !stopping && filler > 0) SendFiller(client, filler, fill);
    }
    ::close(client);
}

bool CCaptureHttpServer::ReadRequest(int client, std::string& request) {
    for (;;) {
        std::size_t headEnd = request.find("\r\n\r\n");
        // Complete when the bytes after the blank line reach Content-Length: a head ending at
        // offset 100 with length 20 needs 124 bytes.
        if (headEnd != std::string::npos && request.size() >= headEnd + 4 + ContentLength(request.substr(0, headEnd)))
            return true;
        pollfd waiting{client, POLLIN, 0};
        // A client silent for 10 s ends the read as incomplete.
        if (::poll(&waiting, 1, kReadTimeoutMs) <= 0) return false;
        char buffer[4096];
        ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) return false;
        request.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace talvo::testing
