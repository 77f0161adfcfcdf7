#pragma once
// What the options dialog decides, without a toolkit: the values its controls show (read from
// the settings), which controls are enabled, what OK refuses, and what OK does, in this order:
// the switches, categories, weekdays, retry period, time windows and the alerts' notifications,
// sound and quiet hours go into the settings in memory; when the
// event log's switch or folder changed, both are stored and the event log starts again in
// the folder; the logon entry follows APP_STARTUP; the settings file is written.
// Cancel does nothing at all.
#include <array>
#include <string>

#include "manager/model/ManagerSettings.h"

namespace talvo::dialogs {

// The spin range of the retry period in seconds.
constexpr int kShutdownTermMin = 30;
constexpr int kShutdownTermMax = 3600;
// The spin range of the alarm chime's repeat in minutes (0: sounded once).
constexpr int kSoundRepeatMin = 0;
constexpr int kSoundRepeatMax = 240;
// The longest log folder the settings keep.
constexpr std::size_t kMaxLogPathLength = kPathCapacity - 1;

// The state of the dialog's controls.
struct OptionsState {
    bool appStartup = false, trayStartup = false, errorPopup = false, eventPopup = false;
    bool errorPad = false, errorProj = false, errorAmp = false;
    bool logUsed = false;
    std::string logPath;
    bool logApp = false, logConn = false, logError = false, logSystem = false, logPc = false, logProj = false,
         logMotor = false;
    bool shutdownUsed = false;
    std::array<bool, 7> days{}; // Sunday first
    // Times of day in seconds after midnight (0 to 86399) the two time fields show.
    int startSeconds = 0, endSeconds = 0;
    int term = kShutdownTermMin;
    // Alerts: desktop notifications, the alarm chime and its repeat, the weekly quiet hours.
    bool notifyErrors = false, notifyEvents = false, soundUsed = false;
    int soundRepeat = kSoundRepeatMin;
    bool quietUsed = false;
    std::array<bool, 7> quietDays{}; // Sunday first
    int quietStartSeconds = 0, quietEndSeconds = 0;
};

// Which controls may be used: the tray start-up box only with the logon start; the log
// folder's label, field and browse button only with the event log on (the categories stay
// enabled); the days, times and retry period only with the auto-shutdown on; the chime's
// repeat only with the chime on; the quiet hours' days and times only with them on.
struct OptionsEnabled {
    bool trayStartup = false;
    bool logFolder = false;
    bool shutdownDetails = false;
    bool soundRepeat = false;
    bool quietDetails = false;
};

OptionsState LoadOptions(const ManagerSettings& settings);
OptionsEnabled EnabledControls(const OptionsState& state);
// The spin's position for a stored period: inside kShutdownTermMin..kShutdownTermMax.
int ClampShutdownTerm(int term);
// The spin's position for a stored repeat: inside kSoundRepeatMin..kSoundRepeatMax.
int ClampSoundRepeat(int minutes);
// The time of day a field shows for stored seconds: -1 (an unreadable time) shows 23:59:59,
// and larger values wrap around the day.
int TimeOfDayShown(int seconds);

// What OK sets in motion besides the settings in memory.
class IOptionsEffects {
public:
    virtual ~IOptionsEffects() = default;
    // The error masks and the other switches take their new values from now on.
    virtual void SettingsChanged() = 0;
    // The event log closes its day file and opens one in the folder.
    virtual void RestartEventLog(const std::string& folder) = 0;
    // The logon entry is written (on) or removed (off).
    virtual void SetAutoStart(bool on) = 0;
    // Writes the settings file; false when it could not be written.
    virtual bool SaveSettings() = 0;
};

struct OptionsOutcome {
    bool logRestarted = false;
    bool saved = false;
};

// Why OK may not store the state: the language key of the message that says so, "" when it
// may. Quiet hours that are on need a day and an end other than their start: else they would
// never begin while the dialog says they are kept.
std::string CheckOptions(const OptionsState& state);

// OK: stores the dialog's state into settings and runs the effects in their order.
OptionsOutcome ApplyOptions(const OptionsState& state, ManagerSettings& settings, IOptionsEffects& effects);

} // namespace talvo::dialogs
