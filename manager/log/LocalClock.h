#pragma once
// Local date and time as the log and the schedule read them, from a clock that tests replace.
#include <string>

namespace talvo {

struct LocalTime {
    int year = 0;      // four digits
    int month = 0;     // 1..12
    int day = 0;       // 1..31
    int dayOfWeek = 0; // Sunday = 0 .. Saturday = 6
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool SameDate(const LocalTime& other) const {
        return year == other.year && month == other.month && day == other.day;
    }
    bool operator==(const LocalTime&) const = default;
};

class ILocalClock {
public:
    virtual ~ILocalClock() = default;
    virtual LocalTime Now() const = 0;
};

// The machine's local time.
class CSystemClock : public ILocalClock {
public:
    LocalTime Now() const override;
    static const CSystemClock& Instance();
};

// "2024/03/05 09:07:02"
std::string FormatLogTime(const LocalTime& t);
// "20240305"
std::string FormatDateStamp(const LocalTime& t);

} // namespace talvo
