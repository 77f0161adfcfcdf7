// Logs 100,000 events into one day file and prints the sustained rate, then the latency of
// single Writes while the day file holds 100,000 rows and keeps being saved in the background.
// Goals: at least 1,000 events/s, Write p99 under 10 ms at 100,000 rows.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "manager/log/CompoundFile.h"
#include "manager/log/Log.h"
#include "manager/log/XlsLogBook.h"
#include "manager/log/XlsLogReader.h"

using Clock = std::chrono::steady_clock;
using namespace talvo;

namespace {

constexpr long kRows = 100000;

// A fixed day whose seconds advance once per ten events, so the workbook's texts vary as a
// busy day's would.
class CBenchClock : public ILocalClock {
public:
    LocalTime Now() const override {
        long s = m_events.load() / 10;
        LocalTime t;
        t.year = 2024;
        t.month = 3;
        t.day = 5;
        t.dayOfWeek = 2;
        t.hour = static_cast<int>(s / 3600 % 24);
        t.minute = static_cast<int>(s / 60 % 60);
        t.second = static_cast<int>(s % 60);
        return t;
    }
    void Tick() { ++m_events; }

private:
    std::atomic<long> m_events{0};
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void WriteOne(CLog& log, CBenchClock& clock, long i) {
    clock.Tick();
    log.Write("본관 3층", "강의실 그룹 " + std::to_string(i % 12), "Room " + std::to_string(i % 300),
              "10.20." + std::to_string(i % 250) + ".7", "IDS_LOG_SORT_SYSTEMINFO",
              i % 2 ? "시스템 전원 켜짐" : "시스템 전원 꺼짐");
}

std::size_t RowsOnDisk(const std::string& path) {
    std::vector<LogRow> rows;
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[1 << 16];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return ReadLogWorkbook(bytes, rows) ? rows.size() : 0;
}

} // namespace

int main() {
    char pattern[] = "/tmp/talvo-bench-log-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return 1;
    std::string folder = made;

    CBenchClock clock;
    CLog log(clock);
    log.Start(folder);
    const std::string path = log.DayFilePath();

    // 1. Sustained rate into one day file growing to 100,000 rows.
    auto start = Clock::now();
    for (long i = 0; i < kRows; ++i)
        WriteOne(log, clock, i);
    double seconds = Ms(Clock::now() - start) / 1000;
    std::printf("log: %ld events into one day file in %.2f s: %.0f events/s (goal >= 1000/s)\n", kRows, seconds,
                kRows / seconds);

    // The saving thread catches up: all rows reach the workbook on disk.
    auto written = Clock::now();
    while (RowsOnDisk(path) < static_cast<std::size_t>(kRows) && Ms(Clock::now() - written) < 120000)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("log: all %ld rows on disk %.2f s after the last Write\n", kRows, Ms(Clock::now() - written) / 1000);

    // 2. Latency of one Write at 100,000 rows, 1000 events/s for 5 s while saves run beside.
    std::vector<double> latencies;
    auto next = Clock::now();
    for (long i = kRows; i < kRows + 5000; ++i) {
        auto before = Clock::now();
        WriteOne(log, clock, i);
        latencies.push_back(Ms(Clock::now() - before));
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("log: Write at %ld rows: p50 %.3f ms  p99 %.3f ms  max %.3f ms (goal p99 < 10 ms)\n", kRows,
                latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100], latencies.back());

    // 3. What one background save of the whole day file costs.
    CXlsLogBook book;
    for (long i = 0; i < kRows; ++i)
        book.AddRow({"2024/03/05 09:00:00", "TALVO", "본관 3층", "강의실 그룹 " + std::to_string(i % 12),
                     "Room " + std::to_string(i % 300), "10.20.1.7", "IDS_LOG_SORT_SYSTEMINFO", "시스템 전원 켜짐"});
    start = Clock::now();
    std::string file = BuildCompoundFile(u"Workbook", book.BuildStream());
    std::printf("log: building the workbook of %ld rows: %.1f ms, %.1f MB\n", kRows, Ms(Clock::now() - start),
                file.size() / 1048576.0);

    log.Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
