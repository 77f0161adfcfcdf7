#pragma once
// A child program started without a shell, whose standard output is read line by line, whose
// standard input takes lines, and which is signalled and waited for by its process id.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace talvo {

class CChildProcess {
public:
    CChildProcess() = default;
    // Ends a child that still runs (SIGTERM, then SIGKILL after 10 s).
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Start(const std::string& program, const std::vector<std::string>& args, std::string* error);
    // The next line of the child's standard output; false at its end or when none came in time.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout);
    // Writes the line and a line feed to the child's standard input.
    bool WriteLine(const std::string& line);
    bool Signal(int signal) const;
    // Waits for the child to end; the exit code, or -1 when it did not end in time or was
    // killed by a signal.
    int Wait(std::chrono::milliseconds timeout);
    // SIGTERM, a wait, SIGKILL when it did not end; the exit code as Wait gives it.
    int Stop(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

    pid_t GetPid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    std::string m_pending;
};

} // namespace talvo
