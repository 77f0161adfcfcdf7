/*
 * Loads the simulator's change log into per-site lists, then for each notice inside the window
 * finds the latest change at or before the notice. The notice counts as matched only when that
 * change's four flag bytes equal its own, and the gap becomes a latency in milliseconds.
 * Percentiles are read from the sorted latencies by nearest rank.
 */
#include "Latency.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace linkbench {

namespace {
struct Change {
    int64_t atNs;
    uint8_t flags[4];
};
} // namespace

LatencyFigures MatchLatencies(const std::string& changeLogPath, const LinkResult& result) {
    std::map<int, std::vector<Change>> changes; // per site, in time order
    std::ifstream in(changeLogPath);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long long at;
        int site;
        unsigned f[4];
        // Lines that do not parse are skipped. upper_bound below needs each site's list in time
        // order, so the log must list each site's changes in order.
        if (!(fields >> at >> site >> f[0] >> f[1] >> f[2] >> f[3])) continue;
        Change c{at,
                 {static_cast<uint8_t>(f[0]), static_cast<uint8_t>(f[1]), static_cast<uint8_t>(f[2]),
                  static_cast<uint8_t>(f[3])}};
        changes[site].push_back(c);
    }
    LatencyFigures figures;
    std::vector<double> latencies;
    for (const NoticeSample& n : result.notices) {
        if (n.atNs < result.windowStartNs || n.atNs > result.windowEndNs) continue;
        // operator[] creates an empty list for a site with no changes, and its notices count as
        // unmatched.
        const auto& list = changes[n.site];
        auto after =
            std::upper_bound(list.begin(), list.end(), n.atNs, [](int64_t t, const Change& c) { return t < c.atNs; });
        bool found = false;
        if (after != list.begin()) {
            const Change& latest = *(after - 1);
            // Only the latest change is compared: if an older change has the same flags but the
            // latest does not, the notice is unmatched.
            if (std::memcmp(latest.flags, n.flags, 4) == 0) {
                latencies.push_back(static_cast<double>(n.atNs - latest.atNs) / 1e6);
                found = true;
            }
        }
        found ? ++figures.matched : ++figures.unmatched;
    }
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        // Index floor(q·n), clamped to the last element; with 10 latencies p50 is element 5 and
        // p99 is element 9.
        auto at = [&](double q) {
            return latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * latencies.size()))];
        };
        figures.p50Ms = at(0.50);
        figures.p99Ms = at(0.99);
        figures.maxMs = latencies.back();
    }
    return figures;
}

} // namespace linkbench
