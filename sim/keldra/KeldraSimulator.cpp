/*
 * Simulates many controllers, each with its own loopback UDP socket, all served by one epoll
 * thread. Incoming datagrams go to that slot's CSimController, and React turns the Reaction it
 * produces into replies, peer-list changes, log lines and status pushes to peers. Timed work
 * (script entries, motor stops, delayed sends and random activity) waits in m_due, and the loop
 * sleeps until the time at its top. Other threads add work under m_lock and wake the loop through
 * an eventfd. Controller state, the queues and the logs are touched only under m_lock, and getters
 * return copies taken under it.
 */
#include "sim/keldra/KeldraSimulator.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "manager/link/LinkEngine.h"

namespace talvo::sim {

// Holds one controller with its socket and bound port. activityScheduled makes sure at most one
// Activity entry is pending per slot.
struct CKeldraSimulator::Slot {
    Slot(uint8_t slot, SimTiming timing) : controller(slot, timing) {}
    CSimController controller;
    int fd = -1;
    uint16_t port = 0;
    // Holds at most kMaxPeers entries; when a new peer arrives on a full list, the oldest is
    // dropped.
    std::vector<sockaddr_in> peers; // managers that connected, told about status changes
    bool activityScheduled = false;
};

namespace {
constexpr size_t kMaxPeers = 8;

// Compares only the IPv4 address and port of the two peers.
bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Counts nanoseconds from the steady clock's epoch, giving change-log times that can be compared
// within one run.
int64_t MonotonicNanoseconds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
} // namespace

CKeldraSimulator::CKeldraSimulator(KeldraSimOptions options) : m_options(std::move(options)), m_rng(m_options.seed) {
    // Slot numbers cycle from 1 to 9: controller i gets 1 + i % 9, so the tenth controller (i = 9)
    // gets slot 1 again.
    for (int i = 0; i < m_options.count; ++i)
        m_slots.push_back(std::make_unique<Slot>(static_cast<uint8_t>(1 + i % 9), m_options.timing));
}

CKeldraSimulator::~CKeldraSimulator() {
    Stop();
}

// Any failure records the message with strerror(errno) and calls Stop, which closes whatever was
// already opened. A call while already running returns true and changes nothing.
bool CKeldraSimulator::Start(std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        Stop();
        return false;
    };
    if (m_running) return true;
    // One socket per controller.
    talvo::keldra::CLinkEngine::RaiseDescriptorLimit();
    if (!m_options.logPath.empty() && !(m_log = std::fopen(m_options.logPath.c_str(), "w")))
        return fail("cannot write " + m_options.logPath);
    if (!m_options.changeLogPath.empty() && !(m_changeLog = std::fopen(m_options.changeLogPath.c_str(), "w")))
        return fail("cannot write " + m_options.changeLogPath);
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epoll < 0 || m_wakeFd < 0) return fail("epoll");
    epoll_event ev{};
    ev.events = EPOLLIN;
    // UINT32_MAX tags the wake eventfd in the epoll data. Socket events carry their slot index
    // instead.
    ev.data.u32 = UINT32_MAX;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &ev);
    for (size_t i = 0; i < m_slots.size(); ++i) {
        Slot& slot = *m_slots[i];
        slot.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (slot.fd < 0) return fail("socket");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // With a basePort of 0 the kernel picks each port; otherwise ports are consecutive, so
        // base 7000 with 3 controllers binds 7000, 7001 and 7002.
        addr.sin_port = htons(m_options.basePort ? static_cast<uint16_t>(m_options.basePort + i) : 0);
        if (::bind(slot.fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
            return fail("bind 127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
        socklen_t len = sizeof(addr);
        ::getsockname(slot.fd, reinterpret_cast<sockaddr*>(&addr), &len);
        slot.port = ntohs(addr.sin_port);
        ev.data.u32 = static_cast<uint32_t>(i);
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, slot.fd, &ev) != 0) return fail("epoll_ctl");
    }
    {
        // Options that apply to all controllers are sent to each as actions at the start time.
        // Their Reactions are dropped, because no peer is known yet and the loop is not running.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = false;
        m_started = Clock::now();
        Clock::time_point now = m_started;
        SimAction global;
        if (m_options.lossPercent > 0) {
            global.kind = ActionKind::Loss;
            global.value = m_options.lossPercent;
            for (auto& slot : m_slots) {
                Reaction ignored;
                slot->controller.Apply(global, now, ignored);
            }
        }
        if (m_options.delayMs > 0 || m_options.jitterMs > 0) {
            global.kind = ActionKind::Delay;
            global.value = m_options.delayMs;
            global.amount = m_options.jitterMs;
            for (auto& slot : m_slots) {
                Reaction ignored;
                slot->controller.Apply(global, now, ignored);
            }
        }
        if (m_options.activityPerMinute > 0) {
            global.kind = ActionKind::Activity;
            global.amount = m_options.activityPerMinute;
            for (size_t i = 0; i < m_slots.size(); ++i) {
                Reaction ignored;
                m_slots[i]->controller.Apply(global, now, ignored);
                ScheduleActivity(static_cast<int>(i), now);
            }
        }
    }
    // Schedule takes m_lock itself, and std::mutex is not recursive, so this has to run outside
    // the locked blocks around it.
    for (const ScriptEntry& entry : m_options.script)
        Schedule(entry);
    {
        // Entries for the start itself take effect before anyone can ask.
        std::lock_guard<std::mutex> lock(m_lock);
        // Entries whose time is 0 or less run here, before the thread starts and before Start
        // returns.
        RunDue(m_started);
    }
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

// m_stopping is set under the lock and then Wake interrupts epoll_wait, so the loop returns at its
// next check. The join comes before any descriptor is closed, so the thread never uses a closed
// one. A second call finds every handle already at -1 or null.
void CKeldraSimulator::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    Wake();
    if (m_thread.joinable()) m_thread.join();
    // With no loop thread recorded, PushDue stops trying to wake a thread that has ended.
    m_loopThread = std::thread::id();
    m_running = false;
    for (auto& slot : m_slots) {
        if (slot->fd >= 0) ::close(slot->fd);
        slot->fd = -1;
    }
    if (m_epoll >= 0) ::close(m_epoll);
    if (m_wakeFd >= 0) ::close(m_wakeFd);
    m_epoll = m_wakeFd = -1;
    if (m_log) std::fclose(m_log);
    if (m_changeLog) std::fclose(m_changeLog);
    m_log = m_changeLog = nullptr;
}

