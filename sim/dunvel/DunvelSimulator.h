#pragma once
// One simulated DUNVEL controller with its serial line (a pseudo-terminal) and, when asked
// for, its network port on loopback. Tests run it in-process; dunvel-sim runs it as a program.
#include <chrono>
#include <memory>
#include <string>

#include "sim/dunvel/SimBootLoader.h"
#include "sim/dunvel/SimController.h"
#include "sim/dunvel/SimNetEndpoint.h"
#include "sim/dunvel/SimSerialEndpoint.h"

namespace talvo::sim {

struct SimulatorOptions {
    bool serial = true;
    int udpPort = -1; // -1 no network port, 0 any free port
    int baud = 0;     // 0 no pacing
    bool silent = false;
    std::chrono::milliseconds bootLoaderIdle{3000};
};

class CDunvelSimulator {
public:
    explicit CDunvelSimulator(SimulatorOptions options = {});
    ~CDunvelSimulator();

    bool Start();
    void Stop();

    std::string DevicePath() const { return m_serial.DevicePath(); }
    uint16_t UdpPort() const { return m_net.Port(); }

    CSimController& Controller() { return m_controller; }
    CSimBootLoader& BootLoader() { return m_bootLoader; }
    CSimSerialEndpoint& Serial() { return m_serial; }
    CSimNetEndpoint& Net() { return m_net; }

private:
    SimulatorOptions m_options;
    CSimController m_controller;
    CSimBootLoader m_bootLoader;
    CSimSerialEndpoint m_serial;
    CSimNetEndpoint m_net;
};

} // namespace talvo::sim
