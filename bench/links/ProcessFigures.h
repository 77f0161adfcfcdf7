#pragma once
// Figures of the running process: CPU time, resident memory and thread count.
#include <cstdint>

namespace linkbench {

// User plus system CPU time of the whole process, in seconds.
double ProcessCpuSeconds();
// Resident memory in bytes and the number of threads, from /proc/self/status.
uint64_t ResidentBytes();
int ThreadCount();

} // namespace linkbench
