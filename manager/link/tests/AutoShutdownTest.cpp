// The weekly auto-shutdown with an injected clock.
#include <gtest/gtest.h>

#include "common/EventLoop.h"
#include "manager/link/AutoShutdown.h"
#include "manager/log/tests/FakeClock.h"

using talvo::LocalTime;
using talvo::ManagerSettings;
using talvo::keldra::CAutoShutdown;
using talvo::keldra::CShutdownTimer;

namespace {

// Day index used both for the only day Schedule switches on and for the default day of TimeOfDay.
constexpr int kTuesday = 2;

// Builds a local time on one fixed date from seconds since midnight; e.g. 32430 gives hour 9,
// minute 0, second 30.
LocalTime TimeOfDay(int seconds, int dayOfWeek = kTuesday) {
    LocalTime t;
    t.year = 2024, t.month = 3, t.day = 5, t.dayOfWeek = dayOfWeek;
    t.hour = seconds / 3600, t.minute = seconds / 60 % 60, t.second = seconds % 60;
    return t;
}

// A schedule that is switched on for kTuesday alone, with the given time text and the repeat term
// in seconds.
ManagerSettings Schedule(const std::string& time, int term = 60) {
    ManagerSettings s;
    s.shutdownUsed = true;
    s.dayOfWeek[kTuesday] = 1;
    s.shutdownTime = time;
    s.shutdownTerm = term;
    return s;
}

// Ticks five times a second from..to (inclusive) and gives the seconds that fired.
std::vector<int> Fired(CAutoShutdown& schedule, const ManagerSettings& s, int from, int to) {
    // Each second is ticked five times, so a window that fired more than once within one second
    // would list that second repeatedly. Each expected list holds every second only once, which
    // checks that firing happens at most once per second.
    std::vector<int> out;
    for (int second = from; second <= to; ++second)
        for (int tick = 0; tick < 5; ++tick)
            if (schedule.Tick(TimeOfDay(second), s)) out.push_back(second);
    return out;
}

int At(int h, int m, int s) {
    return h * 3600 + m * 60 + s;
}

} // namespace

TEST(AutoShutdown, TheWindowFiresAtItsStartAndEveryTermUntilItsEndInclusive) {
    struct Case {
        const char* what;
        ManagerSettings settings;
        std::vector<int> fired;
    } cases[] = {
        {"09:00:00 to 09:10:00 every 60 s fires 11 times", Schedule("09:00:00 ~ 09:10:00"), {}},
        {"a start without an end fires once", Schedule("09:00:00"), {At(9, 0, 0)}},
        {"a start of two fields never fires", Schedule("09:00 ~ 09:10:00"), {}},
        {"an end that does not read makes a one-second window", Schedule("09:00:00 ~ soon"), {At(9, 0, 0)}},
        {"an empty time never fires", Schedule(""), {}},
        {"blanks around the numbers are allowed",
         Schedule(" 9 : 0 : 30 ~ 09:01:30 ", 30),
         {At(9, 0, 30), At(9, 1, 0), At(9, 1, 30)}},
        {"a TERM of 0 repeats at the default instead of dividing by zero",
         Schedule("09:00:00 ~ 09:02:00", 0),
         {At(9, 0, 0), At(9, 1, 0), At(9, 2, 0)}},
        {"a negative TERM does the same", Schedule("09:00:00 ~ 09:02:00", -5), {At(9, 0, 0), At(9, 1, 0), At(9, 2, 0)}},
    };
    // The first case's list is filled here: every whole minute from 09:00 to 09:10, which is 11
    // seconds in all.
    for (int m = 0; m <= 10; ++m)
        cases[0].fired.push_back(At(9, m, 0));
    // Each case gets a fresh CAutoShutdown, so no state from the previous case can block or cause
    // a firing. The range from 08:59:00 to 09:11:00 covers time both before and after every
    // window.
    for (Case& c : cases) {
        CAutoShutdown schedule;
        EXPECT_EQ(Fired(schedule, c.settings, At(8, 59, 0), At(9, 11, 0)), c.fired) << c.what;
    }
}

// The following day fires nothing across the whole window. Then, with the schedule switched off, a
// tick at 09:00 is false, and once it is switched back on the same second fires, so the false tick
// left nothing behind that blocks it.
TEST(AutoShutdown, NothingFiresOnADayOffOrWhenSwitchedOff) {
    ManagerSettings s = Schedule("09:00:00 ~ 09:10:00");
    CAutoShutdown schedule;
    for (int second = At(9, 0, 0); second <= At(9, 10, 0); ++second)
        EXPECT_FALSE(schedule.Tick(TimeOfDay(second, kTuesday + 1), s));
    s.shutdownUsed = false;
    EXPECT_FALSE(schedule.Tick(TimeOfDay(At(9, 0, 0)), s));
    s.shutdownUsed = true;
    EXPECT_TRUE(schedule.Tick(TimeOfDay(At(9, 0, 0)), s));
}

