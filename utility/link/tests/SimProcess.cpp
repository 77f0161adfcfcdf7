/*
 * Runs the simulator program as a child process and talks to it in lines. Start collects the "pty"
 * devices and "udp" ports it prints until it prints "ready". Command writes one line and waits for
 * "ok" or a reply starting with "error". Stop signals the child and waits a bounded time before
 * forcing it down; the destructor does this with SIGTERM.
 */
#include "utility/link/tests/SimProcess.h"

#include <cstdlib>
#include <sstream>

namespace talvo::testkit {

CSimProcess::~CSimProcess() {
    Stop(SIGTERM);
}

bool CSimProcess::Start(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds timeout) {
    if (!m_child.Start(program, args, nullptr)) return false;
    std::string line;
    // Each line is split into three words, kind, index and value. Start fails when a read fails or
    // times out before "ready" arrives.
    while (m_child.ReadLine(line, timeout)) {
        std::istringstream words(line);
        std::string kind, index, value;
        words >> kind >> index >> value;
        if (kind == "pty") m_devices.push_back(value);
        if (kind == "udp") m_udpPorts.push_back(std::atoi(value.c_str()));
        if (kind == "ready") return true;
    }
    return false;
}

bool CSimProcess::Command(const std::string& line, std::chrono::milliseconds timeout) {
    if (!m_child.WriteLine(line)) return false;
    std::string reply;
    while (m_child.ReadLine(reply, timeout)) {
        if (reply == "ok") return true;
        if (reply.rfind("error", 0) == 0) return false;
    }
    return false;
}

void CSimProcess::Stop(int signal) {
    if (m_child.GetPid() <= 0) return;
    m_child.Signal(signal);
    // If the 60-second wait gives -1 while a process id remains, the child's own Stop ends it.
    if (m_child.Wait(std::chrono::seconds(60)) == -1 && m_child.GetPid() > 0) m_child.Stop();
}

} // namespace talvo::testkit
