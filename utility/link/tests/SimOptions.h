#pragma once
// The simulated controllers the utility's tests start most often.
#include <string>

#include "sim/dunvel/DunvelSimulator.h"

namespace talvo::testkit {

// On a pseudo-terminal that never answers.
inline sim::SimulatorOptions SilentSerial() {
    sim::SimulatorOptions options;
    options.silent = true;
    return options;
}

// On a free loopback UDP port only.
inline sim::SimulatorOptions UdpOnly() {
    sim::SimulatorOptions options;
    options.serial = false;
    options.udpPort = 0;
    return options;
}

// "127.0.0.1:PORT" of the simulator's UDP port.
inline std::string LoopbackAddressOf(sim::CDunvelSimulator& sim) {
    return "127.0.0.1:" + std::to_string(sim.UdpPort());
}

} // namespace talvo::testkit
