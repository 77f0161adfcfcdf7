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
    std::vector<std::string> calls;
    const ManagerSettings* settings = nullptr;
    void SettingsChanged() override { calls.push_back("changed"); }
    void RestartEventLog(const std::string& folder) override { calls.push_back("log " + folder); }
    void SetAutoStart(bool on) override { calls.push_back(on ? "autostart on" : "autostart off"); }
    bool SaveSettings() override {
        calls.push_back("save " + settings->shutdownTime);
        return true;
    }
};

} // namespace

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
    s.shutdownTerm = 10;
    OptionsState o = LoadOptions(s);
    o.appStartup = false;
    o.trayStartup = true; // kept as shown though its box is disabled
    o.errorProj = true;
    o.logUsed = true;
    o.logPath = "/srv/log2";
    o.logMotor = false;
    o.shutdownUsed = true;
    o.days = {true, false, false, false, false, true, false};
    o.startSeconds = 18 * 3600;
    o.endSeconds = 23 * 3600 + 59 * 60 + 59;
    RecordedEffects effects;
    effects.settings = &s;
    const OptionsOutcome outcome = ApplyOptions(o, s, effects);
    EXPECT_TRUE(outcome.logRestarted);
    EXPECT_TRUE(outcome.saved);
    const std::vector<std::string> expected = {"changed", "log /srv/log2", "autostart off",
                                               "save 18:00:00 ~ 23:59:59"};
    EXPECT_EQ(effects.calls, expected);
    EXPECT_TRUE(s.trayStartup);
    EXPECT_TRUE(s.errorProj);
    EXPECT_TRUE(s.logUsed);
    EXPECT_EQ(s.logPath, "/srv/log2");
    EXPECT_FALSE(s.logMotorInfo);
    EXPECT_TRUE(s.shutdownUsed);
    EXPECT_EQ(s.shutdownTerm, 30) << "TERM 10 is written as the 30 the spin showed";
    const std::array<uint8_t, 7> days{1, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(s.dayOfWeek, days);
}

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
        o.logApp = !o.logApp; // a category alone never restarts the log
        o.logUsed = row.used;
        o.logPath = row.path;
        RecordedEffects effects;
        effects.settings = &s;
        EXPECT_EQ(ApplyOptions(o, s, effects).logRestarted, row.restarts) << row.what;
        EXPECT_EQ(s.logPath, row.path) << row.what;
    }
}
