#include "sim/keldra/KeldraSimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "common/StartupUtils.h"

extern char** environ;

namespace talvo::sim {

CKeldraSimProcess::~CKeldraSimProcess() { Stop(); }

std::string CKeldraSimProcess::DefaultProgram() { return talvo::GetExeFolder() + "/keldra-sim"; }

bool CKeldraSimProcess::Start(const std::string& program, const std::vector<std::string>& args,
                              std::chrono::milliseconds timeout, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        Stop();
        return false;
    };
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return fail("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    m_stdout = pipeFds[0];
    if (rc != 0) {
        m_pid = -1;
        return fail("cannot start " + program + ": " + std::strerror(rc));
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string pending;
    for (;;) {
        size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (line == "ready") return true;
            std::istringstream in(line);
            std::string word;
            int index = 0;
            unsigned port = 0;
            if (in >> word >> index >> port && word == "port") m_ports.push_back(static_cast<uint16_t>(port));
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return fail(program + " did not report ready in time");
        pollfd pfd{m_stdout, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        ssize_t n = ::read(m_stdout, chunk, sizeof(chunk));
        if (n <= 0) return fail(program + " ended before it was ready");
        pending.append(chunk, static_cast<size_t>(n));
    }
}

bool CKeldraSimProcess::Stop(std::chrono::milliseconds timeout) {
    bool clean = false;
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        } else {
            clean = done == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        m_pid = -1;
    }
    if (m_stdout >= 0) ::close(m_stdout);
    m_stdout = -1;
    m_ports.clear();
    return clean;
}

}  // namespace talvo::sim
