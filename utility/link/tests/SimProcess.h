#pragma once
// A dunvel-sim program started for a test: its devices and UDP ports as it printed them,
// commands on its standard input, and its end by process id.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/ChildProcess.h"

namespace talvo::testkit {

class CSimProcess {
public:
    CSimProcess() = default;
    ~CSimProcess();
    CSimProcess(const CSimProcess&) = delete;
    CSimProcess& operator=(const CSimProcess&) = delete;

    // Starts the program and waits (bounded) until it reported "ready".
    bool Start(const std::string& program, const std::vector<std::string>& args,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
    const std::vector<std::string>& Devices() const { return m_devices; }
    const std::vector<int>& UdpPorts() const { return m_udpPorts; }
    pid_t Pid() const { return m_child.GetPid(); }

    // Sends one command line and waits for its "ok".
    bool Command(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Ends the program with the signal and reaps it.
    void Stop(int signal);

private:
    CChildProcess m_child;
    std::vector<std::string> m_devices;
    std::vector<int> m_udpPorts;
};

} // namespace talvo::testkit
