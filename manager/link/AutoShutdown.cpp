/*
 * Decides when the automatic shutdown fires. The shutdown time setting becomes a start and an end
 * second of the day, and the used flag and the day-of-week flags decide whether today counts.
 * CAutoShutdown::Tick fires at the start and every term seconds after it, up to the end.
 * CShutdownTimer calls Tick on a repeating dispatcher timer and runs shutDownAll when it fires.
 * Tick remembers the last time it saw, so the same time read twice fires only once.
 */
#include "manager/link/AutoShutdown.h"

#include "manager/model/SettingsEncodings.h"

namespace talvo::keldra {

namespace {

// Today's window in seconds after midnight: an unreadable start never comes, a missing or
// unreadable end is the start.
struct DayWindow {
    int start, end;
};
DayWindow WindowOf(const ManagerSettings& settings) {
    ShutdownWindow window = ReadShutdownTime(settings.shutdownTime);
    // An unreadable start becomes kNever, which no second of the day reaches.
    const int start = window.start < 0 ? CAutoShutdown::kNever : window.start;
    const int end = (!window.hasEnd || window.end < 0) ? start : window.end;
    return {start, end};
}

bool RunsOn(const LocalTime& now, const ManagerSettings& settings) {
    return settings.shutdownUsed && now.dayOfWeek >= 0 && now.dayOfWeek < 7 && settings.dayOfWeek[now.dayOfWeek];
}

int SecondsOfDay(const LocalTime& now) {
    return now.hour * 3600 + now.minute * 60 + now.second;
}

} // namespace

bool ShutdownWindowPassed(const LocalTime& now, const ManagerSettings& settings) {
    if (!RunsOn(now, settings)) return false;
    const DayWindow window = WindowOf(settings);
    // Passed means strictly after the end. With start and end both 64800, 64801 has passed but
    // 64800 itself has not.
    return window.start != CAutoShutdown::kNever && SecondsOfDay(now) > window.end;
}

bool CAutoShutdown::Tick(const LocalTime& now, const ManagerSettings& settings) {
    if (!settings.shutdownUsed) return false; // the remembered time stays as it was
    bool fire = false;
    // The same LocalTime seen again, as when the timer runs more often than the clock advances,
    // never fires twice.
    if (!(now == m_lastChecked) && RunsOn(now, settings)) {
        const DayWindow window = WindowOf(settings);
        // A term below 1 uses the default, so the modulo below never divides by zero.
        const int term = settings.shutdownTerm >= 1 ? settings.shutdownTerm : kDefaultTerm;
        const int seconds = SecondsOfDay(now);
        // With start 64800, end 65400 and term 300, it fires at 64800, 65100 and 65400. Without an
        // end, only second 64800 fires.
        fire = window.start <= seconds && seconds <= window.end && (seconds - window.start) % term == 0;
    }
    // Updated even on days that do not run, so a repeat check of the same time is skipped every
    // time.
    m_lastChecked = now;
    return fire;
}

CShutdownTimer::CShutdownTimer(IDispatcher& dispatcher, const ManagerSettings& settings,
                               std::function<void()> shutDownAll, const ILocalClock& clock)
    : m_dispatcher(dispatcher), m_settings(settings), m_shutDownAll(std::move(shutDownAll)), m_clock(clock) {}

CShutdownTimer::~CShutdownTimer() {
    Stop();
}

void CShutdownTimer::Start() {
    // Stopping first means a second Start replaces the timer instead of adding another.
    Stop();
    m_timer = m_dispatcher.startTimer(kInterval, true, [this] {
        if (m_schedule.Tick(m_clock.Now(), m_settings) && m_shutDownAll) m_shutDownAll();
    });
}

void CShutdownTimer::Stop() {
    // A zero id means no timer is running, so Stop may be called any number of times, including
    // from the destructor.
    if (m_timer == 0) return;
    m_dispatcher.stopTimer(m_timer);
    m_timer = 0;
}

} // namespace talvo::keldra
