#pragma once
// A local clock that tests set by hand; safe to read from the threads of the code under test.
#include <time.h>

#include <ctime>
#include <mutex>

#include "manager/log/LocalClock.h"

namespace talvo::test {

class CFakeClock : public ILocalClock {
public:
    CFakeClock() = default;
    explicit CFakeClock(LocalTime t) : m_now(t) {}
    LocalTime Now() const override {
        std::lock_guard<std::mutex> lock(m_lock);
        LocalTime now = m_now;
        if (m_step != 0) m_now = Advanced(m_now, m_step);
        return now;
    }
    void Set(LocalTime t) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_now = t;
    }
    // Every read moves the clock on by this many seconds (0: it stands still), so that two
    // reads for one event can never show the same time.
    void AdvanceOnEachRead(int seconds) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_step = seconds;
    }

private:
    static LocalTime Advanced(const LocalTime& t, int seconds) {
        std::tm tm{};
        tm.tm_year = t.year - 1900, tm.tm_mon = t.month - 1, tm.tm_mday = t.day;
        tm.tm_hour = t.hour, tm.tm_min = t.minute, tm.tm_sec = t.second + seconds;
        std::time_t when = ::timegm(&tm);
        ::gmtime_r(&when, &tm);
        LocalTime out;
        out.year = tm.tm_year + 1900, out.month = tm.tm_mon + 1, out.day = tm.tm_mday, out.dayOfWeek = tm.tm_wday;
        out.hour = tm.tm_hour, out.minute = tm.tm_min, out.second = tm.tm_sec;
        return out;
    }

    mutable std::mutex m_lock;
    mutable LocalTime m_now;
    int m_step = 0;
};

} // namespace talvo::test
