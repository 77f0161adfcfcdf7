/*
 * Opens a UDP socket bound to loopback with port 0, so the kernel picks a free port, and acts as
 * the peer of a simulated device. SendTo addresses any loopback port, and Receive waits with poll
 * for one datagram on the same socket. Ask chains the two, so the answer must come back to the
 * port the request left from.
 */
#pragma once
// A bare UDP socket on loopback that plays the manager's side in simulator tests.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class CUdpProbe {
public:
    CUdpProbe() {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    }
    ~CUdpProbe() { ::close(m_fd); }
    // Copying is deleted so that only one object owns the descriptor and closes it.
    CUdpProbe(const CUdpProbe&) = delete;
    CUdpProbe& operator=(const CUdpProbe&) = delete;

    void SendTo(uint16_t port, const std::vector<uint8_t>& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    // The next datagram, or nothing when none arrives in time.
    std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds timeout) {
        pollfd pfd{m_fd, POLLIN, 0};
        // poll returns 0 on timeout and a negative value on error; both give no datagram.
        if (::poll(&pfd, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
        // A datagram longer than 2048 bytes is cut to this size by recv.
        std::vector<uint8_t> buffer(2048);
        ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (n < 0) return std::nullopt;
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }
    // Sends and returns the first answer.
    std::optional<std::vector<uint8_t>> Ask(uint16_t port, const std::vector<uint8_t>& bytes,
                                            std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        SendTo(port, bytes);
        return Receive(timeout);
    }

private:
    int m_fd = -1;
};