uint16_t CKeldraSimulator::GetPort(int index) const {
    // An index out of range gives 0.
    return index >= 0 && index < GetCount() ? m_slots[index]->port : 0;
}

// A negative last means "through the final controller", and a larger one is clamped to it. With 5
// controllers, -1 and 10 both give 4, while 2 stays 2.
int CKeldraSimulator::ResolveLast(int last) const {
    return last < 0 ? GetCount() - 1 : std::min(last, GetCount() - 1);
}

// A negative first starts at controller 0. React gets no sender, so the controller's replies are
// not sent, but status changes still reach its peers.
void CKeldraSimulator::Apply(int first, int last, const SimAction& action) {
    std::lock_guard<std::mutex> lock(m_lock);
    Clock::time_point now = Clock::now();
    for (int i = std::max(first, 0); i <= ResolveLast(last); ++i) {
        Reaction reaction;
        m_slots[i]->controller.Apply(action, now, reaction);
        React(i, reaction, nullptr, now);
        if (action.kind == ActionKind::Activity) ScheduleActivity(i, now);
    }
}

void CKeldraSimulator::Schedule(const ScriptEntry& entry) {
    ScheduleAfter(m_started, entry);
}

void CKeldraSimulator::ScheduleFromNow(const ScriptEntry& entry) {
    ScheduleAfter(Clock::now(), entry);
}

