#pragma once
// A plain UDP socket on 127.0.0.1 with an ephemeral port, standing in for a controller.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

class LoopbackPeer {
public:
    LoopbackPeer() {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~LoopbackPeer() { ::close(m_fd); }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t port() const { return m_port; }

    // One datagram within the time-out, remembering its sender; nullopt on time-out.
    std::optional<std::string> receive(int timeoutMs = 10000) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return std::nullopt;
        char buf[4096];
        socklen_t len = sizeof(m_lastSender);
        ssize_t n = ::recvfrom(m_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&m_lastSender), &len);
        if (n < 0) return std::nullopt;
        return std::string(buf, static_cast<std::size_t>(n));
    }
    // Sends to the sender of the last datagram received.
    bool reply(const std::string& bytes) {
        return ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&m_lastSender),
                        sizeof(m_lastSender)) == static_cast<ssize_t>(bytes.size());
    }
    bool sendTo(const sockaddr_in& to, const std::string& bytes) {
        return ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) ==
               static_cast<ssize_t>(bytes.size());
    }
    uint16_t lastSenderPort() const { return ntohs(m_lastSender.sin_port); }
    // Where the last datagram came from: the address others reach that sender at.
    sockaddr_in lastSender() const { return m_lastSender; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
    sockaddr_in m_lastSender{};
};
