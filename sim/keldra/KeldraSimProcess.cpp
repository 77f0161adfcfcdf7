/*
 * Runs keldra-sim as a child process. Start reads the child's output lines until "ready" or the
 * time-out, keeping the port from each "port K P" line in the order the lines arrive. A start that
 * fails stops the child again. m_ports is cleared on every Start and Stop, so GetPorts only ever
 * describes the current child.
 */
#include "sim/keldra/KeldraSimProcess.h"

#include <sstream>

#include "common/StartupUtils.h"

namespace talvo::sim {

std::string CKeldraSimProcess::DefaultProgram() {
    return talvo::GetExeFolder() + "/keldra-sim";
}

bool CKeldraSimProcess::Start(const std::string& program, const std::vector<std::string>& args,
                              std::chrono::milliseconds timeout, std::string* error) {
    m_ports.clear();
    if (!m_child.Start(program, args, error)) return false;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    for (;;) {
        // The time left is worked out again before each line, so the whole wait never runs past
        // the one deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // ReadLine returning false ends the wait, whether from the time-out or because the child's
        // output ended.
        if (!m_child.ReadLine(line, left)) break;
        if (line == "ready") return true;
        std::istringstream in(line);
        std::string word;
        int index = 0;
        unsigned port = 0;
        // Lines not shaped as "port <index> <port>" are skipped. The index is read but not
        // checked.
        if (in >> word >> index >> port && word == "port") m_ports.push_back(static_cast<uint16_t>(port));
    }
    if (error) *error = program + " did not report ready";
    // A child that never reported ready is stopped, so no stray process is left behind.
    Stop();
    return false;
}

bool CKeldraSimProcess::Stop(std::chrono::milliseconds timeout) {
    m_ports.clear();
    // True only when the child's status is 0.
    return m_child.Stop(timeout) == 0;
}

} // namespace talvo::sim
