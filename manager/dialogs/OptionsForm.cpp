/*
 * Translates between the stored ManagerSettings and the OptionsState the options dialog shows. Two
 * tables of member pointers pair each control with its setting, so LoadOptions and ApplyOptions
 * walk the same pairs in opposite directions: a switch added to a table is both shown and stored.
 * LoadOptions turns stored weekday bytes into ticks, stored time text into seconds, and clamps the
 * period and repeat into their spin ranges; ApplyOptions reverses each step, then runs the effects
 * in a fixed order. ApplyOptions does no checking of its own; CheckOptions is the separate refusal
 * test.
 */
#include "manager/dialogs/OptionsForm.h"

#include <algorithm>

#include "manager/model/FieldText.h"
#include "manager/model/SettingsEncodings.h"

namespace talvo::dialogs {

namespace {

// 86400, the modulus that wraps every stored time into one day.
constexpr int kSecondsPerDay = 24 * 3600;

// The check boxes and the switches they show: one table for showing and for storing.
struct SwitchPair {
    bool OptionsState::*box;
    bool ManagerSettings::*setting;
};
// The order of the rows does not matter. logUsed and logPath are not here because ApplyOptions
// compares them to decide on a log restart.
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
    {&OptionsState::notifyErrors, &ManagerSettings::notifyErrors},
    {&OptionsState::notifyEvents, &ManagerSettings::notifyEvents},
    {&OptionsState::soundUsed, &ManagerSettings::soundUsed},
    {&OptionsState::quietUsed, &ManagerSettings::quietUsed},
};

// A weekly window's days and times, shown and stored the same way for the auto-shutdown and
// the quiet hours.
struct WeekWindowPair {
    std::array<bool, 7> OptionsState::*days;
    int OptionsState::*start;
    int OptionsState::*end;
    std::array<uint8_t, 7> ManagerSettings::*storedDays;
    std::string ManagerSettings::*storedTime;
};
// Row one is the auto-shutdown window, row two the quiet hours.
constexpr WeekWindowPair kWeekWindows[] = {
    {&OptionsState::days, &OptionsState::startSeconds, &OptionsState::endSeconds, &ManagerSettings::dayOfWeek,
     &ManagerSettings::shutdownTime},
    {&OptionsState::quietDays, &OptionsState::quietStartSeconds, &OptionsState::quietEndSeconds,
     &ManagerSettings::quietDays, &ManagerSettings::quietTime},
};

} // namespace

int ClampShutdownTerm(int term) { return std::clamp(term, kShutdownTermMin, kShutdownTermMax); }

int ClampSoundRepeat(int minutes) { return std::clamp(minutes, kSoundRepeatMin, kSoundRepeatMax); }

// The double modulo also wraps negative values: -1 gives (-1 + 86400) % 86400 = 86399, i.e.
// 23:59:59, and 90000 gives 3600.
int TimeOfDayShown(int seconds) { return ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay; }

OptionsState LoadOptions(const ManagerSettings& s) {
    OptionsState o;
    for (const SwitchPair& p : kSwitches) o.*p.box = s.*p.setting;
    o.logUsed = s.logUsed;
    o.logPath = s.logPath;
    for (const WeekWindowPair& w : kWeekWindows) {
        // Any nonzero byte counts as ticked, not only 1.
        for (std::size_t d = 0; d < 7; ++d) (o.*w.days)[d] = (s.*w.storedDays)[d] != 0;
        const ShutdownWindow window = ReadShutdownTime(s.*w.storedTime);
        o.*w.start = TimeOfDayShown(window.start);
        // A window without an end shows its start in both fields; the tests show an empty time
        // giving 86399 for both.
        o.*w.end = TimeOfDayShown(window.hasEnd ? window.end : window.start);
    }
    // Out-of-range stored values move onto the spin's nearest end, so the spin never starts
    // outside its range.
    o.term = ClampShutdownTerm(s.shutdownTerm);
    o.soundRepeat = ClampSoundRepeat(s.soundRepeat);
    return o;
}

OptionsEnabled EnabledControls(const OptionsState& state) {
    // Positional initialisation in OptionsEnabled's field order: trayStartup from appStartup,
    // logFolder from logUsed, shutdownDetails from shutdownUsed, soundRepeat from soundUsed,
    // quietDetails from quietUsed.
    return OptionsEnabled{state.appStartup, state.logUsed, state.shutdownUsed, state.soundUsed, state.quietUsed};
}

std::string CheckOptions(const OptionsState& o) {
    // Quiet hours that are off are never refused, whatever their days and times.
    if (!o.quietUsed) return {};
    if (std::none_of(o.quietDays.begin(), o.quietDays.end(), [](bool day) { return day; }))
        return "IDS_MSG_OPTIONS_QUIET_NODAY";
    // Both sides are wrapped first, so 0 and 86400 count as the same time and give an empty
    // window.
    if (TimeOfDayShown(o.quietStartSeconds) == TimeOfDayShown(o.quietEndSeconds)) return "IDS_MSG_OPTIONS_QUIET_EMPTY";
    return {};
}

OptionsOutcome ApplyOptions(const OptionsState& o, ManagerSettings& s, IOptionsEffects& effects) {
    OptionsOutcome outcome;
    // Switches, categories, weekdays, retry period, repeat and time windows take effect in memory.
    for (const SwitchPair& p : kSwitches) s.*p.setting = o.*p.box;
    // Clamped again because a typed value can pass the spin's end: 999 minutes is stored as 240.
    s.shutdownTerm = ClampShutdownTerm(o.term);
    s.soundRepeat = ClampSoundRepeat(o.soundRepeat);
    for (const WeekWindowPair& w : kWeekWindows) {
        for (std::size_t d = 0; d < 7; ++d) (s.*w.storedDays)[d] = (o.*w.days)[d] ? 1 : 0;
        // Both times are wrapped into the day before formatting, so the stored text always holds a
        // time within the day.
        s.*w.storedTime = FormatShutdownTime(TimeOfDayShown(o.*w.start), TimeOfDayShown(o.*w.end));
    }
    // Runs before the log restart and the save, so the new switches are in force before either of
    // them.
    effects.SettingsChanged();

    // The event log starts again when its switch or its folder changed. Folder names
    // differ by case on this system, so the comparison is exact.
    const std::string path = FitToCapacity(o.logPath, kPathCapacity);
    // The cut path is both compared and stored, so a folder longer than the field is compared in
    // the form the settings keep.
    if (o.logUsed != s.logUsed || path != s.logPath) {
        s.logUsed = o.logUsed;
        s.logPath = path;
        effects.RestartEventLog(path);
        outcome.logRestarted = true;
    }
    // Then the logon entry, and last the file.
    effects.SetAutoStart(s.appStartup);
    // A failed save leaves the settings in memory changed; only outcome.saved reports the failure.
    outcome.saved = effects.SaveSettings();
    return outcome;
}

} // namespace talvo::dialogs
