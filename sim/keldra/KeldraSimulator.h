#pragma once
// Many simulated KELDRA controllers in one process, each on its own loopback UDP port, served
// by one thread. Runs in-process for tests and the demo, or as the keldra-sim program.
// A controller that accepted a manager pushes its status record to it whenever the record
// changes (unless told "push off"), besides answering the manager's status requests.
#include <netinet/in.h>

#include <condition_variable>
#include <map>
#include <cstdio>
#include <memory>
#include <mutex>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sim/keldra/SimAction.h"
#include "sim/keldra/SimController.h"

namespace talvo::sim {

struct KeldraSimOptions {
    int count = 1;
    int basePort = 0; // 0: every controller on a port the system picks (read back with GetPort)
    SimTiming timing;
    double activityPerMinute = 0; // random status changes of every controller
    int lossPercent = 0;
    int delayMs = 0;  // replies and pushes leave this much later
    int jitterMs = 0; // and up to this much more, at random
    uint32_t seed = 1;
    bool keepLogInMemory = true; // received messages and status changes, for GetReceived/GetStatusChanges
    std::string logPath;         // received messages, a line each
    std::string changeLogPath;   // status changes with the monotonic time in nanoseconds, a line each
    std::vector<ScriptEntry> script;
};

struct ReceivedMessage {
    uint64_t sequence = 0; // order over all controllers
    int index = 0;
    uint8_t code = 0;
    bool answered = false;
    uint32_t address = 0; // memory writes
    uint8_t data = 0;
    std::chrono::steady_clock::time_point at;
    uint16_t senderPort = 0; // UDP port the message came from
};

struct StatusChange {
    int index = 0;
    ControllerStatus status;
    std::chrono::steady_clock::time_point at;
};

class CKeldraSimulator {
public:
    using Clock = std::chrono::steady_clock;

    explicit CKeldraSimulator(KeldraSimOptions options);
    ~CKeldraSimulator();
    CKeldraSimulator(const CKeldraSimulator&) = delete;
    CKeldraSimulator& operator=(const CKeldraSimulator&) = delete;

    // Binds every controller's port on 127.0.0.1 and starts serving; the script's times count
    // from here.
    bool Start(std::string* error);
    void Stop();

    int GetCount() const { return static_cast<int>(m_slots.size()); }
    uint16_t GetPort(int index) const;

    // Runs the action now on controllers first to last (-1: to the last controller).
    void Apply(int first, int last, const SimAction& action);
    void Apply(int index, const SimAction& action) { Apply(index, index, action); }
    // Runs the entry at its time after Start.
    void Schedule(const ScriptEntry& entry);
    // Runs the entry at its time after now (script lines that arrive while the simulator runs).
    void ScheduleFromNow(const ScriptEntry& entry);

    ControllerStatus GetStatus(int index) const;
    uint8_t GetSlot(int index) const;
    // Received messages of one controller (or of all with -1), oldest first.
    std::vector<ReceivedMessage> GetReceived(int index = -1) const;
    std::vector<StatusChange> GetStatusChanges() const;
    // Counts every received message and status change; WaitForActivity returns when it passed
    // the given value or at the deadline.
    uint64_t GetActivityCount() const;
    bool WaitForActivity(uint64_t after, Clock::time_point deadline) const;

private:
    struct Slot;
    struct Due {
        enum Kind { Script, Motor, Activity, Send } kind;
        Clock::time_point at;
        uint64_t order;
        int index;
        size_t entry;
        bool operator>(const Due& other) const { return at != other.at ? at > other.at : order > other.order; }
    };

    void ScheduleAfter(Clock::time_point base, const ScriptEntry& entry);
    void Run();
    void ReceiveAll(int index, Clock::time_point now);
    void RunDue(Clock::time_point now);
    void React(int index, const Reaction& reaction, const sockaddr_in* from, Clock::time_point now);
    void PushStatus(int index, Clock::time_point now);
    void ScheduleMotor(int index);
    void ScheduleActivity(int index, Clock::time_point now);
    void PushDue(Due::Kind kind, Clock::time_point at, int index, size_t entry = 0);
    bool Lost(int index);
    // Sends a datagram from a controller now, or after its delay.
    void SendFrom(int index, const std::vector<uint8_t>& bytes, const sockaddr_in& to, Clock::time_point now);
    int ResolveLast(int last) const;
    void Wake();

    KeldraSimOptions m_options;
    std::vector<std::unique_ptr<Slot>> m_slots;
    int m_epoll = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
    bool m_running = false;

    mutable std::mutex m_lock; // everything below, and every controller
    mutable std::condition_variable m_activity;
    bool m_stopping = false;
    std::thread::id m_loopThread; // the serving thread once it runs
    Clock::time_point m_started;
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> m_due;
    uint64_t m_dueOrder = 0;
    std::vector<ScriptEntry> m_script;
    struct DelayedSend {
        int index;
        std::vector<uint8_t> bytes;
        sockaddr_in to;
    };
    std::map<size_t, DelayedSend> m_delayed; // by their number in Due::entry
    size_t m_delayedCount = 0;
    std::mt19937 m_rng;
    uint64_t m_sequence = 0;
    uint64_t m_activityCount = 0;
    std::vector<ReceivedMessage> m_received;
    std::vector<StatusChange> m_changes;
    FILE* m_log = nullptr;
    FILE* m_changeLog = nullptr;
};

} // namespace talvo::sim
