// Metrics benchmark: talvomon-headless with N sites (default 10,000) against keldra-sim, both
// as child processes on loopback, scraped on its Prometheus endpoint as Prometheus scrapes
// (gzip accepted). It prints one scrape's time (median, p99, max), its size as text and on the
// wire, the monitor's CPU per scrape and the extra CPU of a scrape every 15 s, the monitor's
// CPU with and without scrapes at that interval, and the links' round trips (p99 over the
// sites) without scrapes, with a scrape every interval and right after back-to-back scrapes.
// The last line: `metrics p99 <ms> ms bytes <n> cpu <percent> %`.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "MetricsTestSupport.h"
#include "common/AtomicFile.h"
#include "common/ChildProcess.h"
#include "common/StartupUtils.h"
#include "manager/model/ProjectWriter.h"
#include "manager/model/SiteModel.h"
#include "sim/keldra/KeldraSimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Arguments {
    int sites = 10000;
    double seconds = 60;   // the measured window without and with scrapes at the interval
    double interval = 15;  // Prometheus's scrape interval
    int burst = 20;        // back-to-back scrapes for the per-scrape cost
    double warmUp = 120;   // at most this long for every link to come up
};

bool Parse(int argc, char** argv, Arguments& a) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const double value = std::atof(argv[i + 1]);
        if (name == "--sites") a.sites = static_cast<int>(value);
        else if (name == "--seconds") a.seconds = value;
        else if (name == "--interval") a.interval = value;
        else if (name == "--burst") a.burst = static_cast<int>(value);
        else if (name == "--warmup") a.warmUp = value;
        else return false;
    }
    return argc % 2 == 1 && a.sites >= 1 && a.sites <= 20000 && a.seconds > 0 && a.interval > 0 && a.burst > 0;
}

double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> f;
    for (std::string s; fields >> s;)
        f.push_back(s);
    if (f.size() < 13) return 0;
    return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[at];
}

// Values of one metric family in a scrape, for every site.
std::vector<double> Values(const std::string& body, const std::string& name) {
    std::vector<double> out;
    const std::string start = "\n" + name + "{";
    for (size_t at = body.find(start); at != std::string::npos; at = body.find(start, at + 1)) {
        const size_t end = body.find('\n', at + 1);
        const size_t space = body.rfind(' ', end);
        out.push_back(std::atof(body.substr(space + 1, end - space - 1).c_str()));
    }
    return out;
}

std::string Gunzip(const std::string& packed) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
    std::string out;
    char buffer[1 << 16];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof(buffer) - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

struct Scrape {
    int status = 0;
    double seconds = 0;
    size_t sent = 0; // bytes on the wire
    std::string body;
};

