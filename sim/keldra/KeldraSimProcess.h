#pragma once
// Runs keldra-sim as a child process for tests and benchmarks: starts it, reads back the
// ports it bound, and stops it by its process id.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ChildProcess.h"

namespace talvo::sim {

class CKeldraSimProcess {
public:
    // Starts the program with the arguments (which should include --base-port 0 so that the
    // ports are printed) and waits until it reports "ready".
    bool Start(const std::string& program, const std::vector<std::string>& args, std::chrono::milliseconds timeout,
               std::string* error);
    // Sends SIGTERM and waits for the child; true when it exited on its own with status 0.
    bool Stop(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

    // One script line to a simulator started with --stdin, timed from its arrival.
    bool Tell(const std::string& scriptLine) { return m_child.WriteLine(scriptLine); }

    pid_t GetPid() const { return m_child.GetPid(); }
    const std::vector<uint16_t>& GetPorts() const { return m_ports; }

    // keldra-sim in the folder of the running executable (every program lands in build/bin).
    static std::string DefaultProgram();

private:
    CChildProcess m_child;
    std::vector<uint16_t> m_ports;
};

} // namespace talvo::sim
