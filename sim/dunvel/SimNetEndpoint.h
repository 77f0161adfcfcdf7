#pragma once
// The simulated controller's network port: a UDP socket on loopback that hands out session
// slots, answers keepalives and status requests and carries DUNVEL frames in DMA messages.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/dunvel/SimController.h"

namespace talvo::sim {

struct NetCounters {
    int connections = 0;
    int keepalives = 0;
    int statusRequests = 0;
    int disconnects = 0;
    int dmaMessages = 0;
    std::vector<uint8_t> keepaliveSlots; // the slot number each keepalive carried
    uint16_t lastClientPort = 0;         // UDP port of the last utility heard
};

class CSimNetEndpoint {
public:
    static constexpr int kSlots = 10; // slots 0-9 accept a utility; 10 and above refuse it

    explicit CSimNetEndpoint(CSimController& controller) : m_controller(controller) {}
    ~CSimNetEndpoint();

    // Listens on 127.0.0.1:port (0 picks a free port); false when the port cannot be had.
    bool Start(uint16_t port);
    void Stop();
    uint16_t Port() const { return m_port; }

    // Every connection reply carries this slot (-1: the lowest free slot, 10 and up when full).
    void SetForcedSlot(int slot);
    NetCounters Counters() const;

private:
    void Run();
    // Answers for the message at the front: its length (0 when none is whole, 1 to skip a byte).
    size_t HandleMessage(const uint8_t* p, size_t c, uint64_t client, std::vector<std::vector<uint8_t>>& replies);
    uint8_t SlotFor(uint64_t client);

    CSimController& m_controller;
    int m_socket = -1;
    int m_wake = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    mutable std::mutex m_lock;
    std::map<uint64_t, uint8_t> m_slots;
    int m_forcedSlot = -1;
    NetCounters m_counters;
};

} // namespace talvo::sim