// The entry is copied into m_script, and the Due refers to it by index. m_script only ever grows,
// so that index stays valid. atSeconds is in seconds from base, so 1.5 falls 1.5 s after it. Wake
// runs after unlocking so the loop works out its sleep again.
void CKeldraSimulator::ScheduleAfter(Clock::time_point base, const ScriptEntry& entry) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_script.push_back(entry);
        auto offset = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(entry.atSeconds));
        PushDue(Due::Script, base + offset, -1, m_script.size() - 1);
    }
    Wake();
}

ControllerStatus CKeldraSimulator::GetStatus(int index) const {
    std::lock_guard<std::mutex> lock(m_lock);
    // at() throws std::out_of_range for a bad index.
    return m_slots.at(index)->controller.GetStatus();
}

uint8_t CKeldraSimulator::GetSlot(int index) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_slots.at(index)->controller.GetSlot();
}

// A negative index returns every message. The list is filled only when keepLogInMemory is set.
std::vector<ReceivedMessage> CKeldraSimulator::GetReceived(int index) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0) return m_received;
    std::vector<ReceivedMessage> result;
    for (const auto& m : m_received)
        if (m.index == index) result.push_back(m);
    return result;
}

std::vector<StatusChange> CKeldraSimulator::GetStatusChanges() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_changes;
}

uint64_t CKeldraSimulator::GetActivityCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_activityCount;
}

// Waits on m_activity, which React notifies. Returns true once the count passes after, or false at
// the deadline.
bool CKeldraSimulator::WaitForActivity(uint64_t after, Clock::time_point deadline) const {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_activity.wait_until(lock, deadline, [&] { return m_activityCount > after; });
}

void CKeldraSimulator::Wake() {
    if (m_wakeFd < 0) return;
    uint64_t one = 1;
    // Adds 1 to the eventfd counter. Since the loop only needs to wake, a failed write is ignored.
    ssize_t n = ::write(m_wakeFd, &one, sizeof(one));
    (void)n;
}

void CKeldraSimulator::Run() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Records this thread's id, so PushDue can tell whether it is being called from the loop
        // itself.
        m_loopThread = std::this_thread::get_id();
    }
    epoll_event events[64];
    for (;;) {
        int timeoutMs = -1;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopping) return;
            if (!m_due.empty()) {
                auto wait = m_due.top().at - Clock::now();
                // Rounding up to whole milliseconds keeps the loop from waking just before an
                // entry is due and spinning: 2.3 ms becomes 3. An entry already due gives 0.
                timeoutMs = wait <= Clock::duration::zero()
                                ? 0
                                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
            }
        }
        // epoll_wait runs without the lock so other threads can call in meanwhile. If it fails, n
        // is -1, no events are handled and due work still runs.
        int n = ::epoll_wait(m_epoll, events, 64, timeoutMs);
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopping) return;
        Clock::time_point now = Clock::now();
        for (int e = 0; e < n; ++e) {
            uint32_t index = events[e].data.u32;
            if (index == UINT32_MAX) {
                uint64_t drained;
                // Reading resets the eventfd counter. Because it is non-blocking, the loop ends on
                // EAGAIN.
                while (::read(m_wakeFd, &drained, sizeof(drained)) > 0) {
                }
                continue;
            }
            // Events carry no sender address; ReceiveAll reads every datagram the slot's socket
            // holds.
            ReceiveAll(static_cast<int>(index), now);
        }
        RunDue(Clock::now());
    }
}

// The non-blocking socket is read until it reports no more data, so one wake-up handles every
// waiting datagram.
void CKeldraSimulator::ReceiveAll(int index, Clock::time_point now) {
    Slot& slot = *m_slots[index];
    uint8_t buffer[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof(from);
        ssize_t n = ::recvfrom(slot.fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // EAGAIN: drained
        }
        // A datagram chosen as lost is read and dropped before the controller sees it.
        if (Lost(index)) continue;
        Reaction reaction;
        slot.controller.Receive(buffer, static_cast<size_t>(n), now, reaction);
        React(index, reaction, &from, now);
    }
}

