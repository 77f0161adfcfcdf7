// The figures a link keeps of its own health, from sequences of requests, replies and
// reconnects with the times given.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "manager/link/LinkHealth.h"

using namespace talvo::keldra;
using namespace std::chrono_literals;
using Clock = CLinkHealth::Clock;

namespace {

// Any day number works here. The tests only use this one and the next, to cross a day boundary.
constexpr int kToday = 20240305;
// Every time in these tests is an exact offset from this fixed point, so the round trips come out
// exact.
const Clock::time_point t0 = Clock::time_point{} + 1000s;

// One request per letter: 'a' answered after 10 ms, 'x' unanswered.
void Play(CLinkHealth& health, const std::string& pattern, Clock::time_point& at) {
    // Requests go out 3 s apart, so after n letters at has moved to t0 + 3n s. The callers read
    // the figures at that time.
    for (char c : pattern) {
        health.OnRequestSent(at);
        if (c == 'a') {
            // The frame is recorded before the awaited reply, as a received answer would be, so it
            // also counts as the last reply.
            health.OnFrame(at + 10ms);
            health.OnAwaitedReply(at + 10ms);
        } else {
            health.OnNoReply();
        }
        at += 3s;
    }
}

std::string Repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

} // namespace

TEST(LinkHealth, RoundTripsAreKeptLastAndSmoothed) {
    CLinkHealth health;
    EXPECT_FALSE(health.Figures(t0, kToday).hasRoundTrip);
    health.OnRequestSent(t0);
    health.OnAwaitedReply(t0 + 10ms);
    LinkHealthFigures f = health.Figures(t0 + 10ms, kToday);
    ASSERT_TRUE(f.hasRoundTrip);
    EXPECT_NEAR(f.lastRoundTripSeconds, 0.010, 1e-9);
    EXPECT_NEAR(f.smoothedRoundTripSeconds, 0.010, 1e-9) << "the first round trip is the mean";
    health.OnRequestSent(t0 + 3s);
    health.OnAwaitedReply(t0 + 3s + 90ms);
    f = health.Figures(t0 + 4s, kToday);
    EXPECT_NEAR(f.lastRoundTripSeconds, 0.090, 1e-9);
    // The smoothed mean moves an eighth of the way towards each new sample: 0.010 + 0.125 × (0.090
    // − 0.010) = 0.020.
    EXPECT_NEAR(f.smoothedRoundTripSeconds, 0.010 + 0.125 * 0.080, 1e-9);
}

TEST(LinkHealth, RepliesWithoutARequestOrASecondReplyAreNoRoundTrip) {
    CLinkHealth health;
    health.OnAwaitedReply(t0);
    EXPECT_FALSE(health.Figures(t0, kToday).hasRoundTrip);
    EXPECT_EQ(health.Figures(t0, kToday).requests, 0);
    health.OnRequestSent(t0);
    health.OnAwaitedReply(t0 + 5ms);
    // Nothing is pending any more, so this later reply neither replaces the 5 ms round trip nor
    // counts again.
    health.OnAwaitedReply(t0 + 500ms);
    LinkHealthFigures f = health.Figures(t0 + 1s, kToday);
    EXPECT_EQ(f.requests, 1);
    EXPECT_NEAR(f.lastRoundTripSeconds, 0.005, 1e-9);
    health.OnNoReply(); // nothing is waited for any more
    EXPECT_EQ(health.Figures(t0 + 1s, kToday).unanswered, 0);
}

