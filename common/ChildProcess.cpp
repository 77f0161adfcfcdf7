/*
 * Starts a program through posix_spawn with one pipe feeding its standard input and one carrying
 * its standard output, keeping the parent's ends and the process id. ReadLine buffers output in
 * m_pending and hands out whole lines. Wait reaps the child and closes both ends, and Stop
 * escalates from SIGTERM to SIGKILL through Wait.
 */
#include "common/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace talvo {

CChildProcess::~CChildProcess() {
    Stop();
}

bool CChildProcess::Start(const std::string& program, const std::vector<std::string>& args, std::string* error) {
    int pipeFds[2];
    int inputFds[2];
    // O_CLOEXEC keeps the parent's pipe ends out of other programs started later; the dup2 actions
    // still give the child its copies as standard output and input.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (error) *error = "pipe failed";
        return false;
    }
    if (::pipe2(inputFds, O_CLOEXEC) != 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (error) *error = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, inputFds[0], STDIN_FILENO);
    // The child starts with no signal blocked, whatever this process blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // argv[0] is the program path, followed by args, ending in the null pointer posix_spawn
    // expects; the pointers point into all, which outlives the call.
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ::close(inputFds[0]);
    m_stdout = pipeFds[0];
    m_stdin = inputFds[1];
    m_pending.clear();
    if (rc != 0) {
        m_pid = -1;
        ::close(m_stdout);
        ::close(m_stdin);
        m_stdout = -1;
        m_stdin = -1;
        if (error) *error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    return true;
}

bool CChildProcess::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered lines come out first without reading. For example, pending "ab\ncd" yields "ab"
        // and keeps "cd" until its line feed arrives.
        size_t newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            return true;
        }
        if (m_stdout < 0) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd{m_stdout, POLLIN, 0};
        // A timed-out or failed poll loops back, and the deadline check above then ends the wait.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        ssize_t n = ::read(m_stdout, chunk, sizeof(chunk));
        // Zero means the child closed its output; text without a final line feed stays in
        // m_pending.
        if (n <= 0) return false;
        m_pending.append(chunk, static_cast<size_t>(n));
    }
}

bool CChildProcess::WriteLine(const std::string& line) {
    if (m_stdin < 0) return false;
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(m_stdin, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool CChildProcess::Signal(int signal) const {
    return m_pid > 0 && ::kill(m_pid, signal) == 0;
}

int CChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (m_pid <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    pid_t done;
    // WNOHANG returns 0 while the child still runs, so this polls every 10 ms until the deadline.
    while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    for (int* fd : {&m_stdin, &m_stdout}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int CChildProcess::Stop(std::chrono::milliseconds timeout) {
    if (m_pid <= 0) return -1;
    Signal(SIGTERM);
    int code = Wait(timeout);
    // Wait clears m_pid only after reaping the child, so a pid still set means SIGTERM was not
    // enough.
    if (m_pid > 0) {
        Signal(SIGKILL);
        Wait(std::chrono::milliseconds(60000));
    }
    return code;
}

} // namespace talvo
