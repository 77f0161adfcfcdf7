// What a recorded event reaches: the log, the site's recent events, the pop-up and the error pane.
#include <gtest/gtest.h>

#include <cstdio>

#include "EventTestSupport.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/log/tests/FakeClock.h"

using namespace eventtest;
using talvo::LocalTime;
using talvo::ManagerSettings;

namespace {

// Fixture that wires one recorder to a fake log, pop-up and error pane. The fake clock is fixed at
// a known time, and the site row carries tab, group, site, address and indices that the log rows
// and pane updates are checked against.
class EventRecorder : public ::testing::Test {
protected:
    EventRecorder() : eventSettings(settings), recorder(eventSettings, errorWatch, clock, KeyText) {
        LocalTime t;
        t.year = 2024, t.month = 3, t.day = 5, t.hour = 9, t.minute = 7, t.second = 2;
        clock.Set(t);
        recorder.SetEventLog(&log);
        recorder.SetPopup(&popup);
        recorder.SetErrorPane(&pane);
        row.tab = "1층";
        row.group = "Group 'A'";
        row.site = "Room 101";
        row.address = "10.0.0.7:65535";
        row.tabIndex = 1, row.groupIndex = 2, row.siteIndex = 3;
    }
    // Does what the owner must do when the recorder reports clear: byte 0 of both records goes
    // back to kMarkerNone, so the next Refresh compares the status bits.
    void Refresh() {
        bool clear = false;
        recorder.Refresh(link.previous, link.current, link.connected, link.recent, row, &clear);
        if (clear) link.previous[0] = link.current[0] = kMarkerNone;
    }

    ManagerSettings settings;
    CManagerEventSettings eventSettings;
    CErrorWatchSettings errorWatch;
    talvo::test::CFakeClock clock;
    CEventRecorder recorder;
    CLogRows log;
    CPopupCount popup;
    CErrorPaneLog pane;
    SiteRow row;
    ReplayedLink link;
};

} // namespace

// A connection event gives one log row (the row's tab, group, site and address, then the category
// text and the event text), one time and text pair in the recent list, and one pop-up.
TEST_F(EventRecorder, ARecordedEventIsALogRowARecentPairAndAPopUp) {
    settings.eventPopup = true;
    link.Connected();
    Refresh();
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0], (std::vector<std::string>{"1층", "Group 'A'", "Room 101", "10.0.0.7:65535",
                                                     "<IDS_LOG_SORT_CONNINFO>", "<IDS_LOG_CONNECTION>"}));
    EXPECT_EQ(link.recent, (std::vector<std::string>{"24/03/05 09:07:02", "<IDS_LOG_CONNECTION>"}));
    EXPECT_EQ(popup.count, 1);

    settings.eventPopup = false;
    settings.errorPopup = true;
    // Turning system and PC power on records two events, so with only errorPopup on the pop-up
    // count rises from 1 to 3.
    link.Record(Status(kPwrSystem | kPwrPc));
    Refresh();
    EXPECT_EQ(popup.count, 3) << "either pop-up setting brings the window up for every recorded event";
    EXPECT_EQ(link.recent[1], "<IDS_LOG_PC_ON>") << "the newest pair comes first";

    settings.errorPopup = false;
    // Turning both powers off records two more events, but with both pop-up settings off the count
    // stays at 3.
    link.Record(Status(0));
    Refresh();
    EXPECT_EQ(popup.count, 3);
}

// Each case switches one log category off in fresh settings and a fresh recorder, starts from a
// plain status record and then triggers an event of that category. Nothing may reach the log, the
// recent list or the pop-up.
TEST_F(EventRecorder, ACategorySwitchedOffSuppressesLogRecentEventsAndPopUpAlike) {
    struct Case {
        const char* what;
        bool ManagerSettings::*off;
        std::function<void(ReplayedLink&)> happen;
    } cases[] = {
        {"connection events with CONN_INFO off", &ManagerSettings::logConnInfo, [](ReplayedLink& l) { l.Connected(); }},
        {"system power with SYSTEM_INFO off", &ManagerSettings::logSystemInfo,
         [](ReplayedLink& l) { l.Record(Status(kPwrSystem)); }},
        {"PC power with PC_INFO off", &ManagerSettings::logPcInfo, [](ReplayedLink& l) { l.Record(Status(kPwrPc)); }},
        {"projector power with PROJ_INFO off", &ManagerSettings::logProjInfo,
         [](ReplayedLink& l) { l.Record(Status(kPwrProjector)); }},
        {"motors with MOTOR_INFO off", &ManagerSettings::logMotorInfo, [](ReplayedLink& l) { l.Record(Status(0, 1)); }},
        {"errors with ERROR_INFO off", &ManagerSettings::logErrorInfo,
         [](ReplayedLink& l) { l.Record(Status(0, 0, kErrKeypad)); }},
    };
    for (const Case& c : cases) {
        ManagerSettings s;
        s.eventPopup = true;
        // The pointer to member picks which ManagerSettings switch is turned off for this case.
        s.*(c.off) = false;
        CManagerEventSettings es(s);
        CEventRecorder r(es, errorWatch, clock, KeyText);
        CLogRows rows;
        CPopupCount pops;
        r.SetEventLog(&rows);
        r.SetPopup(&pops);
        ReplayedLink l;
        l.Record(Status(0));
        c.happen(l);
        SiteRow siteRow;
        r.Refresh(l.previous, l.current, l.connected, l.recent, siteRow);
        EXPECT_TRUE(rows.rows.empty()) << c.what;
        EXPECT_TRUE(l.recent.empty()) << c.what;
        EXPECT_EQ(pops.count, 0) << c.what;
    }
}

