#pragma once
// A network of the test's own: a new network namespace with its loopback up, where the range of
// local ports can be shrunk to show what the manager does when this computer has no port left.
// Needs the right to create namespaces (root in the usual test run); callers skip without it.
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace linktest {

// Moves the calling process (call it before any thread starts) into a new network namespace
// whose loopback is up. False, with why, when that is not allowed here.
inline bool EnterPrivateLoopback(std::string& why) {
    if (::unshare(CLONE_NEWNET) != 0) {
        why = std::string("no network namespace of the test's own: ") + std::strerror(errno);
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0) ::close(fd);
    if (!up) why = std::string("the private loopback does not come up: ") + std::strerror(errno);
    return up;
}

// Sets the ports the kernel picks local ports from (in this namespace only).
inline bool SetLocalPortRange(int first, int last) {
    int fd = ::open("/proc/sys/net/ipv4/ip_local_port_range", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string text = std::to_string(first) + " " + std::to_string(last) + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A UDP socket bound to the port on every address: holds the port until closed.
inline int HoldUdpPort(int port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

} // namespace linktest
