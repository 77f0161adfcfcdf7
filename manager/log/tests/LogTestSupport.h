#pragma once
// Helpers shared by the event-log tests: a clock the test sets, a collector of reported errors,
// reading a day file back and waiting for a condition with a bound.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/tests/TempFolder.h"
#include "manager/log/LocalClock.h"
#include "manager/log/LogErrorSink.h"
#include "manager/log/XlsLogReader.h"
#include "manager/log/tests/FakeClock.h"

namespace talvo::test {

inline LocalTime At(int year, int month, int day, int hour, int minute, int second, int dayOfWeek = 0) {
    LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.dayOfWeek = dayOfWeek;
    return t;
}

class CErrorCollector : public ILogErrorSink {
public:
    void OnLogError(const std::string& message) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back(message);
    }
    std::vector<std::string> Messages() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_messages;
};

// The rows of a day file, or false when it is missing or not a log workbook.
inline bool ReadDayFile(const std::string& path, std::vector<LogRow>& rows) {
    return ReadLogWorkbook(TempFolder::read(path), rows);
}

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline LogRow Row(const std::string& time, const std::string& site, const std::string& text) {
    return LogRow{time, "TALVO", "Tab", "Group", site, "192.168.0.10", "Connection", text};
}

} // namespace talvo::test
