#pragma once
// The simulated controller's serial line: one end of a pseudo-terminal pair, whose other
// end (DevicePath) the utility opens as its port. Requests go to the controller, and after
// the start sequence every byte goes to the boot loader until the line stays quiet. On
// request the line runs at a baud rate: bytes leave and arrive at their real line times.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/dunvel/SimBootLoader.h"
#include "sim/dunvel/SimController.h"
#include "sim/dunvel/SimRequestReader.h"

namespace talvo::sim {

class CSimSerialEndpoint {
public:
    using Clock = std::chrono::steady_clock;

    CSimSerialEndpoint(CSimController& controller, CSimBootLoader& bootLoader);
    ~CSimSerialEndpoint();

    // Opens the pseudo-terminal pair and starts answering; false when no pair could be had.
    bool Start();
    // Closes both ends: the device disappears as an unplugged adapter does.
    void Stop();
    std::string DevicePath() const { return m_devicePath; }

    // 0 switches pacing off; otherwise 10 bit times per byte (8N1).
    void SetBaud(int baud) { m_baud = baud; }
    int Baud() const { return m_baud.load(); }
    // Replies go out one byte per write.
    void SetSplitReplies(bool on) { m_split = on; }
    // Replies are preceded by bytes that start no frame.
    void SetGarbageBeforeReplies(bool on) { m_garbage = on; }
    // The boot loader gives up after this long without a byte.
    void SetBootLoaderIdle(std::chrono::milliseconds idle) { m_bootIdleMs = static_cast<int>(idle.count()); }
    // Called on the line's thread when a boot-loader session ends.
    void OnBootLoaderExit(std::function<void()> callback) { m_onBootExit = std::move(callback); }
    bool InBootLoader() const { return m_bootMode.load(); }
    // Sends bytes that nobody asked for (a status frame, noise).
    void Push(const std::vector<uint8_t>& bytes);

private:
    void Run();
    void TakeByte(uint8_t byte, Clock::time_point readAt);
    void Send(const std::vector<uint8_t>& bytes, bool atOnce);
    void WriteRaw(const uint8_t* bytes, size_t n);
    Clock::duration ByteTime() const;
    void Wake();

    CSimController& m_controller;
    CSimBootLoader& m_bootLoader;
    CSimRequestReader m_reader;
    int m_master = -1;
    int m_slave = -1; // kept open so the line never hangs up while the utility is away
    int m_wake = -1;
    std::string m_devicePath;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_baud{0};
    std::atomic<bool> m_split{false};
    std::atomic<bool> m_garbage{false};
    std::atomic<bool> m_bootMode{false};
    std::atomic<int> m_bootIdleMs{3000};
    std::function<void()> m_onBootExit;
    Clock::time_point m_rxFree{}, m_txFree{}, m_lastBootByte{};
    std::mutex m_pushLock;
    std::vector<std::vector<uint8_t>> m_pushed;
};

} // namespace talvo::sim
