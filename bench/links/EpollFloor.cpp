/*
 * A bare single-thread client that runs the site-link datagram exchange against the simulator's
 * ports, giving a floor for CPU use and traffic. CFloor owns one nonblocking UDP socket per port,
 * all in one epoll set with the site index as event data. RunUntil alternates between firing
 * timers that are due from a min-heap and waiting on epoll until the next timer or the end. A
 * valid connection reply marks a site connected and starts its keepalive and status timers, and
 * status replies push the status request back. RunEpollFloor connects all sites, runs the warm-up,
 * then measures only the window.
 */
#include "EpollFloor.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <queue>

#include "ProcessFigures.h"
#include "manager/link/KeldraProtocol.h"

namespace linkbench {

using namespace talvo::keldra;
using Clock = std::chrono::steady_clock;

namespace {
// slot comes from the connection reply and goes into every keepalive; lastStatus holds the time of
// the last status request sent or status reply received.
struct FloorSite {
    int fd = -1;
    sockaddr_in peer{};
    bool connected = false;
    uint8_t slot = 0;
    Clock::time_point lastStatus{};
};

// One scheduled timer for one site; operator> lets the priority_queue with std::greater pop the
// earliest time first.
struct Due {
    Clock::time_point at;
    uint32_t site;
    bool keepalive; // else the status check
    bool operator>(const Due& o) const { return at > o.at; }
};

class CFloor {
public:
    // The sockets are never bound or connected: each send names loopback and the site's port, and
    // the event data is the index that finds the site again when a socket is readable.
    explicit CFloor(const std::vector<uint16_t>& ports) : m_sites(ports.size()) {
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        for (size_t i = 0; i < ports.size(); ++i) {
            FloorSite& s = m_sites[i];
            s.fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            s.peer.sin_family = AF_INET;
            s.peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            s.peer.sin_port = htons(ports[i]);
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u32 = static_cast<uint32_t>(i);
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, s.fd, &ev);
        }
    }
    // Only sites that got a connection reply are sent a disconnect.
    ~CFloor() {
        for (auto& s : m_sites) {
            if (s.connected) Send(s, m_disconnect);
            close(s.fd);
        }
        close(m_epoll);
    }

    void ConnectAll() {
        for (auto& s : m_sites)
            Send(s, m_connection);
    }

    // Timers due at or before now fire before the end check, so one due exactly at end still runs.
    // The epoll timeout is rounded up to whole milliseconds, e.g. 2.3 ms left waits 3 ms, so the
    // loop does not wake just before a timer and spin with timeout 0.
    void RunUntil(Clock::time_point end) {
        epoll_event events[256];
        for (;;) {
            Clock::time_point now = Clock::now();
            // Fired timers push their successors; those lie at least a few seconds ahead, so this
            // loop ends.
            while (!m_due.empty() && m_due.top().at <= now) {
                Due due = m_due.top();
                m_due.pop();
                OnDue(due, now);
            }
            if (now >= end) return;
            Clock::time_point wake = m_due.empty() ? end : std::min(end, m_due.top().at);
            int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
            int n = epoll_wait(m_epoll, events, 256, timeout);
            for (int e = 0; e < n; ++e)
                ReceiveAll(events[e].data.u32);
        }
    }

    int Connected() const {
        int n = 0;
        for (const auto& s : m_sites)
            n += s.connected;
        return n;
    }
    // Running totals since construction; RunEpollFloor takes differences to count only the
    // measured window.
    uint64_t sent = 0, received = 0;

private:
    void Send(FloorSite& s, const std::vector<uint8_t>& frame) {
        sendto(s.fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&s.peer), sizeof(s.peer));
        ++sent;
    }

    // Keepalives reschedule from their own due time, so they stay on a fixed 3 s grid. A status
    // check sends only when 10 s have passed since lastStatus; otherwise it re-queues for
    // lastStatus + 10 s. Since lastStatus starts at the epoch, the first check after connecting
    // always sends. Example: a status reply at 7 s makes the check due at 10 s re-queue for 17 s.
    void OnDue(const Due& due, Clock::time_point now) {
        FloorSite& s = m_sites[due.site];
        if (due.keepalive) {
            Send(s, BuildKeepalive(s.slot));
            m_due.push({due.at + kKeepalive, due.site, true});
        } else if (now - s.lastStatus >= kStatus) {
            Send(s, m_status);
            s.lastStatus = now;
            m_due.push({now + kStatus, due.site, false});
        } else {
            m_due.push({s.lastStatus + kStatus, due.site, false});
        }
    }

    // Reads until recv returns nothing, draining every datagram that is waiting. Every datagram
    // counts as received, even one that fails CheckDatagram.
    void ReceiveAll(uint32_t index) {
        FloorSite& s = m_sites[index];
        uint8_t buffer[2048];
        for (;;) {
            ssize_t n = recv(s.fd, buffer, sizeof(buffer), 0);
            if (n <= 0) return;
            ++received;
            CheckedFrame checked = CheckDatagram(buffer, static_cast<size_t>(n));
            if (!checked.valid) continue;
            // Only the first valid 0x53 frame with a slot below kFirstRefusedSlot connects; both
            // timers are queued for now, so a keepalive and a status request go out on the next
            // pass of RunUntil.
            if (checked.code == 0x53 && !s.connected && buffer[kOffSlot] < kFirstRefusedSlot) {
                s.connected = true;
                s.slot = buffer[kOffSlot];
                Clock::time_point now = Clock::now();
                m_due.push({now, index, true});
                m_due.push({now, index, false});
            } else if (checked.code == 0x55) {
                s.lastStatus = Clock::now();
            }
        }
    }

    static constexpr std::chrono::milliseconds kKeepalive{3000};
    static constexpr std::chrono::seconds kStatus{10};
    std::vector<FloorSite> m_sites;
    int m_epoll = -1;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> m_due;
    const std::vector<uint8_t> m_connection = BuildConnectionRequest();
    const std::vector<uint8_t> m_disconnect = BuildDisconnect();
    const std::vector<uint8_t> m_status = BuildStatusRequest();
};
} // namespace

FloorResult RunEpollFloor(const std::vector<uint16_t>& ports, std::chrono::milliseconds warmUp,
                          std::chrono::milliseconds window) {
    FloorResult result;
    CFloor floor(ports);
    floor.ConnectAll();
    floor.RunUntil(Clock::now() + warmUp);
    result.connected = floor.Connected();
    // Counters and CPU time are taken after warm-up, so connection traffic falls outside the
    // figures. ProcessCpuSeconds covers the whole process, not just this thread.
    uint64_t sent = floor.sent, received = floor.received;
    double cpu = ProcessCpuSeconds();
    Clock::time_point start = Clock::now();
    floor.RunUntil(start + window);
    result.cpuSeconds = ProcessCpuSeconds() - cpu;
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.datagramsSent = floor.sent - sent;
    result.datagramsReceived = floor.received - received;
    return result;
}

} // namespace linkbench
