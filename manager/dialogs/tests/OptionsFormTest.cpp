// The options dialog's decisions: what its controls show, the enable rules, and what OK
// stores and sets in motion, in order.
#include <gtest/gtest.h>

#include <vector>

#include "manager/dialogs/OptionsForm.h"

using namespace talvo;
using namespace talvo::dialogs;

namespace {

// Records the effects of OK in the order they happen.
struct RecordedEffects : IOptionsEffects {
    // Each effect appends one entry, so the test can compare the exact order of the calls.
    std::vector<std::string> calls;
    // Must be set before ApplyOptions runs: SaveSettings reads the settings through it.
    const ManagerSettings* settings = nullptr;
    void SettingsChanged() override { calls.push_back("changed"); }
    void RestartEventLog(const std::string& folder) override { calls.push_back("log " + folder); }
    void SetAutoStart(bool on) override { calls.push_back(on ? "autostart on" : "autostart off"); }
    bool SaveSettings() override {
        // Records the stored shutdown time, so the test shows that the settings were already
        // written in memory when the save ran.
        calls.push_back("save " + settings->shutdownTime);
        return true;
    }
};

} // namespace

// Values below 30 and negative values show 30, values above 3600 show 3600, and values inside the
// range stay as they are.
TEST(OptionsForm, TheRetryPeriodShowsInsideItsRange) {
    struct Row {
        int stored, shown;
    } rows[] = {{10, 30}, {30, 30}, {31, 31}, {3599, 3599}, {3600, 3600}, {99999, 3600}, {-5, 30}};
    for (const Row& row : rows) {
        ManagerSettings s;
        s.shutdownTerm = row.stored;
        EXPECT_EQ(LoadOptions(s).term, row.shown) << "TERM " << row.stored;
    }
}

// Checks the parsing of the stored window through LoadOptions. An empty or unreadable part shows
// 23:59:59, a missing end repeats the start, and 25:00:00 wraps to 01:00:00.
TEST(OptionsForm, TheTimeFieldsShowTheStoredWindow) {
    struct Row {
        const char* what;
        const char* stored;
        int start, end;
    } rows[] = {
        {"a whole window", "18:30:00 ~ 22:00:05", 18 * 3600 + 30 * 60, 22 * 3600 + 5},
        {"an empty time shows 23:59:59 twice", "", 86399, 86399},
        {"no end takes the start", "07:00:00", 7 * 3600, 7 * 3600},
        {"an unreadable end shows 23:59:59", "07:00:00 ~ later", 7 * 3600, 86399},
        {"hours past the day wrap around", "25:00:00 ~ 01:00:00", 3600, 3600},
    };
    for (const Row& row : rows) {
        ManagerSettings s;
        s.shutdownTime = row.stored;
        const OptionsState o = LoadOptions(s);
        EXPECT_EQ(o.startSeconds, row.start) << row.what;
        EXPECT_EQ(o.endSeconds, row.end) << row.what;
    }
}

// Each dependent control stays disabled until its own switch is on. Turning the log on does not
// enable the shutdown details.
TEST(OptionsForm, DependentControlsFollowTheirSwitches) {
    OptionsState o;
    EXPECT_FALSE(EnabledControls(o).trayStartup);
    EXPECT_FALSE(EnabledControls(o).logFolder);
    EXPECT_FALSE(EnabledControls(o).shutdownDetails);
    o.appStartup = true;
    EXPECT_TRUE(EnabledControls(o).trayStartup);
    o.logUsed = true;
    EXPECT_TRUE(EnabledControls(o).logFolder);
    EXPECT_FALSE(EnabledControls(o).shutdownDetails);
    o.shutdownUsed = true;
    EXPECT_TRUE(EnabledControls(o).shutdownDetails);
}

