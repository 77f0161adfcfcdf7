#pragma once
// The far end of a pseudo-terminal for tests that need a bare line: whatever the port under
// test writes is read here, and bytes written here arrive at the port.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace talvo::testkit {

class CPtyPeer {
public:
    CPtyPeer() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
            ::ptsname_r(m_master, name, sizeof(name)) != 0)
            return;
        m_path = name;
        // Holding the device open keeps the line up while the port under test closes and reopens.
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        if (m_slave >= 0 && ::tcgetattr(m_slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_slave, TCSANOW, &tio);
        }
    }
    ~CPtyPeer() { Close(); }

    const std::string& Path() const { return m_path; }
    bool Ok() const { return m_master >= 0 && m_slave >= 0; }

    void Write(const std::vector<uint8_t>& bytes) {
        ssize_t ignored = ::write(m_master, bytes.data(), bytes.size());
        (void)ignored;
    }
    // Reads until n bytes came or the time-out passed.
    std::vector<uint8_t> Read(size_t n, std::chrono::milliseconds timeout) {
        std::vector<uint8_t> out;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (out.size() < n) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_master, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            uint8_t chunk[1024];
            ssize_t got = ::read(m_master, chunk, std::min(sizeof(chunk), n - out.size()));
            if (got <= 0) break;
            out.insert(out.end(), chunk, chunk + got);
        }
        return out;
    }
    // Both ends go away: the device disappears.
    void Close() {
        for (int* fd : {&m_master, &m_slave}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

} // namespace talvo::testkit
