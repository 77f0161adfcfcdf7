#pragma once
// The measured side of the link benchmark: one CKELDRA per site, all on one event loop that
// stands for the user-interface thread.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace linkbench {

// A status notice as the user-interface thread ran it.
struct NoticeSample {
    int site = 0;
    int64_t atNs = 0;      // monotonic clock
    uint8_t flags[4] = {}; // ERR, PWR, M_S, M_C
};

struct LinkResult {
    int connected = 0;
    double cpuSeconds = 0; // during the measured window
    double wallSeconds = 0;
    uint64_t residentBytes = 0;
    int threads = 0;
    int lostLinks = 0;          // over the whole run
    int connectionFailures = 0; // over the whole run
    int64_t windowStartNs = 0, windowEndNs = 0;
    std::vector<NoticeSample> notices;
};

LinkResult RunLinkPhase(const std::vector<uint16_t>& ports, std::chrono::milliseconds warmUp,
                        std::chrono::milliseconds window);

} // namespace linkbench