// As Prometheus asks: gzip accepted. The time is until the last byte arrived.
Scrape Get(int port) {
    const Clock::time_point start = Clock::now();
    metricstest::HttpReply reply = metricstest::HttpRequest(port, "GET", "/metrics", "", "Accept-Encoding: gzip\r\n");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool packed = reply.headers.find("Content-Encoding: gzip") != std::string::npos;
    return {reply.status, seconds, reply.body.size(), packed ? Gunzip(reply.body) : std::move(reply.body)};
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::fprintf(stderr, "usage: bench_metrics [--sites 10000] [--seconds 60] [--interval 15] [--burst 20] "
                             "[--warmup 120]\n");
        return 2;
    }
    char folder[] = "/tmp/bench-metrics-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = folder;

    talvo::sim::CKeldraSimProcess simulator;
    std::string error;
    if (!simulator.Start(talvo::sim::CKeldraSimProcess::DefaultProgram(),
                         {"--count", std::to_string(args.sites), "--base-port", "0", "--quiet", "--seed", "7",
                          "--activity", "1"},
                         std::chrono::seconds(120), &error)) {
        std::fprintf(stderr, "bench_metrics: %s\n", error.c_str());
        return 1;
    }
    // Ten buildings of ten floors.
    talvo::CSiteModel model;
    const int perGroup = std::max(1, args.sites / 100);
    for (int site = 0, m = -1, g = -1; site < args.sites; ++site) {
        if (site % (perGroup * 10) == 0) m = model.AddModel("Building " + std::to_string(site / (perGroup * 10) + 1));
        if (site % perGroup == 0) g = model.AddGroup(m, "Floor " + std::to_string(site / perGroup % 10 + 1));
        model.AddSite(m, g, "Room " + std::to_string(site + 1),
                      "127.0.0.1:" + std::to_string(simulator.GetPorts()[site]), "", "");
    }
    if (!talvo::WriteFileAtomically(dir + "/campus.xml", talvo::WriteProjectXml(model))) {
        std::fprintf(stderr, "bench_metrics: cannot write the project\n");
        return 1;
    }

    // Every recorded event is a printed line: they go to a file, not through a pipe.
    talvo::CChildProcess monitor;
    const std::string command = "exec \"$0\" \"$@\" >\"" + dir + "/monitor.txt\" 2>&1";
    if (!monitor.Start("/bin/sh",
                       {"-c", command, talvo::GetExeFolder() + "/talvomon-headless", dir + "/campus.xml", "--data",
                        dir + "/data", "--log", dir, "--metrics", "127.0.0.1:0"},
                       &error)) {
        std::fprintf(stderr, "bench_metrics: %s\n", error.c_str());
        return 1;
    }
    int port = 0;
    static const std::regex metricsLine(R"(metrics on http://127\.0\.0\.1:(\d+)/metrics)");
    for (Clock::time_point deadline = Clock::now() + std::chrono::seconds(60); !port && Clock::now() < deadline;) {
        std::ifstream in(dir + "/monitor.txt");
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (std::regex_search(line, match, metricsLine)) port = std::stoi(match[1]);
        }
        if (!port) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!port) {
        std::fprintf(stderr, "bench_metrics: the monitor named no metrics port (see %s/monitor.txt)\n", folder);
        return 1;
    }
    const pid_t pid = monitor.GetPid();

    // Every link up, and every link with a round trip measured.
    int up = 0;
    const Clock::time_point warmUpEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                            std::chrono::duration<double>(args.warmUp));
    while (Clock::now() < warmUpEnd) {
        Scrape s = Get(port);
        std::vector<double> ups = Values(s.body, "talvo_site_up");
        up = static_cast<int>(std::count(ups.begin(), ups.end(), 1.0));
        if (up == args.sites && Values(s.body, "talvo_site_link_rtt_smoothed_seconds").size() == size_t(args.sites)) break;
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    std::printf("sites: %d, connected: %d\n", args.sites, up);
    // Let the warm-up's scrapes and the connection storm settle.
    std::this_thread::sleep_for(std::chrono::seconds(10));

    // Without scrapes.
    const auto window = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(args.seconds));
    double cpu0 = CpuSeconds(pid);
    Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(window);
    const double baseRate = (CpuSeconds(pid) - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
    const Scrape afterQuiet = Get(port);
    const double rttQuiet = Percentile(Values(afterQuiet.body, "talvo_site_link_rtt_seconds"), 0.99);

    // A scrape every interval, as Prometheus scrapes.
    std::vector<double> times;
    size_t bytes = afterQuiet.body.size(), sent = afterQuiet.sent;
    cpu0 = CpuSeconds(pid);
    t0 = Clock::now();
    const auto every = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(args.interval));
    for (Clock::time_point next = t0; Clock::now() - t0 < window; next += every) {
        std::this_thread::sleep_until(next);
        Scrape s = Get(port);
        if (s.status == 200) times.push_back(s.seconds), bytes = s.body.size(), sent = s.sent;
    }
    std::this_thread::sleep_until(t0 + window);
    const double intervalRate = (CpuSeconds(pid) - cpu0) / std::chrono::duration<double>(Clock::now() - t0).count();
    const double rttInterval = Percentile(Values(Get(port).body, "talvo_site_link_rtt_seconds"), 0.99);

    // Back to back, for the cost of one scrape.
    cpu0 = CpuSeconds(pid);
    t0 = Clock::now();
    for (int i = 0; i < args.burst; ++i) {
        Scrape s = Get(port);
        if (s.status == 200) times.push_back(s.seconds);
    }
    const double burstWall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double perScrape = std::max(0.0, (CpuSeconds(pid) - cpu0 - baseRate * burstWall) / args.burst);
    const double rttBusy = Percentile(Values(Get(port).body, "talvo_site_link_rtt_seconds"), 0.99);

    monitor.Stop(std::chrono::seconds(30));
    simulator.Stop();

    const double p99 = Percentile(times, 0.99) * 1000;
    const double extra = 100.0 * perScrape / args.interval;
    std::printf("scrape time: median %.1f ms, p99 %.1f ms, max %.1f ms over %zu scrapes (goal: at most 100 ms)\n",
                Percentile(times, 0.5) * 1000, p99, Percentile(times, 1.0) * 1000, times.size());
    std::printf("scrape size: %zu bytes of text (%.0f a site), %zu bytes gzip-packed on the wire\n", bytes,
                double(bytes) / args.sites, sent);
    std::printf("monitor CPU per scrape: %.1f ms\n", perScrape * 1000);
    std::printf("extra CPU at a scrape every %.0f s: %.2f %% of a core (goal: at most 1 %%)\n", args.interval, extra);
    std::printf("monitor CPU: %.2f %% of a core without scrapes, %.2f %% with a scrape every %.0f s over %.0f s\n",
                100 * baseRate, 100 * intervalRate, args.interval, args.seconds);
    std::printf("link round trip p99 over the sites: %.2f ms without scrapes, %.2f ms with a scrape every %.0f s, "
                "%.2f ms after %d back-to-back scrapes\n",
                rttQuiet * 1000, rttInterval * 1000, args.interval, rttBusy * 1000, args.burst);
    std::printf("metrics p99 %.1f ms bytes %zu cpu %.2f %%\n", p99, sent, extra);
    std::string cleanup = "rm -rf '" + dir + "'";
    if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "bench_metrics: %s was not removed\n", folder);
    return 0;
}
