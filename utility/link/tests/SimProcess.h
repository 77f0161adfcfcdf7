#pragma once
// A dunvel-sim program started for a test: its devices and UDP ports as it printed them,
// commands on its standard input, and its end by process id.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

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
    pid_t Pid() const { return m_pid; }

    // Sends one command line and waits for its "ok".
    bool Command(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Ends the program with the signal and reaps it.
    void Stop(int signal);

private:
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;
    std::vector<std::string> m_devices;
    std::vector<int> m_udpPorts;
};

} // namespace talvo::testkit