// Pops every entry due at or before now. Work done here can push new entries, and those run in the
// same call if they are already due.
void CKeldraSimulator::RunDue(Clock::time_point now) {
    while (!m_due.empty() && m_due.top().at <= now) {
        Due due = m_due.top();
        m_due.pop();
        switch (due.kind) {
        case Due::Script: {
            const ScriptEntry& entry = m_script[due.entry];
            for (int i = std::max(entry.first, 0); i <= ResolveLast(entry.last); ++i) {
                Reaction reaction;
                m_slots[i]->controller.Apply(entry.action, now, reaction);
                React(i, reaction, nullptr, now);
                if (entry.action.kind == ActionKind::Activity) ScheduleActivity(i, now);
            }
            break;
        }
        case Due::Motor: {
            Reaction reaction;
            m_slots[due.index]->controller.Tick(now, reaction);
            React(due.index, reaction, nullptr, now);
            break;
        }
        case Due::Send: {
            auto delayed = m_delayed.find(due.entry);
            // An entry no longer in m_delayed is skipped.
            if (delayed == m_delayed.end()) break;
            const DelayedSend& d = delayed->second;
            ::sendto(m_slots[d.index]->fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to),
                     sizeof(d.to));
            m_delayed.erase(delayed);
            break;
        }
        case Due::Activity: {
            Slot& slot = *m_slots[due.index];
            // The flag is cleared first so ScheduleActivity can queue the next change. If the rate
            // has since dropped to 0, the chain ends here.
            slot.activityScheduled = false;
            if (slot.controller.GetActivityPerMinute() <= 0) break;
            Reaction reaction;
            slot.controller.ApplyRandomChange(m_rng, now, reaction);
            React(due.index, reaction, nullptr, now);
            ScheduleActivity(due.index, now);
            break;
        }
        }
    }
}

void CKeldraSimulator::React(int index, const Reaction& reaction, const sockaddr_in* from, Clock::time_point now) {
    Slot& slot = *m_slots[index];
    if (reaction.received) {
        // Every received message takes the next sequence number, whether or not it is kept in
        // memory or logged.
        ReceivedMessage message{++m_sequence,  index, reaction.code, reaction.answered, reaction.address,
                                reaction.data, now,       from ? ntohs(from->sin_port) : uint16_t(0)};
        if (m_options.keepLogInMemory) m_received.push_back(message);
        if (m_log) {
            std::fprintf(m_log, "%llu %d %u 0x%02X %d", static_cast<unsigned long long>(message.sequence), index,
                         slot.port, message.code, message.answered ? 1 : 0);
            // Messages with code 26 also log their address and data.
            if (message.code == 26) std::fprintf(m_log, " 0x%08X 0x%02X", message.address, message.data);
            std::fputc('\n', m_log);
            std::fflush(m_log);
        }
        ++m_activityCount;
    }
    if (from) {
        for (const auto& reply : reaction.replies)
            SendFrom(index, reply, *from, now);
        auto known = std::find_if(slot.peers.begin(), slot.peers.end(),
                                  [&](const sockaddr_in& p) { return SameAddress(p, *from); });
        if (reaction.peer == Reaction::Peer::Add && known == slot.peers.end()) {
            // A ninth peer on a full list of eight removes the first one that was added.
            if (slot.peers.size() >= kMaxPeers) slot.peers.erase(slot.peers.begin());
            slot.peers.push_back(*from);
        } else if (reaction.peer == Reaction::Peer::Remove && known != slot.peers.end()) {
            slot.peers.erase(known);
        }
    }
    // ForgetAll works even without a sender, so a scripted action can clear the peers.
    if (reaction.peer == Reaction::Peer::ForgetAll) slot.peers.clear();
    if (reaction.statusChanged) PushStatus(index, now);
    if (reaction.received || reaction.statusChanged) m_activity.notify_all();
    // Called after every Reaction, so a motor stop set by any message or action gets a timed
    // entry.
    ScheduleMotor(index);
}

