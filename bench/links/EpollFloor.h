#pragma once
// The floor of the link benchmark: one thread, one epoll set and one socket per site doing the
// same exchange as the site links (connection request, a keepalive every 3 s, a status request
// after 10 s without status), with nothing else around it.
#include <chrono>
#include <cstdint>
#include <vector>

namespace linkbench {

struct FloorResult {
    int connected = 0;
    uint64_t datagramsSent = 0;
    uint64_t datagramsReceived = 0;
    double cpuSeconds = 0; // during the measured window
    double wallSeconds = 0;
};

// Connects to every port, runs warm-up then the measured window on the calling thread, and
// disconnects.
FloorResult RunEpollFloor(const std::vector<uint16_t>& ports, std::chrono::milliseconds warmUp,
                          std::chrono::milliseconds window);

} // namespace linkbench
