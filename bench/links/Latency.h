#pragma once
// Status-change-to-notice latency: each notice is matched with the simulator's latest change of
// that site that it shows.
#include <string>
#include <vector>

#include "LinkPhase.h"

namespace linkbench {

struct LatencyFigures {
    size_t matched = 0;
    size_t unmatched = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

// changeLogPath: the simulator's change log ("<ns> <index> <err> <pwr> <ms> <mc>" per line).
// Only notices inside the result's measured window count.
LatencyFigures MatchLatencies(const std::string& changeLogPath, const LinkResult& result);

} // namespace linkbench
