/*
 * Runs the controller's UDP port on a background thread. Start binds to loopback and launches Run,
 * which polls the socket and an eventfd. Run splits each datagram into messages with HandleMessage
 * and sends the collected replies back to the sender. SlotFor assigns slots per client key, and
 * the slot map and counters sit under a mutex shared with Counters and SetForcedSlot. DMA messages
 * carry controller frames, which are answered by the shared controller.
 */
#include "sim/dunvel/SimNetEndpoint.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "utility/link/DunvelFrame.h"
#include "utility/link/NetMessage.h"

namespace talvo::sim {

namespace {
std::vector<uint8_t> ReplyMessage(uint8_t request, const std::vector<uint8_t>& payload) {
    return BuildNetMessage(static_cast<uint8_t>(request + kNetReplyOffset), payload.data(), payload.size());
}
} // namespace

CSimNetEndpoint::~CSimNetEndpoint() {
    Stop();
}

bool CSimNetEndpoint::Start(uint16_t port) {
    // Start first stops any earlier thread and socket, so it can be called again.
    Stop();
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    // getsockname reads back the bound address, so a request for port 0 reports the port the
    // system picked.
    if (m_socket < 0 || m_wake < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        Stop();
        return false;
    }
    m_port = ntohs(addr.sin_port);
    // m_running must be set before the thread starts, or Run's loop would exit at once.
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CSimNetEndpoint::Stop() {
    m_running = false;
    if (m_wake >= 0) {
        // Writing to the eventfd wakes Run's blocking poll even when no datagram arrives.
        uint64_t one = 1;
        ssize_t ignored = ::write(m_wake, &one, sizeof(one));
        (void)ignored;
    }
    if (m_thread.joinable()) m_thread.join();
    // The descriptors are closed only after the join, so Run never polls a closed descriptor.
    for (int* fd : {&m_socket, &m_wake}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void CSimNetEndpoint::SetForcedSlot(int slot) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_forcedSlot = slot;
}

NetCounters CSimNetEndpoint::Counters() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counters;
}

uint8_t CSimNetEndpoint::SlotFor(uint64_t client) {
    // A forced slot is returned as it is and never stored in the map, so a value of 10 or more
    // forces a refusal.
    if (m_forcedSlot >= 0) return static_cast<uint8_t>(m_forcedSlot);
    auto it = m_slots.find(client);
    if (it != m_slots.end()) return it->second;
    // Picks the lowest free slot: with clients on slots 0 and 2, a new client gets 1. A known
    // client keeps its slot until a disconnect erases it.
    for (uint8_t slot = 0; slot < kSlots; ++slot) {
        bool taken = false;
        for (const auto& [other, used] : m_slots)
            taken = taken || used == slot;
        if (!taken) return m_slots[client] = slot;
    }
    // The refusal value is not stored, so a refused client is tried again on its next message.
    return static_cast<uint8_t>(kSlots); // every slot is taken: a refusal
}

size_t CSimNetEndpoint::HandleMessage(const uint8_t* p, size_t c, uint64_t client,
                                      std::vector<std::vector<uint8_t>>& replies) {
    int checked = CheckNetRequest(p, c);
    // A result of 0 (incomplete) or 1 (skip one byte) is passed back to Run; any larger value is
    // the message length.
    if (checked <= 1) return static_cast<size_t>(checked);
    const size_t length = static_cast<size_t>(checked);
    std::lock_guard<std::mutex> guard(m_lock);
    // The client key holds the sender's port in its low 16 bits in network order, which ntohs
    // turns back into the port number.
    m_counters.lastClientPort = ntohs(static_cast<uint16_t>(client & 0xFFFF));
    switch (p[1]) {
    case DEF_DUNVEL_TCPMSG_KEEPALIVE:
        ++m_counters.keepalives;
        m_counters.keepaliveSlots.push_back(p[2]);
        replies.push_back(ReplyMessage(p[1], {SlotFor(client)}));
        break;
    case DEF_DUNVEL_TCPMSG_CONNECTION: {
        ++m_counters.connections;
        // The connection payload is kConnectionReplyLength - kMinNetLength zero bytes, with the
        // slot in the first byte.
        std::vector<uint8_t> payload(kConnectionReplyLength - kMinNetLength, 0);
        payload[0] = SlotFor(client);
        replies.push_back(ReplyMessage(p[1], payload));
        break;
    }
    case DEF_DUNVEL_TCPMSG_DISCONNECT:
        ++m_counters.disconnects;
        m_slots.erase(client);
        replies.push_back(ReplyMessage(p[1], {}));
        break;
    case DEF_DUNVEL_TCPMSG_STATDATA: {
        ++m_counters.statusRequests;
        auto status = m_controller.Status();
        replies.push_back(ReplyMessage(p[1], std::vector<uint8_t>(status.begin(), status.end())));
        break;
    }
    case DEF_DUNVEL_TCPMSG_DMA: {
        ++m_counters.dmaMessages;
        const uint8_t* frame = p + kDmaHeader;
        // The frame lies between the kDmaHeader bytes and the message's last two bytes.
        size_t n = length - kDmaHeader - 2;
        // Only a whole request that fills the message is answered; a message without a
        // frame (n = 0) or with a damaged one does nothing.
        int frameLength = n >= kMinFrameLength ? CheckRequestFrame(frame, n) : 0;
        if (frameLength > 1 && static_cast<size_t>(frameLength) == n)
            for (const auto& reply : m_controller.HandleFrame(frame, n))
                replies.push_back(BuildDmaMessage(reply.data(), reply.size(), DEF_DUNVEL_TCPMSG_DMA + kNetReplyOffset));
        break;
    }
    default:
        break;
    }
    return length;
}

void CSimNetEndpoint::Run() {
    std::vector<uint8_t> datagram(65536);
    while (m_running) {
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_socket, POLLIN, 0}};
        // Only Stop writes to the wake descriptor, so its event ends the loop without being read.
        if (::poll(fds, 2, -1) <= 0 || !m_running || fds[0].revents) continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        ssize_t n =
            ::recvfrom(m_socket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n <= 0) continue;
        // The key puts the IPv4 address above the port, both kept as received in network byte
        // order.
        uint64_t client = (static_cast<uint64_t>(from.sin_addr.s_addr) << 16) | from.sin_port;
        std::vector<std::vector<uint8_t>> replies;
        size_t used = 0;
        // A datagram may hold several messages. A return of 1 skips one byte and tries again; a
        // return of 0 drops the incomplete rest.
        while (used < static_cast<size_t>(n)) {
            size_t r = HandleMessage(datagram.data() + used, static_cast<size_t>(n) - used, client, replies);
            if (r == 0) break;
            used += r;
        }
        // When the controller is silent, every reply for the datagram is dropped, keepalive and
        // connection replies included, although counters and slots were already updated.
        if (m_controller.Silent()) continue;
        for (const auto& reply : replies)
            ::sendto(m_socket, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof(from));
    }
}

} // namespace talvo::sim