// The jump from 08:59:59 to 09:00:01 skips the start second and nothing fires late for it; the
// next due second, 09:01:00, still fires.
TEST(AutoShutdown, ASecondMissedByABusyThreadIsNotCaughtUp) {
    ManagerSettings s = Schedule("09:00:00 ~ 09:10:00");
    CAutoShutdown schedule;
    EXPECT_FALSE(schedule.Tick(TimeOfDay(At(8, 59, 59)), s));
    EXPECT_FALSE(schedule.Tick(TimeOfDay(At(9, 0, 1)), s));
    EXPECT_TRUE(schedule.Tick(TimeOfDay(At(9, 1, 0)), s));
}

// The timer reads the fake clock on the event loop. While the clock shows 08:59:59, 450 ms of loop
// time fire nothing; each move of the clock to a due second brings exactly one more shutdown;
// after Stop the loop makes no calls, even at a due second.
TEST(AutoShutdown, TheTimerChecksOnTheDispatcherAndShutsDownWhenDue) {
    talvo::CEventLoop loop;
    talvo::test::CFakeClock clock;
    clock.Set(TimeOfDay(At(8, 59, 59)));
    ManagerSettings s = Schedule("09:00:00 ~ 09:00:01", 1);
    int shutdowns = 0;
    CShutdownTimer timer(
        loop, s, [&] { ++shutdowns; }, clock);
    timer.Start();
    EXPECT_TRUE(timer.IsRunning());
    // A predicate that never becomes true makes runUntil simply run the loop for the given time.
    loop.runUntil([&] { return false; }, std::chrono::milliseconds(450));
    EXPECT_EQ(shutdowns, 0);
    clock.Set(TimeOfDay(At(9, 0, 0)));
    EXPECT_TRUE(loop.runUntil([&] { return shutdowns == 1; }, std::chrono::milliseconds(10000)));
    clock.Set(TimeOfDay(At(9, 0, 1)));
    EXPECT_TRUE(loop.runUntil([&] { return shutdowns == 2; }, std::chrono::milliseconds(10000)));
    timer.Stop();
    clock.Set(TimeOfDay(At(9, 0, 0)));
    loop.runUntil([&] { return false; }, std::chrono::milliseconds(450));
    EXPECT_EQ(shutdowns, 2) << "a stopped timer checks nothing";
}

// ShutdownWindowPassed is checked at times before, inside, at the end of and after a 22:00 to
// 22:10 window, on a day the schedule runs and on one it does not.
TEST(AutoShutdown, TheWindowHasPassedFromItsEndUntilMidnightOnItsDaysOnly) {
    struct Case {
        const char* what;
        ManagerSettings settings;
        LocalTime now;
        bool passed;
    } cases[] = {
        {"before the window", Schedule("22:00:00 ~ 22:10:00"), TimeOfDay(At(21, 59, 59)), false},
        {"inside the window", Schedule("22:00:00 ~ 22:10:00"), TimeOfDay(At(22, 5, 0)), false},
        {"at its last second", Schedule("22:00:00 ~ 22:10:00"), TimeOfDay(At(22, 10, 0)), false},
        {"one second after it", Schedule("22:00:00 ~ 22:10:00"), TimeOfDay(At(22, 10, 1)), true},
        {"just before midnight", Schedule("22:00:00 ~ 22:10:00"), TimeOfDay(At(23, 59, 59)), true},
        {"on a day it does not run", Schedule("22:00:00 ~ 22:10:00"), TimeOfDay(At(23, 0, 0), 3), false},
        {"a start without an end is a one-second window", Schedule("22:00:00"), TimeOfDay(At(22, 0, 1)), true},
        {"a start that does not read never comes", Schedule("22:00 ~ 22:10:00"), TimeOfDay(At(23, 0, 0)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(talvo::keldra::ShutdownWindowPassed(c.now, c.settings), c.passed) << c.what;
    // With shutdownUsed off, even a time after the window does not count as passed.
    ManagerSettings off = Schedule("22:00:00 ~ 22:10:00");
    off.shutdownUsed = false;
    EXPECT_FALSE(talvo::keldra::ShutdownWindowPassed(TimeOfDay(At(23, 0, 0)), off)) << "the schedule is off";
}
