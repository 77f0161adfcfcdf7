// Link health as the links measure it against simulated controllers that answer late, lose
// datagrams, restart or fall silent. Tolerances: a round trip is never shorter than the
// simulator's delay and at most 80 ms longer (the engine and the simulator share a busy
// machine); the loss share of many links together is within 7 points of the simulator's loss
// (three standard deviations at 400 requests).
#include <gtest/gtest.h>

#include <memory>

#include "LinkTestSupport.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/KELDRA.h"
#include "manager/link/LinkHealth.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace linktest;
using namespace talvo::keldra;
using talvo::sim::ActionKind;
using talvo::sim::CKeldraSimulator;
using talvo::sim::KeldraSimOptions;
using talvo::sim::SimAction;

namespace {

// In seconds, added to the simulator's delay as the upper bound. For the 150 ms controller, both
// round trips must lie between 0.150 and 0.230 s. The loss tolerance is an absolute difference of
// shares, as EXPECT_NEAR uses it.
constexpr double kRoundTripSlack = 0.080;
constexpr double kLossTolerance = 0.07;

// Value and amount default to zero, so Silent and Restart need only their kind. The tests pass a
// delay in milliseconds or a loss in percent through value.
SimAction Action(ActionKind kind, int value = 0, double amount = 0) {
    SimAction action;
    action.kind = kind;
    action.value = value;
    action.amount = amount;
    return action;
}

// One loop, one set of error-watch settings and one recording view are shared by every site.
// StartSimulator must come before OpenSites, which reads the count and the ports from sim.
class LinkHealthOnSimulatedRooms : public ::testing::Test {
protected:
    void StartSimulator(int count) {
        KeldraSimOptions options;
        options.count = count;
        // Fixed, so every run hands the simulator the same seed.
        options.seed = 28;
        options.timing.restartSilence = 500ms;
        sim = std::make_unique<CKeldraSimulator>(options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
    }
    // Site i talks to simulated controller i over the loopback address, and Create runs before
    // Connect for each site. The fixture owns the sites, so their links live until the test ends.
    void OpenSites() {
        for (int i = 0; i < sim->GetCount(); ++i) {
            sites.push_back(std::make_unique<CKELDRA>(loop, view, i, "127.0.0.1:" + std::to_string(sim->GetPort(i)),
                                                      errorWatch));
            sites.back()->Create();
            sites.back()->Connect();
        }
    }
    // Reads the figures afresh on every call, so a value stored in a local is a snapshot taken at
    // that moment.
    LinkHealthFigures Health(int i) const { return sites[i]->GetLink()->GetHealth(); }
    // Dispatches loop work and returns false on timeout, which is why the tests wrap it in
    // ASSERT_TRUE.
    bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
        return loop.RunUntil(pred, timeout);
    }

    CCountingLoop loop;
    CErrorWatchSettings errorWatch;
    CRecordingRowView view;
    std::unique_ptr<CKeldraSimulator> sim;
    std::vector<std::unique_ptr<CKELDRA>> sites;
};

} // namespace

TEST_F(LinkHealthOnSimulatedRooms, RoundTripsFollowTheSimulatorsDelay) {
    StartSimulator(3);
    // The delays are applied before the sites open, so every request of each link already meets
    // its delay. Four requests per link give the smoothed mean several samples.
    const int delayMs[] = {0, 60, 150};
    for (int i = 0; i < 3; ++i)
        sim->Apply(i, Action(ActionKind::Delay, delayMs[i]));
    OpenSites();
    ASSERT_TRUE(WaitFor(
        [&] {
            for (int i = 0; i < 3; ++i)
                if (Health(i).requests < 4) return false;
            return true;
        },
        20s));
    for (int i = 0; i < 3; ++i) {
        const LinkHealthFigures f = Health(i);
        const double delay = delayMs[i] / 1000.0;
        ASSERT_TRUE(f.hasRoundTrip) << "controller " << i;
        EXPECT_EQ(f.unanswered, 0) << "controller " << i;
        EXPECT_GE(f.lastRoundTripSeconds, delay) << "controller " << i;
        EXPECT_LE(f.lastRoundTripSeconds, delay + kRoundTripSlack) << "controller " << i;
        EXPECT_GE(f.smoothedRoundTripSeconds, delay) << "controller " << i;
        EXPECT_LE(f.smoothedRoundTripSeconds, delay + kRoundTripSlack) << "controller " << i;
        EXPECT_TRUE(f.hasReply);
        EXPECT_LT(f.secondsSinceReply, 3.5) << "a keepalive is answered every 3 s";
    }
    // Memory writes await no reply: they are counted as commands, not as requests.
    const int before = Health(0).requests;
    sites[0]->GetLink()->QueueMemoryWrite(kAddrSystemPower, 1);
    sites[0]->GetLink()->QueueMemoryWrite(kAddrSystemPower, 0);
    // A keepalive can fall between the two writes, so requests may rise by one but no more.
    ASSERT_TRUE(WaitFor([&] { return Health(0).commandsSent == 2; }, 5s));
    EXPECT_LE(Health(0).requests, before + 1) << "at most a keepalive went out meanwhile";
}

