#pragma once
// The process's own figures under the names Prometheus's client libraries use, so dashboards
// and rules written for any exporter work: CPU seconds, resident memory and start time.
#include "manager/metrics/Exposition.h"

namespace talvo::metrics {

struct ProcessStats {
    bool valid = false;
    double cpuSeconds = 0;         // user and system
    double residentBytes = 0;
    double startTimeSeconds = 0;   // since the Unix epoch
};

// Read from /proc/self/stat and /proc/stat; valid is false when they cannot be read.
ProcessStats ReadProcessStats();
// Parses the text of /proc/self/stat (the command name may hold spaces and parentheses) with
// the clock ticks per second, the page size and the boot time from /proc/stat.
ProcessStats ParseProcessStat(const std::string& stat, long ticksPerSecond, long pageSize, double bootTimeSeconds);

// process_cpu_seconds_total, process_resident_memory_bytes, process_start_time_seconds.
void WriteProcessMetrics(CExpositionWriter& writer);

} // namespace talvo::metrics
