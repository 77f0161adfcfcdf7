#include "manager/link/LinkEngine.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <system_error>

#include "common/WinSockWrapper.h"
#include "manager/link/DescriptorRoom.h"

namespace talvo::keldra {
namespace {

constexpr CLinkEngine::Handle kWakeHandle = 0; // never a client's handle: generations start at 1
constexpr int kEventsPerWait = 256;
constexpr size_t kTurnsPerRound = 256;

uint32_t IndexOf(CLinkEngine::Handle handle) {
    return static_cast<uint32_t>(handle & 0xFFFFFFFFu);
}
uint32_t GenerationOf(CLinkEngine::Handle handle) {
    return static_cast<uint32_t>(handle >> 32);
}
CLinkEngine::Handle MakeHandle(uint32_t index, uint32_t generation) {
    return (static_cast<CLinkEngine::Handle>(generation) << 32) | index;
}

} // namespace

void CLinkEngine::RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

std::shared_ptr<CLinkEngine> CLinkEngine::Shared() {
    static std::mutex lock;
    static std::weak_ptr<CLinkEngine> shared;
    std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<CLinkEngine> engine = shared.lock();
    if (!engine) {
        engine = std::make_shared<CLinkEngine>();
        shared = engine;
    }
    return engine;
}

CLinkEngine::CLinkEngine() {
    RaiseDescriptorLimit();
    // However many sites a project has, the links never take the descriptors the rest of the
    // program needs to go on (its log, files and transfers); the sites beyond are told.
    CWinSockWrapper::KeepDescriptorsFree(kReservedDescriptors);
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epoll < 0 || m_wake < 0) return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeHandle;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev) != 0) return;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return;
    }
    m_running = true;
}

CLinkEngine::~CLinkEngine() {
    m_stopping = true;
    if (m_wake >= 0) {
        uint64_t one = 1;
        ssize_t n = ::write(m_wake, &one, sizeof(one));
        (void)n;
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_epoll >= 0) ::close(m_epoll);
    if (m_wake >= 0) ::close(m_wake);
}

CLinkEngine::Handle CLinkEngine::Register(IClient& client) {
    if (!m_running) return 0;
    std::lock_guard<std::mutex> lock(m_roundLock);
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<uint32_t>(m_entries.size());
        m_entries.emplace_back();
    }
    Entry& entry = m_entries[index];
    entry.client = &client;
    if (++entry.generation == 0) entry.generation = 1;
    entry.timerAt = Clock::time_point::max();
    return MakeHandle(index, entry.generation);
}

void CLinkEngine::Unregister(Handle handle) {
    if (handle == 0) return;
    std::lock_guard<std::mutex> lock(m_roundLock);
    Entry* entry = Find(handle);
    if (!entry) return;
    entry->client = nullptr;
    entry->timerAt = Clock::time_point::max();
    m_free.push_back(IndexOf(handle));
}

bool CLinkEngine::Watch(Handle handle, int fd) {
    if (handle == 0 || fd < 0) return false;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = handle;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) == 0) return true;
    return errno == EEXIST && ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &ev) == 0;
}

void CLinkEngine::Kick(Handle handle) {
    if (handle == 0) return;
    bool first;
    {
        std::lock_guard<std::mutex> lock(m_kickLock);
        first = m_kicks.empty();
        m_kicks.push_back(handle);
    }
    // One wake-up covers every kick made before the engine takes the list.
    if (first) {
        uint64_t one = 1;
        ssize_t n = ::write(m_wake, &one, sizeof(one));
        (void)n;
    }
}

void CLinkEngine::HandOver(IDispatcher& dispatcher, std::function<void()> fn) {
    for (auto& batch : m_handOvers) {
        if (batch.first == &dispatcher) {
            batch.second.push_back(std::move(fn));
            return;
        }
    }
    m_handOvers.emplace_back(&dispatcher, std::vector<std::function<void()>>{});
    m_handOvers.back().second.push_back(std::move(fn));
}