TEST_F(LinkHealthOnSimulatedRooms, TheLossShareFollowsTheSimulatorsLoss) {
    // Forty rooms lose a quarter of what they receive, ten lose nothing.
    StartSimulator(50);
    // Applies to controllers 0 through 39 inclusive, matching the ranges summed below.
    sim->Apply(0, 39, Action(ActionKind::Loss, 25));
    OpenSites();
    // Sums one int field of the figures over sites first through last inclusive, through a pointer
    // to member.
    auto total = [&](int first, int last, int LinkHealthFigures::*field) {
        int sum = 0;
        for (int i = first; i <= last; ++i)
            sum += Health(i).*field;
        return sum;
    };
    ASSERT_TRUE(WaitFor([&] { return total(0, 39, &LinkHealthFigures::requests) >= 400; }, 60s))
        << total(0, 39, &LinkHealthFigures::requests) << " requests";
    const int requests = total(0, 39, &LinkHealthFigures::requests);
    // The counts are pooled before dividing, so each link weighs by its number of requests. For
    // example, 100 unanswered out of 400 gives 0.25, and anything from 0.18 to 0.32 passes.
    const double share = double(total(0, 39, &LinkHealthFigures::unanswered)) / requests;
    EXPECT_NEAR(share, 0.25, kLossTolerance) << "over " << requests << " requests";
    // More than four requests per loss-free room on average, so their zero unanswered count rests
    // on real traffic.
    EXPECT_GT(total(40, 49, &LinkHealthFigures::requests), 40);
    EXPECT_EQ(total(40, 49, &LinkHealthFigures::unanswered), 0) << "rooms without loss answered everything";
}

TEST_F(LinkHealthOnSimulatedRooms, ASilentRoomIsMarkedWeakWellBeforeItsLinkDrops) {
    StartSimulator(1);
    OpenSites();
    CSockKELDRA* link = sites[0]->GetLink();
    ASSERT_TRUE(WaitFor([&] { return link->IsConnected() && Health(0).requests >= 3; }, 10s));
    EXPECT_FALSE(IsWeakLink(true, Health(0)));
    sim->Apply(0, Action(ActionKind::Silent));
    const Clock::time_point silent = Clock::now();
    // The live connected flag is passed in, so a mark that only appeared after the drop would fail
    // the check below.
    ASSERT_TRUE(WaitFor([&] { return IsWeakLink(link->IsConnected(), Health(0)); }, 15s));
    const Clock::time_point marked = Clock::now();
    EXPECT_TRUE(link->IsConnected()) << "marked only once it dropped";
    // By the time of the mark, the silent controller has sent no frame for at least 2 s.
    EXPECT_GE(Health(0).secondsSinceReply, 2.0);
    ASSERT_TRUE(WaitFor([&] { return view.Count(Refresh::LinkLost) == 1; }, 25s));
    // The drop has to come at least 5 s after the mark.
    EXPECT_GE(Clock::now() - marked, 5s) << "the mark came " << std::chrono::duration<double>(marked - silent).count()
                                         << " s after the silence, the drop only just after it";
}

TEST_F(LinkHealthOnSimulatedRooms, ARestartedControllerCountsAReconnectToday) {
    StartSimulator(1);
    OpenSites();
    CSockKELDRA* link = sites[0]->GetLink();
    ASSERT_TRUE(WaitFor([&] { return link->IsConnected(); }, 10s));
    // The first connection does not count as a reconnect.
    EXPECT_EQ(Health(0).reconnectsToday, 0);
    // Back with a new slot: the next keepalive reply does not match, the link is closed and
    // connects again.
    sim->Apply(0, Action(ActionKind::Restart));
    ASSERT_TRUE(WaitFor([&] { return view.Count(Refresh::LinkLost) == 1; }, 15s));
    ASSERT_TRUE(WaitFor([&] { return link->IsConnected(); }, 15s));
    const LinkHealthFigures f = Health(0);
    EXPECT_EQ(f.reconnectsToday, 1);
    // Reconnects since the start are unsigned, hence 1u.
    EXPECT_EQ(f.reconnects, 1u);
}
