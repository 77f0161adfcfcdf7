#include "manager/dialogs/OptionsForm.h"

#include <algorithm>

#include "manager/model/FieldText.h"
#include "manager/model/SettingsEncodings.h"

namespace talvo::dialogs {

namespace {

constexpr int kSecondsPerDay = 24 * 3600;

// The check boxes and the switches they show: one table for showing and for storing.
struct SwitchPair {
    bool OptionsState::*box;
    bool ManagerSettings::*setting;
};
constexpr SwitchPair kSwitches[] = {
    {&OptionsState::appStartup, &ManagerSettings::appStartup},
    {&OptionsState::trayStartup, &ManagerSettings::trayStartup},
    {&OptionsState::errorPopup, &ManagerSettings::errorPopup},
    {&OptionsState::eventPopup, &ManagerSettings::eventPopup},
    {&OptionsState::errorPad, &ManagerSettings::errorPad},
    {&OptionsState::errorProj, &ManagerSettings::errorProj},
    {&OptionsState::errorAmp, &ManagerSettings::errorAmp},
    {&OptionsState::logApp, &ManagerSettings::logAppInfo},
    {&OptionsState::logConn, &ManagerSettings::logConnInfo},
    {&OptionsState::logError, &ManagerSettings::logErrorInfo},
    {&OptionsState::logSystem, &ManagerSettings::logSystemInfo},
    {&OptionsState::logPc, &ManagerSettings::logPcInfo},
    {&OptionsState::logProj, &ManagerSettings::logProjInfo},
    {&OptionsState::logMotor, &ManagerSettings::logMotorInfo},
    {&OptionsState::shutdownUsed, &ManagerSettings::shutdownUsed},
};

} // namespace

int ClampShutdownTerm(int term) { return std::clamp(term, kShutdownTermMin, kShutdownTermMax); }

int TimeOfDayShown(int seconds) { return ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay; }

OptionsState LoadOptions(const ManagerSettings& s) {
    OptionsState o;
    for (const SwitchPair& p : kSwitches) o.*p.box = s.*p.setting;
    o.logUsed = s.logUsed;
    o.logPath = s.logPath;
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
    // Switches, categories, weekdays, retry period and time window take effect in memory.
    for (const SwitchPair& p : kSwitches) s.*p.setting = o.*p.box;
    s.shutdownTerm = ClampShutdownTerm(o.term);
    for (std::size_t d = 0; d < 7; ++d) s.dayOfWeek[d] = o.days[d] ? 1 : 0;
    s.shutdownTime = FormatShutdownTime(TimeOfDayShown(o.startSeconds), TimeOfDayShown(o.endSeconds));
    effects.SettingsChanged();

    // The event log starts again when its switch or its folder changed. Folder names
    // differ by case on this system, so the comparison is exact.
    const std::string path = FitToCapacity(o.logPath, kPathCapacity);
    if (o.logUsed != s.logUsed || path != s.logPath) {
        s.logUsed = o.logUsed;
        s.logPath = path;
        effects.RestartEventLog(path);
        outcome.logRestarted = true;
    }
    // Then the logon entry, and last the file.
    effects.SetAutoStart(s.appStartup);
    outcome.saved = effects.SaveSettings();
    return outcome;
}

} // namespace talvo::dialogs
