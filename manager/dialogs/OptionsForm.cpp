#include "manager/dialogs/OptionsForm.h"

#include <algorithm>

#include "manager/model/FieldText.h"
#include "manager/model/SettingsEncodings.h"

namespace talvo::dialogs {

namespace {
constexpr int kSecondsPerDay = 24 * 3600;
}

int ClampShutdownTerm(int term) { return std::clamp(term, kShutdownTermMin, kShutdownTermMax); }

int TimeOfDayShown(int seconds) { return ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay; }

OptionsState LoadOptions(const ManagerSettings& s) {
    OptionsState o;
    o.appStartup = s.appStartup;
    o.trayStartup = s.trayStartup;
    o.errorPopup = s.errorPopup;
    o.eventPopup = s.eventPopup;
    o.errorPad = s.errorPad;
    o.errorProj = s.errorProj;
    o.errorAmp = s.errorAmp;
    o.logUsed = s.logUsed;
    o.logPath = s.logPath;
    o.logApp = s.logAppInfo;
    o.logConn = s.logConnInfo;
    o.logError = s.logErrorInfo;
    o.logSystem = s.logSystemInfo;
    o.logPc = s.logPcInfo;
    o.logProj = s.logProjInfo;
    o.logMotor = s.logMotorInfo;
    o.shutdownUsed = s.shutdownUsed;
    for (std::size_t d = 0; d < 7; ++d) o.days[d] = s.dayOfWeek[d] != 0;
    const ShutdownWindow window = ReadShutdownTime(s.shutdownTime);
    o.startSeconds = TimeOfDayShown(window.start);
    o.endSeconds = TimeOfDayShown(window.hasEnd ? window.end : window.start);
    o.term = ClampShutdownTerm(s.shutdownTerm);
    return o;
}

OptionsEnabled EnabledControls(const OptionsState& state) {
    return OptionsEnabled{state.appStartup, state.logUsed, state.shutdownUsed};
}

OptionsOutcome ApplyOptions(const OptionsState& o, ManagerSettings& s, IOptionsEffects& effects) {
    OptionsOutcome outcome;
    // 1.-4. Switches, categories, weekdays, retry period and time window, in memory.
    s.appStartup = o.appStartup;
    s.trayStartup = o.trayStartup;
    s.errorPopup = o.errorPopup;
    s.eventPopup = o.eventPopup;
    s.errorPad = o.errorPad;
    s.errorProj = o.errorProj;
    s.errorAmp = o.errorAmp;
    s.logAppInfo = o.logApp;
    s.logConnInfo = o.logConn;
    s.logErrorInfo = o.logError;
    s.logSystemInfo = o.logSystem;
    s.logPcInfo = o.logPc;
    s.logProjInfo = o.logProj;
    s.logMotorInfo = o.logMotor;
    s.shutdownUsed = o.shutdownUsed;
    s.shutdownTerm = ClampShutdownTerm(o.term);
    for (std::size_t d = 0; d < 7; ++d) s.dayOfWeek[d] = o.days[d] ? 1 : 0;
    s.shutdownTime = FormatShutdownTime(TimeOfDayShown(o.startSeconds), TimeOfDayShown(o.endSeconds));
    effects.SettingsChanged();

    // 5. The event log starts again when its switch or its folder changed. Folder names
    // differ by case on this system, so the comparison is exact.
    const std::string path = FitToCapacity(o.logPath, kPathCapacity);
    if (o.logUsed != s.logUsed || path != s.logPath) {
        s.logUsed = o.logUsed;
        s.logPath = path;
        effects.RestartEventLog(path);
        outcome.logRestarted = true;
    }
    // 6. The logon entry; 7. the file.
    effects.SetAutoStart(s.appStartup);
    outcome.saved = effects.SaveSettings();
    return outcome;
}

} // namespace talvo::dialogs
