// The alert center with an injected clock and timers fired by hand: what is notified and
// sounded, what stays quiet, expiry, and two managers sharing one companion file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "manager/alerts/AlertCenter.h"
#include "manager/alerts/CompanionFile.h"
#include "manager/alerts/tests/ManualDispatcher.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/log/tests/FakeClock.h"

namespace talvo::alerts {
namespace {

// kAmp and kProj are separate fault bits, so kAmp | kProj is a different fault set from kAmp
// alone, and a room acknowledged for kAmp alarms again when it reports both.
constexpr uint32_t kAmp = keldra::kErrAmplifier;
constexpr uint32_t kProj = keldra::kErrProjector;
// Both rooms share hall and floor, so a floor-wide maintenance scope covers both, and their
// unreachable faults are summed into one hall-level summary line.
const RoomName kRoom{"Hanbit Hall", "2F", "201"};
const RoomName kOther{"Hanbit Hall", "2F", "202"};
// Monday 14 December 2026, 10:00.
const LocalTime kMonday{2026, 12, 14, 1, 10, 0, 0};

// Adds minutes without carrying into the day: 10:00 plus 119 gives hour 11 and minute 59, and
// 10:00 plus 120 gives 12:00.
LocalTime Later(LocalTime t, int minutes) {
    t.minute += minutes;
    t.hour += t.minute / 60;
    t.minute %= 60;
    return t; // tests stay within the day
}

// Records every front-end callback, so tests can count pop-ups and sounds and see which recorded
// changes came from a colleague and which companion-file failures were reported.
struct Heard : IAlertFrontEnd {
    std::vector<Notification> notes;
    int sounds = 0;
    std::vector<std::pair<AlertChange, bool>> changes;
    std::vector<std::string> failures;
    void Notify(const Notification& n) override { notes.push_back(n); }
    void PlaySound() override { ++sounds; }
    void ChangeRecorded(const AlertChange& c, bool colleague) override { changes.emplace_back(c, colleague); }
    void CompanionFailed(const std::string& why) override { failures.push_back(why); }
};

// Members are built in declaration order, so the dispatcher, settings and clock exist before the
// center that takes them. The expected log strings show each logged line is the scope's site
// field, a colon, and the text.
struct Fixture {
    test::CManualDispatcher dispatcher;
    test::CFakeClock clock{kMonday};
    ManagerSettings settings;
    Heard heard;
    CAlertCenter center{dispatcher, settings, clock};
    std::vector<std::string> logged;
    Fixture() {
        center.SetFrontEnd(&heard);
        center.SetOperator("kim");
        center.SetChangeLog([this](const RoomScope& s, const std::string& text) { logged.push_back(s.site + ": " + text); });
    }
    // The tests see notifications and sounds only after the burst timer fires; Tick fires the
    // periodic timer, which applies clock-driven changes: acknowledgement expiry, maintenance
    // start and end, and sound repeats.
    void EndBurst() { dispatcher.Fire(CAlertCenter::kBurst); }
    void Tick() { dispatcher.Fire(CAlertCenter::kTick); }
};

TEST(AlertCenter, AcknowledgedRoomsStayQuietAndANewFaultAlarmsAgain) {
    Fixture f;
    // SiteFault returns false when the fault raises an alarm and true when an acknowledgement or
    // running maintenance absorbs it.
    EXPECT_FALSE(f.center.SiteFault(kRoom, kAmp));
    f.EndBurst();
    ASSERT_EQ(f.heard.notes.size(), 1u);
    EXPECT_EQ(f.heard.sounds, 1);

    // Acknowledge returns how many rooms it acknowledged; kOther has no fault, so only kRoom
    // counts.
    EXPECT_EQ(f.center.Acknowledge({kRoom, kOther}, "amplifier ordered", 0), 1) << "a healthy room is passed over";
    ASSERT_EQ(f.logged.size(), 1u);
    EXPECT_EQ(f.logged.front(), "201: Acknowledged by kim until fixed: amplifier ordered");
    EXPECT_EQ(f.center.Mark(kRoom), RoomMark::Acknowledged);
    EXPECT_EQ(f.center.Counts(), (AlarmCounts{0, 1, 0}));

    // The same fault again, after a lost link and its return: silence, no pop-up.
    EXPECT_TRUE(f.center.SiteFault(kRoom, kAmp));
    f.EndBurst();
    EXPECT_EQ(f.heard.notes.size(), 1u);

    // A different fault alarms again, with a pop-up.
    EXPECT_FALSE(f.center.SiteFault(kRoom, kAmp | kProj));
    f.EndBurst();
    ASSERT_EQ(f.heard.notes.size(), 2u);
    EXPECT_EQ(f.heard.notes.back().summary, "Hanbit Hall / 2F / 201: projector error, amplifier error");
    EXPECT_EQ(f.heard.sounds, 2);
}

TEST(AlertCenter, MaintenanceSilencesItsRoomsFromItsStartToItsEnd) {
    Fixture f;
    const Seconds now = EpochOf(kMonday);
    // An empty room field scopes the whole floor; the window runs from 600 to 1800 seconds after
    // 10:00, that is 10:10 to 10:30.
    f.center.AddMaintenance(RoomScope{"Hanbit Hall", "2F", ""}, now + 600, now + 1800, "new projectors", false);
    f.center.SiteFault(kRoom, kFaultUnreachable);
    f.EndBurst();
    EXPECT_EQ(f.heard.notes.size(), 1u) << "planned maintenance has not started yet";

    // 10:10 is exactly the start, and the tick applies the maintenance there.
    f.clock.Set(Later(kMonday, 10));
    f.Tick();
    EXPECT_EQ(f.center.Mark(kRoom), RoomMark::Maintenance);
    EXPECT_TRUE(f.center.ShutdownSkips(kOther));
    EXPECT_TRUE(f.center.SiteFault(kOther, kFaultUnreachable));
    f.EndBurst();
    EXPECT_EQ(f.heard.notes.size(), 1u);

    // 10:30 is exactly the end; kRoom's fault returns as an alarm, and the burst reports both
    // unreachable rooms together.
    f.clock.Set(Later(kMonday, 30));
    f.Tick();
    EXPECT_EQ(f.center.Mark(kRoom), RoomMark::Alarm) << "the end of maintenance brings its faults back";
    f.EndBurst();
    ASSERT_EQ(f.heard.notes.size(), 2u);
    EXPECT_EQ(f.heard.notes.back().summary, "Hanbit Hall: 2 rooms unreachable");
    EXPECT_FALSE(f.center.ShutdownSkips(kOther));
}

TEST(AlertCenter, TimedAcknowledgementsExpireWithTheClock) {
    Fixture f;
    f.center.SiteFault(kRoom, kAmp);
    f.EndBurst();
    // The last argument is hours, and 0 means until fixed: 2 hours from 10:00 ends at 12:00, so
    // 11:59 is still acknowledged and 12:00 is not.
    f.center.Acknowledge({kRoom}, "", 2);
    f.clock.Set(Later(kMonday, 119));
    f.Tick();
    EXPECT_EQ(f.center.Mark(kRoom), RoomMark::Acknowledged);
    f.clock.Set(Later(kMonday, 120));
    f.Tick();
    EXPECT_EQ(f.center.Mark(kRoom), RoomMark::Alarm);
    f.EndBurst();
    EXPECT_EQ(f.heard.notes.size(), 2u);
    EXPECT_EQ(f.logged.back(), "201: Acknowledgement ended (kim)");
}

TEST(AlertCenter, QuietHoursSilenceNotificationsAndSoundButNotTheMarks) {
    Fixture f;
    // Slot 1 is set and kMonday's weekday field is 1, so Monday is a quiet day, and 09:00 to 11:00
    // covers 10:00.
    f.settings.quietUsed = true;
    f.settings.quietDays = {0, 1, 0, 0, 0, 0, 0};
    f.settings.quietTime = "09:00:00 ~ 11:00:00";
    f.center.SiteFault(kRoom, kFaultUnreachable);
    f.EndBurst();
    EXPECT_TRUE(f.heard.notes.empty());
    EXPECT_EQ(f.heard.sounds, 0);
    EXPECT_EQ(f.center.Counts().alarms, 1);

    // After the quiet hours the unacknowledged alarm sounds again at the repeat, not before.
    f.settings.quietTime = "08:00:00 ~ 09:00:00";
    f.center.SiteFault(kOther, kAmp);
    f.EndBurst();
    EXPECT_EQ(f.heard.sounds, 1);
    // The alarm sounded at 10:00; the repeat comes at 10:05, not at 10:04.
    f.clock.Set(Later(kMonday, 4));
    f.Tick();
    EXPECT_EQ(f.heard.sounds, 1);
    f.clock.Set(Later(kMonday, 5));
    f.Tick();
    EXPECT_EQ(f.heard.sounds, 2);
    f.center.Acknowledge({kRoom, kOther}, "", 0);
    f.clock.Set(Later(kMonday, 15));
    f.Tick();
    EXPECT_EQ(f.heard.sounds, 2) << "acknowledged alarms do not repeat";
}

TEST(AlertCenter, TwoManagersOnOneCompanionFileKeepBothAcknowledgements) {
    // The process id keeps concurrent runs apart, and removing any leftover file makes both
    // managers start without a companion file.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("talvo-alerts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "campus.xml.alerts").string();
    std::filesystem::remove(path);
    Fixture a, b;
    a.center.SetOperator("kim");
    b.center.SetOperator("lee");
    a.center.SetCompanion(std::make_unique<CLocalCompanion>(path));
    b.center.SetCompanion(std::make_unique<CLocalCompanion>(path));
    // Both managers must hold the same faults, or an acknowledgement read from the file would have
    // no alarm to mark.
    for (Fixture* f : {&a, &b}) {
        f->center.SiteFault(kRoom, kAmp);
        f->center.SiteFault(kOther, kFaultUnreachable);
    }
    // Each acknowledges one room; b's write happens after a's.
    a.center.Acknowledge({kRoom}, "amplifier ordered", 0);
    b.center.Acknowledge({kOther}, "cable cut", 4);
    // b wrote after a, so a's acknowledgement survives only if b's write kept it; a's sync then
    // reads b's.
    a.center.Sync(); // a's next poll
    for (Fixture* f : {&a, &b}) {
        EXPECT_EQ(f->center.Mark(kRoom), RoomMark::Acknowledged);
        EXPECT_EQ(f->center.Mark(kOther), RoomMark::Acknowledged);
    }
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CAlertBook stored;
    std::string error;
    ASSERT_TRUE(ReadCompanion(text, stored, error)) << error;
    // b's four-hour acknowledgement is still active at 10:00, like a's until-fixed one.
    EXPECT_NE(stored.ActiveAck(kRoom, EpochOf(kMonday)), nullptr);
    EXPECT_NE(stored.ActiveAck(kOther, EpochOf(kMonday)), nullptr);
    // a heard of lee's acknowledgement as a colleague's change.
    ASSERT_FALSE(a.heard.changes.empty());
    EXPECT_EQ(a.heard.changes.back().first.by, "lee");
    EXPECT_TRUE(a.heard.changes.back().second);

    // A file that is no companion file is told and never written over.
    { std::ofstream(path) << "<project/>"; }
    a.center.Acknowledge({kRoom}, "again", 0);
    ASSERT_EQ(a.heard.failures.size(), 1u);
    std::ifstream again(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), "<project/>");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace talvo::alerts