TEST(LinkHealth, TheLossShareCountsTheLastHundredRequests) {
    struct Row {
        const char* name;
        std::string pattern;
        int requests, unanswered;
    } rows[] = {
        {"no request yet", "", 0, 0},
        {"one of four unanswered", "aaxa", 4, 1},
        {"a hundred and fifty: the first fifty lost have left the window", Repeat("x", 50) + Repeat("a", 100), 100, 0},
        {"the last hundred hold twenty lost", Repeat("a", 80) + Repeat("aaaax", 20), 100, 20},
        {"every request lost", Repeat("x", 130), 100, 100},
    };
    for (const Row& row : rows) {
        CLinkHealth health;
        Clock::time_point at = t0;
        Play(health, row.pattern, at);
        LinkHealthFigures f = health.Figures(at, kToday);
        EXPECT_EQ(f.requests, row.requests) << row.name;
        EXPECT_EQ(f.unanswered, row.unanswered) << row.name;
        // With no requests, the share is 0 rather than a division by zero.
        EXPECT_DOUBLE_EQ(f.LossShare(), row.requests ? double(row.unanswered) / row.requests : 0.0) << row.name;
    }
}

TEST(LinkHealth, AWeakLinkIsMarkedBeforeItDrops) {
    struct Row {
        const char* name;
        bool connected;
        std::string pattern;
        bool weak;
    } rows[] = {
        {"a healthy link", true, Repeat("a", 30), false},
        {"exactly a fifth lost is not past the threshold", true, Repeat("aaaax", 20), false},
        {"more than a fifth lost", true, Repeat("aaxax", 4) + Repeat("aaaax", 10), true},
        {"a high share over too few requests says little", true, "axaxa", false},
        {"two unanswered in a row", true, Repeat("a", 40) + "xx", true},
        {"an answer after two lost clears the mark", true, Repeat("a", 40) + "xxa", false},
        {"a link that is not connected is not marked", false, Repeat("x", 40), false},
    };
    for (const Row& row : rows) {
        CLinkHealth health;
        Clock::time_point at = t0;
        Play(health, row.pattern, at);
        EXPECT_EQ(IsWeakLink(row.connected, health.Figures(at, kToday)), row.weak) << row.name;
    }
}

TEST(LinkHealth, TheLastReplyIsAnyFrameFromTheController) {
    CLinkHealth health;
    EXPECT_FALSE(health.Figures(t0, kToday).hasReply);
    health.OnFrame(t0); // a status record the controller pushed by itself
    LinkHealthFigures f = health.Figures(t0 + 2500ms, kToday);
    ASSERT_TRUE(f.hasReply);
    // Measured from the frame's time to the time given to Figures: 2500 ms is 2.5 s.
    EXPECT_DOUBLE_EQ(f.secondsSinceReply, 2.5);
    EXPECT_EQ(f.requests, 0) << "a pushed record answers no request";
}

TEST(LinkHealth, ReconnectsAreCountedPerDayAfterTheFirstConnection) {
    CLinkHealth health;
    health.OnLinkUp(kToday);
    EXPECT_EQ(health.Figures(t0, kToday).reconnectsToday, 0) << "the first connection is no reconnect";
    health.OnLinkUp(kToday);
    health.OnLinkUp(kToday);
    EXPECT_EQ(health.Figures(t0, kToday).reconnectsToday, 2);
    // The day passed to Figures decides which count is reported, so asking for the next day gives
    // zero before any link-up on that day.
    EXPECT_EQ(health.Figures(t0, kToday + 1).reconnectsToday, 0) << "a new day starts from none";
    health.OnLinkUp(kToday + 1);
    LinkHealthFigures f = health.Figures(t0, kToday + 1);
    EXPECT_EQ(f.reconnectsToday, 1);
    EXPECT_EQ(f.reconnects, 3u) << "the count since the start goes on";
}

TEST(LinkHealth, LocalDaysAreCalendarDates) {
    std::tm noon{};
    noon.tm_year = 2024 - 1900;
    noon.tm_mon = 2;
    noon.tm_mday = 5;
    noon.tm_hour = 12;
    // With -1, mktime decides itself whether daylight saving applies. tm_mon is zero-based.
    noon.tm_isdst = -1;
    auto at = std::chrono::system_clock::from_time_t(std::mktime(&noon));
    EXPECT_EQ(LocalDayNumber(at), 20240305);
    // Noon plus twelve hours lands on the next local midnight, which already belongs to the next
    // day's number.
    EXPECT_EQ(LocalDayNumber(at + 12h), 20240306);
}
