#include "manager/link/AutoShutdown.h"

#include "manager/model/SettingsEncodings.h"

namespace talvo::keldra {

bool CAutoShutdown::Tick(const LocalTime& now, const ManagerSettings& settings) {
    if (!settings.shutdownUsed) return false; // the remembered time stays as it was
    bool fire = false;
    if (!(now == m_lastChecked) && now.dayOfWeek >= 0 && now.dayOfWeek < 7 && settings.dayOfWeek[now.dayOfWeek]) {
        ShutdownWindow window = ReadShutdownTime(settings.shutdownTime);
        const int start = window.start < 0 ? kNever : window.start;
        const int end = (!window.hasEnd || window.end < 0) ? start : window.end;
        const int term = settings.shutdownTerm >= 1 ? settings.shutdownTerm : kDefaultTerm;
        const int seconds = now.hour * 3600 + now.minute * 60 + now.second;
        fire = start <= seconds && seconds <= end && (seconds - start) % term == 0;
    }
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
    Stop();
    m_timer = m_dispatcher.startTimer(kInterval, true, [this] {
        if (m_schedule.Tick(m_clock.Now(), m_settings) && m_shutDownAll) m_shutDownAll();
    });
}

void CShutdownTimer::Stop() {
    if (m_timer == 0) return;
    m_dispatcher.stopTimer(m_timer);
    m_timer = 0;
}

} // namespace talvo::keldra
