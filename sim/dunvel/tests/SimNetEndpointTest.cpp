// The simulated controller's network port, spoken to by a bare UDP socket on loopback with
// messages written out byte by byte.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "sim/dunvel/DunvelSimulator.h"

using namespace talvo;
using namespace talvo::sim;
using Bytes = std::vector<uint8_t>;

namespace {
class CUdpClient {
public:
    explicit CUdpClient(uint16_t port) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(port);
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~CUdpClient() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Send(const Bytes& message) {
        return ::sendto(m_fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&m_to),
                        sizeof(m_to)) == static_cast<ssize_t>(message.size());
    }
    // The next datagram, or nothing when none came within the time-out.
    Bytes Receive(std::chrono::milliseconds timeout) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return {};
        Bytes datagram(65536);
        ssize_t n = ::recv(m_fd, datagram.data(), datagram.size(), 0);
        datagram.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return datagram;
    }

private:
    int m_fd = -1;
    sockaddr_in m_to{};
};
} // namespace

TEST(SimNetEndpoint, ADmaMessageWithoutAWholeFrameDoesNothing) {
    SimulatorOptions options;
    options.serial = false;
    options.udpPort = 0;
    CDunvelSimulator simulator(options);
    ASSERT_TRUE(simulator.Start());
    CUdpClient client(simulator.UdpPort());
    const Bytes readAll{0xF3, 0x1A, 0x06, 0x00, 0xF1, 0xDC, 0x02, 0x03, 0x61, 0xF2, 0x45, 0xF4};
    struct Row {
        const char* name;
        Bytes message;
    } quiet[] = {
        {"a read-all whose frame checksum is wrong (0x62 for 0x61)",
         {0xF3, 0x1A, 0x06, 0x00, 0xF1, 0xDC, 0x02, 0x03, 0x62, 0xF2, 0x46, 0xF4}},
        {"an empty DMA message", {0xF3, 0x1A, 0x00, 0x00, 0x1A, 0xF4}},
        {"a DMA message of three bytes", {0xF3, 0x1A, 0x03, 0x00, 0xF1, 0xDC, 0x02, 0x6C, 0xF4}},
        {"the empty DMA message once more", {0xF3, 0x1A, 0x00, 0x00, 0x1A, 0xF4}},
    };
    // A good read-all first, so that its bytes are what an empty message could run again.
    ASSERT_TRUE(client.Send(readAll));
    Bytes first = client.Receive(std::chrono::seconds(10));
    ASSERT_EQ(first.size(), 6u + 467u) << "a DMA reply carrying the read-all reply";
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 8), (Bytes{0xF3, 0x5A, 0xD3, 0x01, 0xF1, 0xDC, 0x02, 0x43}));
    for (const Row& row : quiet)
        ASSERT_TRUE(client.Send(row.message)) << row.name;
    // The port answers in order: the next datagram must be the answer to this status request.
    ASSERT_TRUE(client.Send({0xF3, 0x15, 0x15, 0xF4}));
    Bytes next = client.Receive(std::chrono::seconds(10));
    ASSERT_FALSE(next.empty()) << "the status request is answered";
    EXPECT_EQ(next[1], 0x55) << "nothing answered the messages without a whole frame";
    EXPECT_EQ(simulator.Controller().Counters().readAlls, 1);
    EXPECT_EQ(simulator.Net().Counters().dmaMessages, 5);
    simulator.Stop();
}
