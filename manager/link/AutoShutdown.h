#pragma once
// The weekly auto-shutdown: on the enabled weekdays, system power off goes to every site at the
// start of the time window and again every TERM seconds until its end, inclusive. The check runs
// on the main frame's 200 ms schedule timer and looks at each second once; a second that passes
// while the user-interface thread is busy is not caught up.
#include <chrono>
#include <functional>

#include "common/Dispatcher.h"
#include "manager/log/LocalClock.h"
#include "manager/model/ManagerSettings.h"

namespace talvo::keldra {

class CAutoShutdown {
public:
    // A TERM below one second (the settings file may hold anything) repeats at the default 60 s.
    static constexpr int kDefaultTerm = 60;
    static constexpr int kNever = 86400;

    // One schedule tick at the local time: true when every site is to be switched off now.
    bool Tick(const LocalTime& now, const ManagerSettings& settings);

private:
    LocalTime m_lastChecked; // starts all zero
};

// True from the last moment of today's window until midnight, on a day the schedule runs: a
// room still on then was not switched off.
bool ShutdownWindowPassed(const LocalTime& now, const ManagerSettings& settings);

// The schedule timer (id 10001): a 200 ms periodic timer on the dispatcher that runs the check
// with the clock's time and calls shutDownAll when it fires. Started when a project opens,
// stopped when it closes.
class CShutdownTimer {
public:
    static constexpr std::chrono::milliseconds kInterval{200};

    CShutdownTimer(IDispatcher& dispatcher, const ManagerSettings& settings, std::function<void()> shutDownAll,
                   const ILocalClock& clock = CSystemClock::Instance());
    ~CShutdownTimer();
    CShutdownTimer(const CShutdownTimer&) = delete;
    CShutdownTimer& operator=(const CShutdownTimer&) = delete;

    void Start(); // starts or restarts it
    void Stop();
    bool IsRunning() const { return m_timer != 0; }

private:
    IDispatcher& m_dispatcher;
    const ManagerSettings& m_settings;
    std::function<void()> m_shutDownAll;
    const ILocalClock& m_clock;
    CAutoShutdown m_schedule;
    TimerId m_timer = 0;
};

} // namespace talvo::keldra
