/*
 * Reads the local wall-clock time into a LocalTime and formats it as a log timestamp or as a
 * compact date stamp for day files.
 */
#include "manager/log/LocalClock.h"

#include <cstdio>
#include <ctime>

namespace talvo {

LocalTime CSystemClock::Now() const {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The POSIX re-entrant form, which fills the caller's tm instead of shared static storage.
    localtime_r(&now, &tm);
    LocalTime t;
    // tm counts years from 1900 and months from 0.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.dayOfWeek = tm.tm_wday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    return t;
}

const CSystemClock& CSystemClock::Instance() {
    static const CSystemClock clock;
    return clock;
}

std::string FormatLogTime(const LocalTime& t) {
    char text[64];
    // %.2d pads with zeros to at least two digits, so month 3 becomes 03.
    std::snprintf(text, sizeof(text), "%.4d/%.2d/%.2d %.2d:%.2d:%.2d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string FormatDateStamp(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.4d%.2d%.2d", t.year, t.month, t.day);
    return text;
}

} // namespace talvo
