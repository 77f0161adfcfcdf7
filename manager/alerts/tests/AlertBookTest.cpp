// The alert book, the rooms' marks, quiet hours, grouping and the companion file.
#include <gtest/gtest.h>

#include "manager/alerts/AlarmBurst.h"
#include "manager/alerts/AlertBook.h"
#include "manager/alerts/CompanionFile.h"
#include "manager/alerts/QuietHours.h"
#include "manager/alerts/RoomAlarms.h"
#include "manager/link/KeldraProtocol.h"

namespace talvo::alerts {
namespace {

const RoomName kRoom{"Hanbit Hall", "2F", "201"};
const RoomName kOther{"Hanbit Hall", "2F", "202"};
// A fixed base time; every time in these tests is an offset from it.
constexpr Seconds kT0 = 1'800'000'000;
constexpr uint32_t kAmp = keldra::kErrAmplifier;
constexpr uint32_t kProj = keldra::kErrProjector;

// One row gives the book's state, the room's fault before and now, and the expected mark and
// newAlarm.
struct MarkCase {
    const char* name;
    uint32_t ackFault;      // 0: no acknowledgement
    bool maintenance;
    uint32_t faultBefore;   // the room's fault before (0 healthy)
    uint32_t faultNow;
    RoomMark mark;
    bool newAlarm;
};

TEST(RoomAlarms, MarksAndNewAlarmsFollowTheAcknowledgedFault) {
    const MarkCase cases[] = {
        {"a new fault alarms", 0, false, 0, kAmp, RoomMark::Alarm, true},
        {"the same fault again is no new alarm", 0, false, kAmp, kAmp, RoomMark::Alarm, false},
        {"a second fault on an alarming room is told", 0, false, kAmp, kAmp | kProj, RoomMark::Alarm, true},
        {"an acknowledged fault stays quiet", kAmp, false, 0, kAmp, RoomMark::Acknowledged, false},
        {"a different fault on an acknowledged room alarms again", kAmp, false, kAmp, kAmp | kProj,
         RoomMark::Alarm, true},
        {"unreachable after an acknowledged error alarms", kAmp, false, kAmp, kFaultUnreachable, RoomMark::Alarm,
         true},
        {"an acknowledged outage stays quiet", kFaultUnreachable, false, kFaultUnreachable, kFaultUnreachable,
         RoomMark::Acknowledged, false},
        {"maintenance covers any fault", 0, true, 0, kAmp | kFaultUnreachable, RoomMark::Maintenance, false},
        {"a healthy room is healthy", kAmp, false, kAmp, 0, RoomMark::Healthy, false},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAlertBook book;
        CRoomAlarms rooms;
        // The earlier fault is recorded first, then Reassess gives that tracked room its
        // Acknowledged or Maintenance mark, so the Update below is compared against the reassessed
        // mark.
        if (c.faultBefore) rooms.Update(book, kRoom, c.faultBefore, kT0);
        if (c.ackFault) book.Acknowledge(kRoom, c.ackFault, "known", "kim", kT0, 0);
        // A group scope (empty site) over the same tab and group as kRoom, active for one hour.
        if (c.maintenance) book.AddMaintenance(RoomScope{"Hanbit Hall", "2F", ""}, kT0, kT0 + 3600, "", "kim", false, kT0);
        rooms.Reassess(book, kT0);
        // Ten seconds on, well inside both the acknowledgement and the maintenance window.
        const CRoomAlarms::Outcome out = rooms.Update(book, kRoom, c.faultNow, kT0 + 10);
        EXPECT_EQ(out.mark, c.mark);
        EXPECT_EQ(out.newAlarm, c.newAlarm);
    }
}

TEST(RoomAlarms, UntilFixedEndsWhenTheRoomIsHealthyAndHoursEndByTime) {
    CAlertBook book;
    CRoomAlarms rooms;
    // Both rooms alarm first. The acknowledgements come after, and Reassess turns both rooms
    // Acknowledged, which gives counts {0,2,0}.
    rooms.Update(book, kRoom, kAmp, kT0);
    rooms.Update(book, kOther, kAmp, kT0);
    book.Acknowledge(kRoom, kAmp, "amplifier ordered", "kim", kT0, 0);
    // The last argument is the length in hours: here 2, and 0 above meaning until fixed, as the
    // expiry checks below show.
    book.Acknowledge(kOther, kAmp, "", "lee", kT0, 2);
    rooms.Reassess(book, kT0);
    EXPECT_EQ(rooms.Counts(), (AlarmCounts{0, 2, 0}));

    // Two hours later the timed one runs out and its room alarms again; "until fixed" stays.
    EXPECT_TRUE(book.Expire(kT0 + 2 * 3600 - 1).empty());
    // The end is exclusive: one second before 7200 s nothing expires, and at exactly 7200 s kOther
    // does.
    EXPECT_EQ(book.Expire(kT0 + 2 * 3600), std::vector<RoomName>{kOther});
    const auto again = rooms.Reassess(book, kT0 + 2 * 3600);
    // kOther's fault is still tracked, so losing its acknowledgement puts it back among the
    // alarming rooms.
    EXPECT_EQ(again.alarming, std::vector<RoomName>{kOther});
    // The until-fixed acknowledgement is still active 100 hours later.
    EXPECT_NE(book.ActiveAck(kRoom, kT0 + 100 * 3600), nullptr);

    // Fixed: the acknowledgement goes, and the next failure alarms.
    EXPECT_TRUE(rooms.Update(book, kRoom, 0, kT0 + 3 * 3600).ackCleared);
    // The healthy Update cleared it, so no acknowledgement is left.
    EXPECT_EQ(book.ActiveAck(kRoom, kT0 + 3 * 3600), nullptr);
    // The healthy update also removed the room from the map, so the next fault is a first sighting
    // and alarms.
    EXPECT_TRUE(rooms.Update(book, kRoom, kAmp, kT0 + 4 * 3600).newAlarm);
}

TEST(AlertBook, MergeKeepsBothOperatorsEdits) {
    // Both managers start from the same file; each changes something at once.
    CAlertBook base;
    // The shared start holds one until-fixed acknowledgement and a day-long window on a whole tab;
    // copies a and b then change apart.
    const std::string oldId = base.Acknowledge(kRoom, kAmp, "old", "kim", kT0, 0);
    base.AddMaintenance(RoomScope{"Seon Hall", "", ""}, kT0, kT0 + 86400, "painting", "kim", false, kT0);
    CAlertBook a = base, b = base;
    a.Acknowledge(kOther, kFaultUnreachable, "cable cut", "kim", kT0 + 60, 4);
    // b withdraws the acknowledgement that a still holds unchanged.
    b.ClearAck(kRoom, "lee", kT0 + 61);
    b.Acknowledge(RoomName{"Seon Hall", "1F", "101"}, kAmp, "", "lee", kT0 + 62, 0);

    // Merged in both orders; each result must hold nothing newer than the other.
    CAlertBook ab = a;
    ab.Merge(b);
    CAlertBook ba = b;
    ba.Merge(a);
    for (const CAlertBook* merged : {&ab, &ba}) {
        EXPECT_NE(merged->ActiveAck(kOther, kT0 + 100), nullptr);
        EXPECT_NE(merged->ActiveAck(RoomName{"Seon Hall", "1F", "101"}, kT0 + 100), nullptr);
        EXPECT_EQ(merged->ActiveAck(kRoom, kT0 + 100), nullptr) << "the withdrawal is an edit too";
        // A tab-scope window covers a room of that tab that appears nowhere else.
        EXPECT_NE(merged->ActiveMaintenance(RoomName{"Seon Hall", "3F", "301"}, kT0 + 100), nullptr);
        EXPECT_FALSE(merged->HasNewerThan(merged == &ab ? ba : ab));
    }
    // a holds an acknowledgement that b lacks, while base holds nothing that a lacks or has newer.
    EXPECT_TRUE(a.HasNewerThan(b));
    EXPECT_FALSE(base.HasNewerThan(a));
    (void)oldId;
}

TEST(AlertBook, AWithdrawalWinsATieAndAnOlderCopyChangesNothing) {
    CAlertBook mine;
    mine.Acknowledge(kRoom, kAmp, "", "kim", kT0, 0);
    CAlertBook theirs = mine;
    // A change dated 100 s before the entry's last change is stamped one second after it instead
    // (kT0+1), so it still orders after the acknowledgement.
    theirs.ClearAck(kRoom, "lee", kT0 - 100); // their clock is behind: the change still counts
    EXPECT_EQ(theirs.Acks().front().changed, kT0 + 1);
    CAlertBook older;
    // Merging an empty book changes nothing and reports nothing.
    EXPECT_TRUE(mine.Merge(older).empty());
    const auto changes = mine.Merge(theirs);
    // Exactly one change, the withdrawal, is reported, and the room then has no active
    // acknowledgement.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.front().kind, AlertChange::Kind::AckCleared);
    EXPECT_EQ(mine.ActiveAck(kRoom, kT0 + 5), nullptr);
}

TEST(CompanionFile, RoundTripsAndIsHiddenFromTheServerList) {
    CAlertBook book;
    // Non-ASCII names and XML special characters test escaping and UTF-8.
    book.Acknowledge(RoomName{"한빛관", "2층", "201 <\"&>"}, kAmp | kFaultUnreachable, "앰프 주문함", "kim", kT0, 3);
    book.AddMaintenance(RoomScope{"한빛관", "3층", ""}, kT0 + 10, kT0 + 7200, "paint", "lee", true, kT0);
    book.ClearAck(RoomName{"x", "y", "z"}, "kim", kT0);
    const std::string text = WriteCompanion(book);
    CAlertBook read;
    std::string error;
    ASSERT_TRUE(ReadCompanion(text, read, error)) << error;
    // The structs compare with a defaulted ==, so every field, cleared and changed included, has
    // to survive the round trip.
    EXPECT_EQ(read.Acks(), book.Acks());
    EXPECT_EQ(read.Maintenances(), book.Maintenances());

    CAlertBook untouched = book;
    // A wrong root element and text that is not XML both fail, and the book keeps its entries.
    EXPECT_FALSE(ReadCompanion("<project/>", untouched, error));
    EXPECT_FALSE(ReadCompanion("not xml", untouched, error));
    EXPECT_EQ(untouched.Acks(), book.Acks());

    EXPECT_EQ(CompanionNameOf("/campus.xml"), "/campus.xml.alerts");
    EXPECT_TRUE(IsCompanionName("campus.xml.alerts"));
    EXPECT_FALSE(IsCompanionName("campus.xml"));
    EXPECT_FALSE(IsCompanionName(".alerts"));
}

TEST(QuietHours, WeekdaysAndWindowsOverMidnight) {
    ManagerSettings s;
    s.quietUsed = true;
    // Indices 1 to 5 are ticked; 0 and 6 are not.
    s.quietDays = {0, 1, 1, 1, 1, 1, 0}; // Monday to Friday
    struct Case {
        const char* name;
        const char* window;
        int dayOfWeek, hour, minute;
        bool quiet;
    } cases[] = {
        {"inside a daytime window", "12:00:00 ~ 13:00:00", 1, 12, 30, true},
        {"the end is no longer quiet", "12:00:00 ~ 13:00:00", 1, 13, 0, false},
        {"an unticked day is loud", "12:00:00 ~ 13:00:00", 0, 12, 30, false},
        {"the night of a ticked day", "22:00:00 ~ 07:00:00", 5, 23, 0, true},
        {"the morning after a ticked day", "22:00:00 ~ 07:00:00", 6, 6, 59, true},
        {"the morning after an unticked day", "22:00:00 ~ 07:00:00", 1, 6, 0, false},
        {"an unreadable window is never quiet", "late ~ early", 1, 3, 0, false},
    };
    // The over-midnight rows show that a ticked day's night is quiet, that the next morning is
    // quiet through the day before, and that a morning after an unticked day is loud.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.quietTime = c.window;
        // IsQuietTime reads only dayOfWeek, hour, minute and second.
        LocalTime t{2026, 12, 14, c.dayOfWeek, c.hour, c.minute, 0};
        EXPECT_EQ(IsQuietTime(s, t), c.quiet);
    }
    // Even a window spanning the whole day is loud while the feature is off.
    s.quietUsed = false;
    s.quietTime = "00:00:00 ~ 23:59:59";
    EXPECT_FALSE(IsQuietTime(s, LocalTime{2026, 12, 14, 1, 12, 0, 0}));
}

TEST(AlarmBurst, ABuildingsOutageIsOneLine) {
    CAlarmBurst burst;
    // Forty-eight unreachable rooms of one tab fold into a single summary, and the first room
    // added is kept as the notification's target.
    for (int i = 0; i < 48; ++i)
        burst.Add(BurstItem{RoomName{"Hanbit Hall", "2F", std::to_string(200 + i)}, kFaultUnreachable, ""});
    Notification n = burst.Take();
    EXPECT_EQ(n.summary, "Hanbit Hall: 48 rooms unreachable");
    EXPECT_EQ(n.first.site, "200");
    EXPECT_TRUE(n.error);
    EXPECT_TRUE(burst.Empty());

    burst.Add(BurstItem{RoomName{"Seon Hall", "1F", "101"}, kAmp, ""});
    // A single alarm is shown by its full scope and fault text.
    EXPECT_EQ(burst.Take().summary, "Seon Hall / 1F / 101: amplifier error");

    // A fault of 0 with a text is an event rather than an alarm.
    burst.Add(BurstItem{RoomName{"Seon Hall", "1F", "101"}, 0, "System on"});
    burst.Add(BurstItem{RoomName{"Hanbit Hall", "2F", "201"}, kFaultUnreachable, ""});
    burst.Add(BurstItem{RoomName{"Hanbit Hall", "2F", "202"}, kFaultUnreachable, ""});
    burst.Add(BurstItem{RoomName{"Hanbit Hall", "3F", "301"}, kAmp | kProj, ""});
    n = burst.Take();
    EXPECT_EQ(n.summary, "4 new alarms");
    // The body shows the grouped outage line, then the room with two faults, then the event.
    EXPECT_EQ(n.body, "Hanbit Hall: 2 rooms unreachable\nHanbit Hall / 3F / 301: projector error, amplifier error\n"
                      "Seon Hall / 1F / 101: System on");
    // The first alarm is kept as the target even though the event was added before it.
    EXPECT_EQ(n.first.site, "201") << "an alarm comes before an event";
}

} // namespace
} // namespace talvo::alerts
