/*
 * Reads the process's CPU time, resident memory and start time from Linux procfs and writes them
 * under the standard process_* family names. ReadProcessStats gathers the raw /proc text, the
 * clock tick rate, the page size and the boot time. ParseProcessStat does all the arithmetic on
 * that text, which lets tests feed it fixed input. WriteProcessMetrics writes none of the three
 * families when the parse failed.
 */
#include "manager/metrics/ProcessStats.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace talvo::metrics {

ProcessStats ParseProcessStat(const std::string& stat, long ticksPerSecond, long pageSize, double bootTimeSeconds) {
    ProcessStats out;
    // Fields after the command name, which ends at the last ')'.
    const size_t close = stat.rfind(')');
    // A tick rate of 0 or less would be a divisor of nothing usable, so the result stays invalid.
    if (close == std::string::npos || ticksPerSecond <= 0) return out;
    std::istringstream in(stat.substr(close + 1));
    std::vector<std::string> fields; // fields[0] is field 3 (state)
    for (std::string field; in >> field;)
        fields.push_back(field);
    // utime 14, stime 15, starttime 22, rss 24 (1-based, as proc(5) numbers them).
    if (fields.size() < 22) return out;
    try {
        // Field n (1-based) sits at fields[n - 3], since fields[0] is field 3; utime, field 14, is
        // fields[11].
        const double utime = std::stod(fields[14 - 3]);
        const double stime = std::stod(fields[15 - 3]);
        const double start = std::stod(fields[22 - 3]);
        const double rss = std::stod(fields[24 - 3]);
        // In the tests, utime 250 plus stime 150 at 100 ticks per second gives 4.0 seconds.
        out.cpuSeconds = (utime + stime) / static_cast<double>(ticksPerSecond);
        // starttime counts ticks after boot: 1000 ticks at 100 per second added to a boot time of
        // 1700000000 gives 1700000010.
        out.startTimeSeconds = bootTimeSeconds + start / static_cast<double>(ticksPerSecond);
        // rss is counted in pages: 300 pages of 4096 bytes give 1228800 bytes.
        out.residentBytes = rss * static_cast<double>(pageSize);
        out.valid = true;
    } catch (const std::exception&) {
        out.valid = false;
    }
    return out;
}

ProcessStats ReadProcessStats() {
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // boot stays 0 when /proc/stat has no btime line, and the start time then counts from the
    // epoch itself.
    double boot = 0;
    std::ifstream system("/proc/stat");
    for (std::string line; std::getline(system, line);) {
        if (line.compare(0, 6, "btime ") == 0) {
            boot = std::strtod(line.c_str() + 6, nullptr);
            break;
        }
    }
    // An unreadable /proc/self/stat leaves stat empty; without a ')' the parse returns invalid.
    return ParseProcessStat(stat, sysconf(_SC_CLK_TCK), sysconf(_SC_PAGESIZE), boot);
}

void WriteProcessMetrics(CExpositionWriter& w) {
    const ProcessStats p = ReadProcessStats();
    // All or none: a failed read writes no process family.
    if (!p.valid) return;
    w.Family("process_cpu_seconds_total", "Total user and system CPU time spent in seconds.", MetricType::Counter);
    w.Sample("process_cpu_seconds_total", "", p.cpuSeconds);
    w.Family("process_resident_memory_bytes", "Resident memory size in bytes.", MetricType::Gauge);
    w.Sample("process_resident_memory_bytes", "", p.residentBytes);
    w.Family("process_start_time_seconds", "Start time of the process since unix epoch in seconds.",
             MetricType::Gauge);
    w.Sample("process_start_time_seconds", "", p.startTimeSeconds);
}

} // namespace talvo::metrics