CLinkEngine::Entry* CLinkEngine::Find(Handle handle) {
    uint32_t index = IndexOf(handle);
    if (handle == 0 || index >= m_entries.size()) return nullptr;
    Entry& entry = m_entries[index];
    return entry.client && entry.generation == GenerationOf(handle) ? &entry : nullptr;
}

void CLinkEngine::Schedule(Handle handle, Clock::time_point at) {
    Entry* entry = Find(handle);
    // A later time than the one already set waits for that turn: the client then names it again.
    if (!entry || at == Clock::time_point::max() || at >= entry->timerAt) return;
    entry->timerAt = at;
    m_timers.push(Timer{at, ++m_timerOrder, IndexOf(handle), GenerationOf(handle)});
}

void CLinkEngine::RunDueTimers(Clock::time_point now) {
    // Take every due timer first: a turn may set a new time that is already due by the
    // round's clock, and it waits for the next round instead of running twice in this one.
    // At most a bounded number per round: thousands of links falling due together would
    // otherwise keep the replies and status changes that arrive meanwhile waiting until all
    // of them have sent. What is left runs after the next look at the sockets.
    std::vector<Handle> due;
    while (!m_timers.empty() && m_timers.top().at <= now && due.size() < kTurnsPerRound) {
        Timer timer = m_timers.top();
        m_timers.pop();
        Handle handle = MakeHandle(timer.index, timer.generation);
        Entry* entry = Find(handle);
        if (!entry || entry->timerAt != timer.at) continue; // replaced by an earlier one, or gone
        entry->timerAt = Clock::time_point::max();
        due.push_back(handle);
    }
    for (Handle handle : due) {
        Entry* entry = Find(handle);
        if (entry) Schedule(handle, entry->client->OnTurn(now));
    }
}

void CLinkEngine::FlushHandOvers() {
    for (auto& batch : m_handOvers) {
        std::vector<std::function<void()>>& calls = batch.second;
        for (size_t from = 0; from < calls.size(); from += kHandOversPerItem) {
            const size_t to = std::min(calls.size(), from + kHandOversPerItem);
            std::vector<std::function<void()>> item(std::make_move_iterator(calls.begin() + from),
                                                    std::make_move_iterator(calls.begin() + to));
            batch.first->post([item = std::move(item)] {
                for (const auto& fn : item)
                    fn();
            });
        }
    }
    m_handOvers.clear();
}

int CLinkEngine::WaitMilliseconds() const {
    if (m_timers.empty()) return -1;
    auto wait = m_timers.top().at - Clock::now();
    if (wait <= Clock::duration::zero()) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return ms > 60000 ? 60000 : static_cast<int>(ms);
}

void CLinkEngine::Run() {
    epoll_event events[kEventsPerWait];
    std::vector<Handle> kicks;
    while (!m_stopping.load()) {
        int n = ::epoll_wait(m_epoll, events, kEventsPerWait, WaitMilliseconds());
        if (n < 0 && errno != EINTR) n = 0;
        std::lock_guard<std::mutex> lock(m_roundLock);
        if (m_stopping.load()) break;
        ++m_rounds;
        Clock::time_point now = Clock::now();
        for (int e = 0; e < n; ++e) {
            Handle handle = events[e].data.u64;
            if (handle == kWakeHandle) {
                uint64_t drained;
                while (::read(m_wake, &drained, sizeof(drained)) > 0) {
                }
                continue;
            }
            Entry* entry = Find(handle);
            if (entry) Schedule(handle, entry->client->OnReadable(now));
        }
        // What the sockets brought (a controller's status change) goes to its window before the
        // round's kicked and due turns run: a campus's keepalives falling due together take
        // milliseconds to send.
        FlushHandOvers();
        {
            std::lock_guard<std::mutex> kickLock(m_kickLock);
            kicks.swap(m_kicks);
        }
        for (Handle handle : kicks) {
            Entry* entry = Find(handle);
            if (entry) Schedule(handle, entry->client->OnTurn(now));
        }
        kicks.clear();
        RunDueTimers(now);
        FlushHandOvers();
    }
}

} // namespace talvo::keldra