// The change is always counted and logged, even when the controller is silent or does not push
// status. Each peer's frame is dropped independently by Lost.
void CKeldraSimulator::PushStatus(int index, Clock::time_point now) {
    Slot& slot = *m_slots[index];
    ControllerStatus status = slot.controller.GetStatus();
    if (m_options.keepLogInMemory) m_changes.push_back({index, status, now});
    ++m_activityCount;
    if (m_changeLog) {
        std::fprintf(m_changeLog, "%lld %d %u %u %u %u\n", static_cast<long long>(MonotonicNanoseconds(now)), index,
                     status.err, status.pwr, status.ms, status.mc);
        std::fflush(m_changeLog);
    }
    if (slot.controller.IsSilent(now) || !slot.controller.PushesStatus()) return;
    for (const sockaddr_in& peer : slot.peers) {
        if (Lost(index)) continue;
        SendFrom(index, slot.controller.TakeStatusFrame(), peer, now);
    }
}

void CKeldraSimulator::ScheduleMotor(int index) {
    Clock::time_point stop = m_slots[index]->controller.NextMotorStop();
    // The time_point max means no motor stop is pending.
    if (stop != Clock::time_point::max()) PushDue(Due::Motor, stop, index);
}

void CKeldraSimulator::ScheduleActivity(int index, Clock::time_point now) {
    Slot& slot = *m_slots[index];
    double perMinute = slot.controller.GetActivityPerMinute();
    if (slot.activityScheduled || perMinute <= 0) return;
    // Gaps between changes are exponential with a rate of perMinute/60 per second. At 30 per
    // minute the rate is 0.5/s and the mean gap is 2 s.
    std::exponential_distribution<double> gap(perMinute / 60.0);
    auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gap(m_rng)));
    slot.activityScheduled = true;
    PushDue(Due::Activity, now + delay, index);
}

void CKeldraSimulator::PushDue(Due::Kind kind, Clock::time_point at, int index, size_t entry) {
    bool earliest = m_due.empty() || at < m_due.top().at;
    // m_dueOrder gives each entry a number in the order entries were pushed.
    m_due.push(Due{kind, at, ++m_dueOrder, index, entry});
    // The loop sleeps until its earliest due time; it needs a nudge only for an earlier one
    // set from another thread.
    if (earliest && m_loopThread != std::thread::id() && m_loopThread != std::this_thread::get_id()) Wake();
}

void CKeldraSimulator::SendFrom(int index, const std::vector<uint8_t>& bytes, const sockaddr_in& to,
                                Clock::time_point now) {
    const CSimController& controller = m_slots[index]->controller;
    auto delay = std::chrono::duration_cast<Clock::duration>(controller.GetDelay());
    if (controller.GetJitter().count() > 0) {
        // The extra delay is drawn uniformly in microseconds, from 0 up to the jitter count times
        // 1000. A count of 5 adds between 0 and 5000 µs.
        std::uniform_int_distribution<int64_t> jitter(0, controller.GetJitter().count() * 1000);
        delay += std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(jitter(m_rng)));
    }
    if (delay <= Clock::duration::zero()) {
        ::sendto(m_slots[index]->fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        return;
    }
    // The bytes and destination are kept in m_delayed under a fresh number. The Due carries only
    // that number, and RunDue sends and erases the entry.
    const size_t number = ++m_delayedCount;
    m_delayed.emplace(number, DelayedSend{index, bytes, to});
    PushDue(Due::Send, now + delay, index, number);
}

bool CKeldraSimulator::Lost(int index) {
    int percent = m_slots[index]->controller.GetLossPercent();
    // A percent of 0 or less never drops, and 100 always does, since m_rng() % 100 is 0 to 99. At
    // 25, the values 0 to 24 are dropped.
    return percent > 0 && static_cast<int>(m_rng() % 100) < percent;
}

} // namespace talvo::sim
