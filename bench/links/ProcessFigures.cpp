/*
 * Reads process figures: CPU time from getrusage and memory and thread count from
 * /proc/self/status, whose lines look like "VmRSS:   5120 kB". ResidentBytes scales the kB figure
 * by 1024, so 5120 gives 5,242,880 bytes. A missing file or key gives 0.
 */
#include "ProcessFigures.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace linkbench {

namespace {
// The number after "<key>:" in /proc/self/status, or 0.
uint64_t StatusField(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // Matching key plus ":" keeps a key from matching a longer field name that starts with it;
        // stoull skips the blanks after the colon and stops at " kB".
        if (line.compare(0, key.size() + 1, key + ":") == 0) return std::stoull(line.substr(key.size() + 1));
    }
    return 0;
}
} // namespace

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

uint64_t ResidentBytes() {
    return StatusField("VmRSS") * 1024;
}

int ThreadCount() {
    return static_cast<int>(StatusField("Threads"));
}

} // namespace linkbench
