#include "utility/link/tests/SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace talvo::testkit {

CSimProcess::~CSimProcess() {
    Stop(SIGTERM);
}

bool CSimProcess::Start(const std::string& program, const std::vector<std::string>& args,
                        std::chrono::milliseconds timeout) {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        ::execv(program.c_str(), raw.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_in = toChild[1];
    m_out = fromChild[0];
    if (m_pid < 0) return false;
    std::string line;
    while (ReadLine(line, timeout)) {
        std::istringstream words(line);
        std::string kind, index, value;
        words >> kind >> index >> value;
        if (kind == "pty") m_devices.push_back(value);
        if (kind == "udp") m_udpPorts.push_back(std::atoi(value.c_str()));
        if (kind == "ready") return true;
    }
    return false;
}

bool CSimProcess::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_out < 0) return false;
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[256];
        ssize_t n = ::read(m_out, chunk, sizeof(chunk));
        if (n <= 0) return false;
        m_pending.append(chunk, static_cast<size_t>(n));
    }
}

bool CSimProcess::Command(const std::string& line, std::chrono::milliseconds timeout) {
    std::string text = line + "\n";
    if (m_in < 0 || ::write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
    std::string reply;
    while (ReadLine(reply, timeout)) {
        if (reply == "ok") return true;
        if (reply.rfind("error", 0) == 0) return false;
    }
    return false;
}

void CSimProcess::Stop(int signal) {
    if (m_pid > 0) {
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    for (int* fd : {&m_in, &m_out}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

} // namespace talvo::testkit
