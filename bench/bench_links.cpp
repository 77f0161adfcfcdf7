// Link benchmark: N site links against N simulated controllers (keldra-sim as a child process)
// on loopback. Per N it prints the monitor process's steady CPU use, resident memory, threads,
// the status-change-to-notice latency, the same CPU figure for a single-threaded epoll poller
// doing the same exchange (the floor), and last the worst ratio link CPU / floor CPU.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "links/EpollFloor.h"
#include "links/Latency.h"
#include "links/LinkPhase.h"
#include "sim/keldra/KeldraSimProcess.h"

namespace {
// Defaults give one run of 1000 sites, measured for 60 s after a 10 s warm-up, at one status
// change per site and minute.
struct BenchArguments {
    std::vector<int> sites{1000};
    double seconds = 60; // measured window per phase
    double warmUp = 10;
    double activity = 1; // status changes per site and minute
};

// Reads options as name and value pairs and rejects the whole command line on any unknown name.
// Numbers that atof cannot read become 0, so a bad --seconds fails the final check; --activity is
// not range-checked.
bool ParseArguments(int argc, char** argv, BenchArguments& out) {
    // The loop steps by two and ignores a trailing name that has no value; the parity check at the
    // end then rejects it: a program name plus three words gives argc 4, which is even.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i], value = argv[i + 1];
        if (name == "--sites") {
            // The default list is cleared first, so "--sites 500,2000" yields exactly {500, 2000}.
            // An empty item such as in "500,,2000" reads as 0 and fails the range check.
            out.sites.clear();
            std::istringstream list(value);
            for (std::string item; std::getline(list, item, ',');) {
                int n = std::atoi(item.c_str());
                if (n < 1 || n > 20000) return false;
                out.sites.push_back(n);
            }
        } else if (name == "--seconds") {
            out.seconds = std::atof(value.c_str());
        } else if (name == "--warmup") {
            out.warmUp = std::atof(value.c_str());
        } else if (name == "--activity") {
            out.activity = std::atof(value.c_str());
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !out.sites.empty() && out.seconds > 0 && out.warmUp >= 0;
}

// Fractions of a millisecond are truncated: 2.5 s becomes 2500 ms, and 0.0009 s becomes 0 ms.
std::chrono::milliseconds Ms(double seconds) {
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

// The result is a percentage of one core: 0.6 CPU seconds over 60 wall seconds gives 1.0. A zero
// wall time returns 0 instead of dividing by zero.
double Percent(double cpu, double wall) {
    return wall > 0 ? 100.0 * cpu / wall : 0;
}
} // namespace

int main(int argc, char** argv) {
    BenchArguments args;
    if (!ParseArguments(argc, argv, args)) {
        std::fprintf(stderr, "usage: bench_links [--sites 1000[,2000]] [--seconds 60] [--warmup 10] [--activity 1]\n");
        return 2;
    }
    // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array. The single
    // change-log path is reused by every run.
    char folder[] = "/tmp/bench-links-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string changeLog = std::string(folder) + "/changes.log";
    double worstRatio = 0;
    for (size_t run = 0; run < args.sites.size(); ++run) {
        int n = args.sites[run];
        // Each site count gets its own simulator, which is stopped at the end of the iteration, so
        // the runs do not share controllers.
        talvo::sim::CKeldraSimProcess simulator;
        std::string error;
        std::ostringstream activity;
        activity << args.activity;
        if (!simulator.Start(talvo::sim::CKeldraSimProcess::DefaultProgram(),
                             {"--count", std::to_string(n), "--base-port", "0", "--quiet", "--seed", "7", "--activity",
                              activity.str(), "--change-log", changeLog},
                             std::chrono::seconds(60), &error)) {
            std::fprintf(stderr, "bench_links: %s\n", error.c_str());
            return 1;
        }
        // Both phases use these ports, so the link monitor and the epoll floor exchange with the
        // same controllers.
        std::vector<uint16_t> ports = simulator.GetPorts();

        std::printf("sites %d (%.0f s measured after %.0f s warm-up, %.1f status changes per site and minute)\n", n,
                    args.seconds, args.warmUp, args.activity);
        std::fflush(stdout);
        linkbench::LinkResult link = linkbench::RunLinkPhase(ports, Ms(args.warmUp), Ms(args.seconds));
        // The simulator's change log is paired with the notices recorded in link to get the
        // latencies.
        linkbench::LatencyFigures latency = linkbench::MatchLatencies(changeLog, link);
        double linkCpu = Percent(link.cpuSeconds, link.wallSeconds);
        std::printf("  link   cpu %.2f %% of one core, resident %.1f MB, threads %d, connected %d/%d\n", linkCpu,
                    static_cast<double>(link.residentBytes) / (1024.0 * 1024.0), link.threads, link.connected, n);
        std::printf("  link   latency p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu notices, %zu unmatched)\n",
                    latency.p50Ms, latency.p99Ms, latency.maxMs, latency.matched, latency.unmatched);
        std::printf("  link   lost links %d, connection failures %d\n", link.lostLinks, link.connectionFailures);
        std::fflush(stdout);

        linkbench::FloorResult floor = linkbench::RunEpollFloor(ports, Ms(args.warmUp), Ms(args.seconds));
        double floorCpu = Percent(floor.cpuSeconds, floor.wallSeconds);
        std::printf("  floor  cpu %.2f %% of one core, connected %d/%d, %.0f datagrams/s out, %.0f in\n", floorCpu,
                    floor.connected, n, static_cast<double>(floor.datagramsSent) / floor.wallSeconds,
                    static_cast<double>(floor.datagramsReceived) / floor.wallSeconds);
        // Example: link 3.00 % and floor 1.50 % give a ratio of 2.00. A floor of 0 gives 0, so
        // that run cannot raise the worst ratio.
        double ratio = floorCpu > 0 ? linkCpu / floorCpu : 0;
        std::printf("  ratio at %d sites %.2f\n", n, ratio);
        std::fflush(stdout);
        worstRatio = std::max(worstRatio, ratio);
        simulator.Stop();
        // The log is removed so the next site count's simulator starts it empty, and its changes
        // cannot be matched against this run's.
        unlink(changeLog.c_str());
    }
    // rmdir only removes an empty folder; this works because each run unlinked its log.
    rmdir(folder);
    std::printf("ratio %.2f\n", worstRatio);
    return 0;
}