TEST(OptionsForm, OkStoresEverythingThenRestartsTheLogSetsTheEntryAndSavesInThatOrder) {
    ManagerSettings s;
    s.logPath = "/srv/log";
    // Below the spin's minimum, so the loaded term is 30.
    s.shutdownTerm = 10;
    OptionsState o = LoadOptions(s);
    o.appStartup = false;
    // Stored although appStartup is off, because ApplyOptions copies every switch whatever the
    // enable rules say.
    o.trayStartup = true; // kept as shown though its box is disabled
    o.errorProj = true;
    o.logUsed = true;
    o.logPath = "/srv/log2";
    o.logMotor = false;
    o.shutdownUsed = true;
    // Sunday first, so Sunday and Friday are ticked.
    o.days = {true, false, false, false, false, true, false};
    o.startSeconds = 18 * 3600;
    o.endSeconds = 23 * 3600 + 59 * 60 + 59;
    RecordedEffects effects;
    effects.settings = &s;
    const OptionsOutcome outcome = ApplyOptions(o, s, effects);
    EXPECT_TRUE(outcome.logRestarted);
    EXPECT_TRUE(outcome.saved);
    // Settings changed first, then the log restart (folder changed), then the logon entry (off),
    // then the save with the new window already in memory.
    const std::vector<std::string> expected = {"changed", "log /srv/log2", "autostart off",
                                               "save 18:00:00 ~ 23:59:59"};
    EXPECT_EQ(effects.calls, expected);
    EXPECT_TRUE(s.trayStartup);
    EXPECT_TRUE(s.errorProj);
    EXPECT_TRUE(s.logUsed);
    EXPECT_EQ(s.logPath, "/srv/log2");
    EXPECT_FALSE(s.logMotorInfo);
    EXPECT_TRUE(s.shutdownUsed);
    // The stored 10 came back as the spin's 30, and OK writes that 30.
    EXPECT_EQ(s.shutdownTerm, 30) << "TERM 10 is written as the 30 the spin showed";
    const std::array<uint8_t, 7> days{1, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(s.dayOfWeek, days);
}

// Every row starts from the log off in "/srv/Log"; only a changed switch or folder makes restarts
// true.
TEST(OptionsForm, TheLogRestartsOnlyWhenItsSwitchOrFolderChanged) {
    struct Row {
        const char* what;
        bool used;
        const char* path;
        bool restarts;
    } rows[] = {
        {"nothing of the log changed", false, "/srv/Log", false},
        {"the switch turned on", true, "/srv/Log", true},
        {"another folder", false, "/srv/other", true},
        {"a folder differing only in case is another folder here", false, "/srv/log", true},
    };
    for (const Row& row : rows) {
        ManagerSettings s;
        s.logUsed = false;
        s.logPath = "/srv/Log";
        OptionsState o = LoadOptions(s);
        // Flipping a category shows that a category change alone never restarts the log.
        o.logApp = !o.logApp; // a category alone never restarts the log
        o.logUsed = row.used;
        o.logPath = row.path;
        RecordedEffects effects;
        effects.settings = &s;
        EXPECT_EQ(ApplyOptions(o, s, effects).logRestarted, row.restarts) << row.what;
        // In rows without a restart the path equals the stored one, so the stored path matches the
        // row in every case.
        EXPECT_EQ(s.logPath, row.path) << row.what;
    }
}

TEST(OptionsForm, TheAlertsShowTheirSettingsAndTheNightAsQuietHoursOfAFileWithoutThem) {
    // Checks the defaults a fresh ManagerSettings holds: error notifications and chime on, repeat
    // 5 minutes, quiet hours off with no day ticked, 22:00 to 07:00.
    ManagerSettings s; // as read from a file without an [ALERTS] section
    OptionsState o = LoadOptions(s);
    EXPECT_TRUE(o.notifyErrors);
    EXPECT_FALSE(o.notifyEvents);
    EXPECT_TRUE(o.soundUsed);
    EXPECT_EQ(o.soundRepeat, 5);
    EXPECT_FALSE(o.quietUsed);
    EXPECT_EQ(o.quietDays, (std::array<bool, 7>{}));
    EXPECT_EQ(o.quietStartSeconds, 22 * 3600);
    EXPECT_EQ(o.quietEndSeconds, 7 * 3600);

    struct Row {
        int stored, shown;
    } repeats[] = {{0, 0}, {1, 1}, {240, 240}, {241, 240}, {-3, 0}};
    // 241 is shown as 240 and -3 as 0; values inside 0..240 stay.
    for (const Row& row : repeats) {
        s.soundRepeat = row.stored;
        EXPECT_EQ(LoadOptions(s).soundRepeat, row.shown) << "SOUND_REPEAT " << row.stored;
    }
    // Sunday first, so Friday and Saturday.
    s.quietDays = {0, 0, 0, 0, 0, 1, 1};
    s.quietTime = "12:00:00 ~ 13:30:00";
    o = LoadOptions(s);
    EXPECT_EQ(o.quietDays, (std::array<bool, 7>{false, false, false, false, false, true, true}));
    EXPECT_EQ(o.quietStartSeconds, 12 * 3600);
    EXPECT_EQ(o.quietEndSeconds, 13 * 3600 + 1800);
}

// The repeat follows only the chime switch, and the quiet details follow only the quiet switch.
TEST(OptionsForm, TheChimesRepeatAndTheQuietHoursFollowTheirSwitches) {
    OptionsState o;
    EXPECT_FALSE(EnabledControls(o).soundRepeat);
    EXPECT_FALSE(EnabledControls(o).quietDetails);
    o.soundUsed = true;
    EXPECT_TRUE(EnabledControls(o).soundRepeat);
    EXPECT_FALSE(EnabledControls(o).quietDetails);
    o.quietUsed = true;
    EXPECT_TRUE(EnabledControls(o).quietDetails);
}

TEST(OptionsForm, QuietHoursThatCouldNeverBeginAreRefused) {
    struct Row {
        const char* what;
        bool used;
        std::array<bool, 7> days;
        int start, end;
        const char* refusal;
    } rows[] = {
        {"quiet hours off are never refused", false, {}, 0, 0, ""},
        {"a night over the weekend", true, {false, false, false, false, false, true, true}, 22 * 3600, 7 * 3600, ""},
        {"an afternoon of one day", true, {false, true}, 12 * 3600, 13 * 3600, ""},
        {"no day ticked", true, {}, 22 * 3600, 7 * 3600, "IDS_MSG_OPTIONS_QUIET_NODAY"},
        {"the end at the start", true, {true}, 22 * 3600, 22 * 3600, "IDS_MSG_OPTIONS_QUIET_EMPTY"},
        {"both at midnight", true, {true, true, true, true, true, true, true}, 0, 0, "IDS_MSG_OPTIONS_QUIET_EMPTY"},
    };
    // Each row starts from a default OptionsState, so only quietUsed, the days and the two times
    // vary.
    for (const Row& row : rows) {
        OptionsState o;
        o.quietUsed = row.used;
        o.quietDays = row.days;
        o.quietStartSeconds = row.start;
        o.quietEndSeconds = row.end;
        EXPECT_EQ(CheckOptions(o), row.refusal) << row.what;
    }
}

TEST(OptionsForm, OkStoresTheNotificationsTheChimeAndTheQuietHours) {
    ManagerSettings s;
    OptionsState o = LoadOptions(s);
    o.notifyErrors = false;
    o.notifyEvents = true;
    o.soundUsed = false;
    // Beyond kSoundRepeatMax, so it is stored as 240.
    o.soundRepeat = 999; // typed past the spin's end
    o.quietUsed = true;
    o.quietDays = {true, false, false, false, false, false, true};
    o.quietStartSeconds = 21 * 3600 + 30 * 60;
    o.quietEndSeconds = 6 * 3600;
    RecordedEffects effects;
    effects.settings = &s;
    EXPECT_TRUE(ApplyOptions(o, s, effects).saved);
    EXPECT_FALSE(s.notifyErrors);
    EXPECT_TRUE(s.notifyEvents);
    EXPECT_FALSE(s.soundUsed);
    EXPECT_EQ(s.soundRepeat, kSoundRepeatMax);
    EXPECT_TRUE(s.quietUsed);
    EXPECT_EQ(s.quietDays, (std::array<uint8_t, 7>{1, 0, 0, 0, 0, 0, 1}));
    // The window crosses midnight and is stored as typed, start after end.
    EXPECT_EQ(s.quietTime, "21:30:00 ~ 06:00:00");
    EXPECT_EQ(effects.calls.front(), "changed") << "the alerts take the new settings with the rest";

    // Shown and stored again unchanged, the defaults stay the defaults (the file keeps no
    // [ALERTS] section for them).
    ManagerSettings untouched;
    const ManagerSettings defaults;
    // A round trip through LoadOptions and ApplyOptions must give the default values back
    // unchanged, so defaults are written as defaults.
    ApplyOptions(LoadOptions(untouched), untouched, effects);
    EXPECT_EQ(untouched.quietTime, defaults.quietTime);
    EXPECT_EQ(untouched.soundRepeat, defaults.soundRepeat);
    EXPECT_EQ(untouched.quietDays, defaults.quietDays);
}