// One connection and 20 alternating power events make 21 events. The recent list keeps 40 strings,
// which is 20 time and text pairs, so the connection pair is the one pushed out, while the log
// keeps all 21. The last loop pass, i = 19, records Status(0), hence SYSTEM_OFF first.
TEST_F(EventRecorder, TheTwentyFirstEventPushesOutTheOldest) {
    link.Connected();
    Refresh();
    for (int i = 0; i < 20; ++i) {
        link.Record(Status(i % 2 ? 0 : kPwrSystem));
        Refresh();
    }
    ASSERT_EQ(link.recent.size(), 40u);
    EXPECT_EQ(link.recent[1], "<IDS_LOG_SYSTEM_OFF>") << "newest first";
    for (std::size_t i = 1; i < link.recent.size(); i += 2)
        EXPECT_NE(link.recent[i], "<IDS_LOG_CONNECTION>") << "the oldest pair went first";
    EXPECT_EQ(log.rows.size(), 21u) << "the log keeps every event";
}

TEST_F(EventRecorder, AnEventShowsOneTimeInItsLogRowAndItsRecentPair) {
    // With the clock advancing on each read, separate reads for the log row and the recent pair
    // would give different times. The loop pairs log row i with recent index (rows - 1 - i) * 2,
    // because the recent list is newest first; e.g. with 4 rows, row 0 matches index 6.
    clock.AdvanceOnEachRead(1); // a second passes between any two reads of the clock
    link.Connected();
    Refresh();
    link.Record(Status(kPwrSystem | kPwrPc | kPwrProjector));
    Refresh();
    ASSERT_EQ(log.rows.size(), 4u);
    ASSERT_EQ(link.recent.size(), 8u);
    for (std::size_t i = 0; i < log.rows.size(); ++i) {
        const LocalTime& t = log.times[i];
        char shown[32];
        std::snprintf(shown, sizeof(shown), "%02d/%02d/%02d %02d:%02d:%02d", t.year % 100, t.month, t.day, t.hour,
                      t.minute, t.second);
        std::size_t pair = (log.rows.size() - 1 - i) * 2; // newest pair first
        EXPECT_EQ(link.recent[pair], shown) << log.rows[i][5];
        EXPECT_EQ(link.recent[pair + 1], log.rows[i][5]);
    }
    EXPECT_NE(log.times.front(), log.times.back()) << "the clock does move on";
}

// Expected pane states: -1 on connect, nothing for the power change since the state stays -1, 1 on
// the amplifier error, no repeat for the identical record, and 0 once the link is lost.
TEST_F(EventRecorder, TheErrorPaneHearsOfEachChangeOfTheSiteStateOnly) {
    link.Connected();
    Refresh();
    link.Record(Status(kPwrSystem));
    Refresh();
    link.Record(Status(kPwrSystem, 0, kErrAmplifier));
    Refresh();
    link.Record(Status(kPwrSystem, 0, kErrAmplifier));
    Refresh();
    link.Lost();
    Refresh();
    std::vector<int> states;
    for (const auto& u : pane.updates) {
        states.push_back(u.state);
        EXPECT_EQ(u.tab, 1);
        EXPECT_EQ(u.kind, 218);
        EXPECT_EQ(u.group, 2);
        EXPECT_EQ(u.site, 3);
    }
    EXPECT_EQ(states, (std::vector<int>{-1, 1, 0}));
    EXPECT_EQ(row.state, 0);
}

// Program events log empty site fields under the app category. The path, percent sign included,
// comes out intact through the "Opened %s" text, and no pop-up follows even with eventPopup on.
// With logAppInfo off, the exit event is not logged.
TEST_F(EventRecorder, ProgramEventsGoToTheLogOnlyWithEmptySiteFields) {
    settings.eventPopup = true;
    CEventRecorder texts(eventSettings, errorWatch, clock, [](const std::string& key) {
        return key == "IDS_LOG_FILEOPEN" ? std::string("Opened %s") : KeyText(key);
    });
    texts.SetEventLog(&log);
    texts.SetPopup(&popup);
    texts.RecordProgramEvent("IDS_LOG_APPSTART");
    texts.LogAppEvent("IDS_LOG_FILEOPEN", "/data/100% plan.xml");
    ASSERT_EQ(log.rows.size(), 2u);
    EXPECT_EQ(log.rows[0], (std::vector<std::string>{"", "", "", "", "<IDS_LOG_SORT_APPINFO>", "<IDS_LOG_APPSTART>"}));
    EXPECT_EQ(log.rows[1][5], "Opened /data/100% plan.xml");
    EXPECT_EQ(popup.count, 0);

    settings.logAppInfo = false;
    texts.RecordProgramEvent("IDS_LOG_APPEXIT");
    EXPECT_EQ(log.rows.size(), 2u);
}

// The counter hears the connection event although its category is switched off, so counting does
// not depend on the category switches; only the system power event reaches the log.
TEST_F(EventRecorder, TheEventCounterHearsEveryEventAlsoWhenItsCategoryIsNotRecorded) {
    struct Counter : ISiteEventCounter {
        void CountSiteEvent(const SiteEvent& e) override { keys.push_back(e.textKey); }
        std::vector<std::string> keys;
    } counter;
    recorder.SetEventCounter(&counter);
    settings.logConnInfo = false;
    link.Connected();
    Refresh();
    link.Record(Status(kPwrSystem));
    Refresh();
    EXPECT_EQ(counter.keys, (std::vector<std::string>{"IDS_LOG_CONNECTION", "IDS_LOG_SYSTEM_ON"}));
    EXPECT_EQ(log.rows.size(), 1u) << "only the power event is in the log";
}
