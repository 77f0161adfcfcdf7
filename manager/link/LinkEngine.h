#pragma once
// One thread that runs every site link of the process: an epoll set over all the links' sockets
// and one heap of the links' next due times. A link does its work in short turns on this
// thread (read what arrived, send what is due, notice a reply that did not come) and hands what
// its owner must see to the owner's dispatcher without waiting for it, so a busy window never
// holds up any link. The number of threads does not grow with the number of links.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>
#include <vector>

#include "common/Dispatcher.h"

namespace talvo::keldra {

class CLinkEngine {
public:
    using Clock = std::chrono::steady_clock;
    using Handle = uint64_t; // 0: not registered

    // A link as the engine drives it. Both calls run on the engine thread and return when the
    // link next wants a turn (Clock::time_point::max(): only when it reads or is kicked).
    class IClient {
    public:
        virtual ~IClient() = default;
        // Its socket has datagrams waiting.
        virtual Clock::time_point OnReadable(Clock::time_point now) = 0;
        // Its due time came, or it was kicked.
        virtual Clock::time_point OnTurn(Clock::time_point now) = 0;
    };

    // The process's engine, created with the first link that asks for it and ended with the
    // last one that holds it.
    static std::shared_ptr<CLinkEngine> Shared();

    // Every link holds a socket: thousands of sites need more descriptors than the usual soft
    // limit of 1024, so the engine raises the soft limit to what the system allows.
    static void RaiseDescriptorLimit();

    CLinkEngine();
    ~CLinkEngine();
    CLinkEngine(const CLinkEngine&) = delete;
    CLinkEngine& operator=(const CLinkEngine&) = delete;

    // False when the engine could not start its thread or epoll set; it then registers nothing.
    bool IsRunning() const { return m_running; }

    // Any thread but the engine's. After Unregister returns, the engine never calls the client
    // again and has handed over everything the client raised.
    Handle Register(IClient& client);
    void Unregister(Handle handle);
    // Adds the client's socket to the epoll set; closing the socket takes it out again.
    bool Watch(Handle handle, int fd);
    // Gives the client a turn soon (something was queued or its link changed). Any thread.
    void Kick(Handle handle);

    // Engine thread, inside a client's call: fn runs on the dispatcher's thread. What is handed
    // over in one round reaches a dispatcher in the order raised, as posted work items of at
    // most kHandOversPerItem calls: a burst (a building losing power) arrives as many short
    // items, between which the dispatcher's thread can paint and take input. What the round's
    // reads raised is posted before its kicked and due turns run.
    static constexpr size_t kHandOversPerItem = 32;
    void HandOver(IDispatcher& dispatcher, std::function<void()> fn);

    // Round counters, for tests and benchmarks.
    uint64_t GetRounds() const { return m_rounds.load(); }

private:
    struct Entry {
        IClient* client = nullptr;
        uint32_t generation = 0;
        Clock::time_point timerAt = Clock::time_point::max(); // the one timer that counts
    };
    struct Timer {
        Clock::time_point at;
        uint64_t order;
        uint32_t index;
        uint32_t generation;
        bool operator>(const Timer& other) const { return at != other.at ? at > other.at : order > other.order; }
    };

    void Run();
    // The entry a handle names, or null when that client has gone.
    Entry* Find(Handle handle);
    void Schedule(Handle handle, Clock::time_point at);
    void RunDueTimers(Clock::time_point now);
    void FlushHandOvers();
    int WaitMilliseconds() const;

    int m_epoll = -1;
    int m_wake = -1; // eventfd: kicks and the stop
    bool m_running = false;
    std::atomic<bool> m_stopping{false};
    std::atomic<uint64_t> m_rounds{0};

    // Held by the engine thread through each round, and by Register/Unregister.
    std::mutex m_roundLock;
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_free;
    std::vector<std::pair<IDispatcher*, std::vector<std::function<void()>>>> m_handOvers;

    // Engine thread only.
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> m_timers;
    uint64_t m_timerOrder = 0;

    std::mutex m_kickLock;
    std::vector<Handle> m_kicks;

    std::thread m_thread;
};

} // namespace talvo::keldra
