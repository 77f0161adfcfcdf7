/*
 * Decides whether a local time lies in the weekly quiet window. It is never quiet when the feature
 * is off, when the day index is outside 0..6, or when the window lacks a readable start and end.
 */
#include "manager/alerts/QuietHours.h"

#include "manager/model/SettingsEncodings.h"

namespace talvo::alerts {

bool IsQuietTime(const ManagerSettings& settings, const LocalTime& now) {
    if (!settings.quietUsed || now.dayOfWeek < 0 || now.dayOfWeek > 6) return false;
    const ShutdownWindow window = ReadShutdownTime(settings.quietTime);
    if (window.start < 0 || !window.hasEnd || window.end < 0) return false; // no readable window
    const int seconds = now.hour * 3600 + now.minute * 60 + now.second;
    const bool today = settings.quietDays[now.dayOfWeek] != 0;
    if (window.start <= window.end) return today && window.start <= seconds && seconds < window.end;
    // (d+6)%7 is the previous day, and 0 wraps to 6. With 22:00–07:00, day 6 at 06:59 is quiet
    // because day 5 is ticked.
    const bool yesterday = settings.quietDays[(now.dayOfWeek + 6) % 7] != 0;
    return (today && seconds >= window.start) || (yesterday && seconds < window.end);
}

} // namespace talvo::alerts
