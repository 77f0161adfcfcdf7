// The monkey's decisions and bookkeeping: a seed repeats a run, the arguments are checked, a
// dialog is always left, the stall figure is the longest gap and names the input before it,
// and a window thread that stops is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "common/MonkeyPlan.h"

using namespace talvo;
using namespace std::chrono_literals;

namespace {

// A plan's first choices, as a run makes them: inputs, picks and texts.
std::vector<std::string> Choices(uint64_t seed) {
    CMonkeyPlan plan(seed);
    std::vector<std::string> out;
    for (int i = 0; i < 200; ++i) {
        out.push_back(MonkeyInputName(plan.NextInput()));
        out.push_back(std::to_string(plan.Pick(17)));
        out.push_back(MonkeyInputName(plan.NextInputInDialog(i % 10)));
        out.push_back(plan.Text());
    }
    return out;
}

}  // namespace

TEST(MonkeyPlan, TheSameSeedMakesTheSameChoicesAndAnotherSeedOthers) {
    EXPECT_EQ(Choices(26), Choices(26));
    EXPECT_NE(Choices(26), Choices(27));
}

TEST(MonkeyPlan, EveryKindOfInputComesAndEveryOfferIsPicked) {
    CMonkeyPlan plan(1);
    std::set<std::string> inputs;
    std::set<int> picks;
    for (int i = 0; i < 2000; ++i) {
        inputs.insert(MonkeyInputName(plan.NextInput()));
        picks.insert(plan.Pick(7));
    }
    EXPECT_EQ(inputs, (std::set<std::string>{"click", "double-click", "right-click", "menu-bar", "key", "text"}));
    EXPECT_EQ(picks, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(plan.Pick(0), -1) << "nothing offered, nothing picked";
}

TEST(MonkeyPlan, ADialogIsLeftSoonerOrLaterAndAlwaysAfterFortyInputs) {
    CMonkeyPlan plan(5);
    int left = 0;
    for (int i = 0; i < 1000; ++i)
        if (plan.NextInputInDialog(1) == MonkeyInput::Leave) ++left;
    EXPECT_GT(left, 20);
    EXPECT_LT(left, 200);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(plan.NextInputInDialog(40), MonkeyInput::Leave);
}

TEST(MonkeyPlan, ArgumentsAreCheckedAndTheirValuesTaken) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        double minutes;
        uint64_t seed;
        long long stallMs;
    } cases[] = {
        {{}, true, 1, 1, 1000},
        {{"--minutes", "30", "--seed", "7"}, true, 30, 7, 1000},
        {{"--minutes", "0.5", "--seed", "26", "--stall-limit", "15000", "--trace"}, true, 0.5, 26, 15000},
        {{"--minutes", "0"}, false, 0, 0, 0},
        {{"--minutes", "-3"}, false, 0, 0, 0},
        {{"--minutes", "ten"}, false, 0, 0, 0},
        {{"--minutes", "100000"}, false, 0, 0, 0},
        {{"--seed", "-1"}, false, 0, 0, 0},
        {{"--seed", "12x"}, false, 0, 0, 0},
        {{"--seed"}, false, 0, 0, 0},
        {{"--hours", "1"}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        MonkeyOptions options;
        std::string error;
        const bool ok = ParseMonkeyArgs(c.args, options, error);
        EXPECT_EQ(ok, c.ok) << ::testing::PrintToString(c.args);
        if (!ok) {
            EXPECT_FALSE(error.empty()) << ::testing::PrintToString(c.args);
            continue;
        }
        EXPECT_EQ(options.minutes, c.minutes);
        EXPECT_EQ(options.seed, c.seed);
        EXPECT_EQ(options.stallLimit.count(), c.stallMs);
    }
}

TEST(MonkeyPlan, TheStallFigureIsTheLongestGapLessThePeriodWithTheInputBeforeIt) {
    CStallMeter meter(10ms);
    const auto t0 = CStallMeter::Clock::time_point() + 1h;
    meter.Tick(t0, "a");
    meter.Tick(t0 + 12ms, "b");
    meter.Tick(t0 + 262ms, "right-click on grid");
    meter.Tick(t0 + 300ms, "c");
    EXPECT_EQ(meter.Longest(), 240ms);
    EXPECT_EQ(meter.LongestAfter(), "right-click on grid");
    // A restart between two ticks is no stall.
    meter.Pause();
    meter.Tick(t0 + 5s, "d");
    EXPECT_EQ(meter.Longest(), 240ms);
}

TEST(MonkeyPlan, AWindowThreadThatStopsIsReportedOnceAndOneThatTicksIsNot) {
    std::atomic<int> hung{0};
    {
        CHangWatch watch(1500ms, [&] { ++hung; });
        for (int i = 0; i < 20; ++i) {
            watch.Tick();
            std::this_thread::sleep_for(50ms);  // a thread that ticks every 50 ms
        }
        EXPECT_EQ(hung.load(), 0);
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (hung.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
        EXPECT_EQ(hung.load(), 1);
        std::this_thread::sleep_for(2000ms);
    }
    EXPECT_EQ(hung.load(), 1) << "told once";
}

TEST(MonkeyPlan, AWatchMadeForEachStallIsCalledOncePerStall) {
    std::atomic<int> stalls{0};
    CHangWatch watch(100ms, [&] { ++stalls; }, CHangWatch::Calls::EachStall);
    for (int stall = 1; stall <= 2; ++stall) {
        watch.Tick();
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (stalls.load() < stall && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(400ms);  // the same stall goes on: not told again
        EXPECT_EQ(stalls.load(), stall);
    }
}
