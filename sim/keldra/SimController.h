#pragma once
// One simulated KELDRA controller: its power bits, motors, error bits and slot number, how it
// answers the manager's requests, how memory writes change it, and its scripted faults.
// Plain logic with the time passed in; the simulator carries out the sockets.
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "sim/keldra/SimAction.h"

namespace talvo::sim {

struct ControllerStatus {
    uint8_t err = 0;
    uint8_t pwr = 0;
    uint8_t ms = 0; // motor state: low nibble screen, high nibble lift; 1 up, 2 down, 0 stopped
    uint8_t mc = 0; // motor control byte as last written
    bool operator==(const ControllerStatus&) const = default;
};

struct SimTiming {
    std::chrono::milliseconds motorRunTime{5000};
    std::chrono::milliseconds restartSilence{3000};
};

// What one event did; the simulator sends the replies and the status pushes.
struct Reaction {
    enum class Peer { Keep, Add, Remove, ForgetAll };
    std::vector<std::vector<uint8_t>> replies; // to the datagram's sender
    bool statusChanged = false;                // push the status record to the managers
    Peer peer = Peer::Keep;
    // The received message, for the log.
    bool received = false;
    uint8_t code = 0;
    bool answered = false;
    uint32_t address = 0; // memory writes
    uint8_t data = 0;
};

class CSimController {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr char kSystemTypeName[] = "KELDRA-LR200";
    static constexpr uint32_t kVersion = 0x01040902;

    CSimController(uint8_t slot, SimTiming timing) : m_slot(slot), m_timing(timing) {}

    void Receive(const uint8_t* bytes, size_t length, Clock::time_point now, Reaction& out);
    void Apply(const SimAction& action, Clock::time_point now, Reaction& out);
    // A random status change, as a busy lecture room makes them.
    void ApplyRandomChange(std::mt19937& rng, Clock::time_point now, Reaction& out);
    // Ends the motor runs that are due.
    void Tick(Clock::time_point now, Reaction& out);
    // When the next motor run ends (max when none runs).
    Clock::time_point NextMotorStop() const;

    // The status record as the controller sends it (with the current reply fault applied).
    std::vector<uint8_t> TakeStatusFrame();

    ControllerStatus GetStatus() const { return m_status; }
    uint8_t GetSlot() const { return m_slot; }
    bool IsSilent(Clock::time_point now) const { return now < m_silentUntil; }
    int GetLossPercent() const { return m_lossPercent; }
    // Whether a changed status record goes to the managers unasked.
    bool PushesStatus() const { return m_pushStatus; }
    // How much later replies and pushes leave: a fixed part and the most a random part adds.
    std::chrono::milliseconds GetDelay() const { return m_delay; }
    std::chrono::milliseconds GetJitter() const { return m_jitter; }
    double GetActivityPerMinute() const { return m_activityPerMinute; }

private:
    void ApplyMemoryWrite(uint32_t address, uint8_t data, Clock::time_point now, Reaction& out);
    void SetMotorControl(uint8_t mc, Clock::time_point now);
    void Restart(Clock::time_point now, Reaction& out);
    std::vector<uint8_t> ConnectionReply() const;
    std::vector<uint8_t> StatusFrame() const;
    std::vector<uint8_t> Spoil(std::vector<uint8_t> frame);
    void ChangeStatus(const ControllerStatus& before, Reaction& out) const;

    ControllerStatus m_status;
    uint8_t m_slot;
    SimTiming m_timing;
    Clock::time_point m_motorStop[2]{Clock::time_point::max(), Clock::time_point::max()};
    Clock::time_point m_silentUntil{};
    uint8_t m_refuseSlot = 0; // 0: accept managers
    uint8_t m_ignoreCode = 0; // 0: answer everything
    ReplyFault m_fault = ReplyFault::None;
    int m_faultCount = -1;
    int m_lossPercent = 0;
    std::chrono::milliseconds m_delay{0};
    std::chrono::milliseconds m_jitter{0};
    double m_activityPerMinute = 0;
    bool m_pushStatus = true;
};

} // namespace talvo::sim
