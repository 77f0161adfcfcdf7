// Many site links on the one shared engine, against simulated controllers and plain loopback
// peers: what the engine must keep when it serves them all from one thread.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>

#include "LinkTestSupport.h"
#include "common/tests/LoopbackPeer.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/KELDRA.h"
#include "manager/link/LinkHealth.h"
#include "manager/link/SockKELDRA.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace linktest;
using namespace talvo::keldra;
using talvo::sim::ActionKind;
using talvo::sim::CKeldraSimulator;
using talvo::sim::KeldraSimOptions;
using talvo::sim::ReceivedMessage;
using talvo::sim::SimAction;

namespace {

SimAction Action(ActionKind kind, int value = 0) {
    SimAction action;
    action.kind = kind;
    action.value = value;
    return action;
}

int ThreadsOfThisProcess() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

class LinkEngine : public ::testing::Test {
protected:
    void StartSimulator(int count) {
        KeldraSimOptions options;
        options.count = count;
        sim = std::make_unique<CKeldraSimulator>(options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
    }
    std::string AddressOf(int index) const { return "127.0.0.1:" + std::to_string(sim->GetPort(index)); }
    void OpenSites(int count) {
        views.resize(static_cast<size_t>(count));
        for (int i = static_cast<int>(sites.size()); i < count; ++i) {
            sites.push_back(std::make_unique<CKELDRA>(loop, views[static_cast<size_t>(i)], i, AddressOf(i), errorWatch));
            sites.back()->Create();
            sites.back()->Connect();
        }
    }
    bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
        return loop.RunUntil(pred, timeout);
    }
    bool EverySite(const std::function<bool(const CRecordingRowView&)>& pred) const {
        for (const auto& v : views)
            if (!pred(v)) return false;
        return true;
    }
    // Waits without running the loop, as while the user-interface thread is busy elsewhere.
    bool WaitWithoutTheLoop(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
        Clock::time_point deadline = Clock::now() + timeout;
        while (!pred()) {
            if (Clock::now() >= deadline) return false;
            sim->WaitForActivity(sim->GetActivityCount(), std::min(deadline, Clock::now() + 20ms));
        }
        return true;
    }

    CCountingLoop loop;
    CErrorWatchSettings errorWatch;
    std::deque<CRecordingRowView> views; // grows without moving the views the sites refer to
    std::vector<std::unique_ptr<CKELDRA>> sites;
    std::unique_ptr<CKeldraSimulator> sim;
};

TEST_F(LinkEngine, ABurstRaisedInOneRoundArrivesInOrderAsShortWorkItems) {
    // A client that hands over a hundred calls in one turn, as a building of links losing
    // power at once does.
    struct Burst : CLinkEngine::IClient {
        CLinkEngine* engine = nullptr;
        talvo::IDispatcher* owner = nullptr;
        std::vector<int>* seen = nullptr;
        Clock::time_point OnReadable(Clock::time_point) override { return Clock::time_point::max(); }
        Clock::time_point OnTurn(Clock::time_point) override {
            for (int i = 0; i < 100; ++i)
                engine->HandOver(*owner, [seen = seen, i] { seen->push_back(i); });
            return Clock::time_point::max();
        }
    };
    CLinkEngine engine;
    ASSERT_TRUE(engine.IsRunning());
    std::vector<int> seen;
    Burst burst;
    burst.engine = &engine;
    burst.owner = &loop;
    burst.seen = &seen;
    const CLinkEngine::Handle handle = engine.Register(burst);
    const int posts = loop.Posts();
    engine.Kick(handle);
    ASSERT_TRUE(WaitFor([&] { return seen.size() >= 100; }, 10000ms));
    EXPECT_EQ(loop.Posts() - posts, 4) << "at most " << CLinkEngine::kHandOversPerItem << " calls an item";
    ASSERT_EQ(seen.size(), 100u) << "each call once";
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i) << "in the order raised";
    engine.Unregister(handle);
}

TEST_F(LinkEngine, WhatASocketBroughtReachesTheWindowBeforeTheRoundsOtherTurnsRun) {
    // Links with work of their own in the same round as a controller's datagram: half kicked
    // (commands queued), half with a due time (keepalives).
    struct Busy : CLinkEngine::IClient {
        CLinkEngine* engine = nullptr;
        const CCountingLoop* window = nullptr;
        std::atomic<int>* turns = nullptr;
        Clock::time_point dueAt = Clock::time_point::max();
        bool asked = false;
        uint64_t round = 0;
        int postsAtTurn = 0; // what the window had been handed when this turn ran
        Clock::time_point OnReadable(Clock::time_point) override { return Clock::time_point::max(); }
        Clock::time_point OnTurn(Clock::time_point) override {
            if (!asked) {
                asked = true;
                return dueAt;
            }
            round = engine->GetRounds();
            postsAtTurn = window->Posts();
            ++*turns;
            return Clock::time_point::max();
        }
    };
    // Holds the engine thread in one turn until the test lets it go, so that the datagram and
    // the other turns meet in the round after.
    struct Blocker : CLinkEngine::IClient {
        std::atomic<bool> holding{false}, release{false};
        Clock::time_point OnReadable(Clock::time_point) override { return Clock::time_point::max(); }
        Clock::time_point OnTurn(Clock::time_point) override {
            holding = true;
            for (auto until = Clock::now() + 10s; !release && Clock::now() < until;)
                std::this_thread::sleep_for(1ms);
            return Clock::time_point::max();
        }
    };
    // A controller's socket: reads what came and hands a call to the window.
    struct Speaker : CLinkEngine::IClient {
        CLinkEngine* engine = nullptr;
        talvo::IDispatcher* owner = nullptr;
        int fd = -1;
        uint64_t round = 0;
        std::atomic<bool>* handled = nullptr;
        Clock::time_point OnReadable(Clock::time_point) override {
            char buffer[64];
            while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
            }
            round = engine->GetRounds();
            engine->HandOver(*owner, [handled = handled] { *handled = true; });
            return Clock::time_point::max();
        }
        Clock::time_point OnTurn(Clock::time_point) override { return Clock::time_point::max(); }
    };

    CLinkEngine engine;
    ASSERT_TRUE(engine.IsRunning());
    std::atomic<int> turns{0};
    std::atomic<bool> handled{false};
    constexpr int kBusy = 200;
    const Clock::time_point dueAt = Clock::now() + 300ms;
    std::vector<std::unique_ptr<Busy>> busy;
    std::vector<CLinkEngine::Handle> handles;
    for (int i = 0; i < kBusy; ++i) {
        busy.push_back(std::make_unique<Busy>());
        busy.back()->engine = &engine;
        busy.back()->window = &loop;
        busy.back()->turns = &turns;
        if (i % 2) busy.back()->dueAt = dueAt;
        handles.push_back(engine.Register(*busy.back()));
        engine.Kick(handles.back()); // the first turn names the due time, if any
    }
    LoopbackPeer controller;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    Speaker speaker;
    speaker.engine = &engine;
    speaker.owner = &loop;
    speaker.fd = fd;
    speaker.handled = &handled;
    const CLinkEngine::Handle speakerHandle = engine.Register(speaker);
    ASSERT_TRUE(engine.Watch(speakerHandle, fd));
    // Registered before the hold: a registration waits for the engine's round to end.
    Blocker blocker;
    const CLinkEngine::Handle blockerHandle = engine.Register(blocker);
    engine.Kick(blockerHandle);

    for (auto until = Clock::now() + 10s; !blocker.holding && Clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(blocker.holding);
    const int postsBefore = loop.Posts();
    // While the engine is held: the datagram arrives, half the links are kicked, and the
    // other half's due time passes.
    ASSERT_TRUE(controller.sendTo(address, "status"));
    for (int i = 0; i < kBusy; i += 2)
        engine.Kick(handles[static_cast<size_t>(i)]);
    while (Clock::now() <= dueAt + 10ms)
        std::this_thread::sleep_for(5ms);
    blocker.release = true;

    ASSERT_TRUE(WaitFor([&] { return handled.load() && turns.load() == kBusy; }, 10000ms));
    for (const auto& b : busy) {
        ASSERT_EQ(b->round, speaker.round) << "the datagram and every other turn fell in one round";
        ASSERT_EQ(b->postsAtTurn, postsBefore + 1) << "the datagram's call waited for the round's other turns";
    }

    for (CLinkEngine::Handle handle : handles)
        engine.Unregister(handle);
    engine.Unregister(blockerHandle);
    engine.Unregister(speakerHandle);
    ::close(fd);
}

TEST_F(LinkEngine, NoticesCarryTheRecordTheyDescribeWhileTheWindowIsBusy) {
    StartSimulator(1);
    OpenSites(1);
    CKELDRA& site = *sites[0];
    // The window has shown the first record: no notice of it is still on its way.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto& seen = views[0].refreshes;
            return !seen.empty() && seen.back().kind == Refresh::Status && seen.back().current[0] == kStartMark;
        },
        10000ms));
    size_t before = views[0].refreshes.size();
    // The loop does not run: both changes arrive while the window is busy, and the link goes on.
    sim->Apply(0, Action(ActionKind::Power, kPwrSystem));
    ASSERT_TRUE(WaitWithoutTheLoop([&] { return site.GetLink()->GetCurrentRecord()[kOffPwr] == kPwrSystem; }, 10000ms));
    sim->Apply(0, Action(ActionKind::Power, kPwrSystem | kPwrPc));
    ASSERT_TRUE(WaitWithoutTheLoop(
        [&] { return site.GetLink()->GetCurrentRecord()[kOffPwr] == (kPwrSystem | kPwrPc); }, 10000ms));
    EXPECT_EQ(views[0].refreshes.size(), before);
    // Each refresh then shows the record its own change brought, in order.
    ASSERT_TRUE(WaitFor([&] { return views[0].refreshes.size() >= before + 2; }, 10000ms));
    ASSERT_EQ(views[0].refreshes.size(), before + 2);
    EXPECT_EQ(views[0].refreshes[before].kind, Refresh::Status);
    EXPECT_EQ(views[0].refreshes[before].current[kOffPwr], kPwrSystem);
    EXPECT_EQ(views[0].refreshes[before + 1].current[kOffPwr], kPwrSystem | kPwrPc);
    // Outside a notice the link shows its latest state.
    EXPECT_EQ(site.GetLink()->GetCurrentRecord()[kOffPwr], kPwrSystem | kPwrPc);
}

TEST_F(LinkEngine, ManyUnreachableSitesTimingOutTogetherAreEachAnnouncedOnceAndRetried) {
    const int n = 60;
    StartSimulator(n);
    sim->Apply(0, -1, Action(ActionKind::Silent));
    OpenSites(n);
    // All first requests went out in the same round, so their time-outs fall due together.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (int i = 0; i < n; ++i) {
                size_t requests = 0;
                for (const auto& m : sim->GetReceived(i))
                    requests += m.code == DEF_KELDRA_TCPMSG_CONNECTION;
                if (requests < 3) return false;
            }
            return true;
        },
        30000ms));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(views[i].Count(Refresh::ConnectionFailed), 1) << "site " << i;
        EXPECT_EQ(views[i].refreshes.front().kind, Refresh::ConnectionFailed) << "site " << i;
        std::vector<ReceivedMessage> requests = sim->GetReceived(i);
        for (size_t k = 1; k < requests.size(); ++k)
            EXPECT_GE(std::chrono::duration<double>(requests[k].at - requests[k - 1].at).count(), 2.5)
                << "site " << i << " request " << k;
    }
}

TEST_F(LinkEngine, ManySitesFallingSilentTogetherAreEachLostOnceAndComeBack) {
    const int n = 30;
    StartSimulator(n);
    OpenSites(n);
    ASSERT_TRUE(WaitFor([&] { return EverySite([](const auto& v) { return v.Count(Refresh::LinkUp) == 1; }); },
                        20000ms));
    sim->Apply(0, -1, Action(ActionKind::Silent));
    ASSERT_TRUE(WaitFor([&] { return EverySite([](const auto& v) { return v.Count(Refresh::LinkLost) >= 1; }); },
                        40000ms));
    sim->Apply(0, -1, Action(ActionKind::Speak));
    ASSERT_TRUE(WaitFor([&] { return EverySite([](const auto& v) { return v.Count(Refresh::LinkUp) >= 2; }); },
                        30000ms));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(views[i].Count(Refresh::LinkLost), 1) << "site " << i;
        int unanswered = 0;
        for (const auto& m : sim->GetReceived(i))
            unanswered += m.code == DEF_KELDRA_TCPMSG_KEEPALIVE && !m.answered;
        EXPECT_EQ(unanswered, 5) << "site " << i;
    }
}

TEST_F(LinkEngine, ThreadsDoNotGrowWithTheNumberOfSites) {
    const int n = 200;
    StartSimulator(n);
    OpenSites(1);
    ASSERT_TRUE(WaitFor([&] { return views[0].Count(Refresh::LinkUp) == 1; }, 10000ms));
    int withOneSite = ThreadsOfThisProcess();
    OpenSites(n);
    ASSERT_TRUE(WaitFor([&] { return EverySite([](const auto& v) { return v.Count(Refresh::LinkUp) == 1; }); },
                        20000ms));
    EXPECT_EQ(ThreadsOfThisProcess(), withOneSite);
    for (const auto& site : sites)
        EXPECT_EQ(site->GetLink()->GetReceiveThreadStarts(), 0);
}

// A connection reply worked out by hand: slot, the system type "KELDRA", version 1.4.9.2.
std::string ConnectionReply(uint8_t slot) {
    std::string frame(29, '\0');
    frame[0] = '\xF1';
    frame[1] = '\x53';
    frame[2] = static_cast<char>(slot);
    frame.replace(4, 6, "KELDRA");
    frame[23] = 1, frame[24] = 4, frame[25] = 9, frame[26] = 2;
    unsigned sum = 0;
    for (int i = 1; i <= 26; ++i)
        sum += static_cast<uint8_t>(frame[i]);
    frame[27] = static_cast<char>(sum & 0x7F);
    frame[28] = '\xFE';
    return frame;
}

TEST_F(LinkEngine, EmptyAndForeignDatagramsAreIgnored) {
    LoopbackPeer controller;
    LoopbackPeer stranger;
    views.resize(1);
    CKELDRA site(loop, views[0], 0, "127.0.0.1:" + std::to_string(controller.port()), errorWatch);
    site.Create();
    ASSERT_TRUE(site.Connect());
    auto request = controller.receive();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(*request, std::string("\xF1\x13\x13\xFE", 4));
    sockaddr_in link{};
    link.sin_family = AF_INET;
    link.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    link.sin_port = htons(controller.lastSenderPort());
    // An empty datagram from the controller, then a reply from someone else, then the real one.
    ASSERT_TRUE(controller.reply(""));
    ASSERT_TRUE(stranger.sendTo(link, ConnectionReply(7)));
    ASSERT_TRUE(controller.reply(ConnectionReply(3)));
    ASSERT_TRUE(WaitFor([&] { return views[0].Count(Refresh::LinkUp) == 1; }, 10000ms));
    EXPECT_EQ(views[0].Last(Refresh::LinkUp)->slot, 3);
    EXPECT_EQ(site.GetLink()->GetSlotNumber(), 3);
    EXPECT_EQ(site.GetLink()->GetVersion(), 0x01040902u);
    // The link reads on: the keepalive that follows carries slot 3 (F1 12 03 15 FE).
    std::optional<std::string> next;
    do
        next = controller.receive();
    while (next && (*next)[1] != '\x12');
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, std::string("\xF1\x12\x03\x15\xFE", 5));
}

TEST_F(LinkEngine, AKeepaliveAnsweredWithTheLinksOwnSlotWakesNoWindowAndAnotherSlotDoes) {
    LoopbackPeer controller;
    std::vector<KeldraNotice> notices;
    CSockKELDRA link(loop, [&](const KeldraNotice& notice) { notices.push_back(notice); }, errorWatch);
    ASSERT_TRUE(link.Connect("127.0.0.1:" + std::to_string(controller.port())));
    link.QueueConnectionRequest();
    ASSERT_TRUE(controller.receive().has_value());
    ASSERT_TRUE(controller.reply(ConnectionReply(3)));
    ASSERT_TRUE(WaitFor([&] { return link.IsConnected(); }, 10000ms));
    std::optional<std::string> request;
    do
        request = controller.receive();
    while (request && (*request)[1] != '\x12');
    ASSERT_TRUE(request.has_value()) << "no keepalive came";
    // Its answer with slot 3 (F1 52 03 55 FE), then one with slot 4 (F1 52 04 56 FE).
    ASSERT_TRUE(controller.reply(std::string("\xF1\x52\x03\x55\xFE", 5)));
    ASSERT_TRUE(controller.reply(std::string("\xF1\x52\x04\x56\xFE", 5)));
    auto keepaliveNotices = [&] {
        std::vector<KeldraNotice> found;
        for (const auto& n : notices)
            if (n.message == RWM_SOCKKELDRA__RXDATA && n.code == DEF_KELDRA_TCPMSG_KEEPALIVE) found.push_back(n);
        return found;
    };
    ASSERT_TRUE(WaitFor([&] { return !keepaliveNotices().empty(); }, 10000ms));
    const auto found = keepaliveNotices();
    ASSERT_EQ(found.size(), 1u) << "only the answer with another slot reaches the window";
    EXPECT_EQ(found[0].argument, 0) << "the answer with the link's own slot was handed over";
    EXPECT_TRUE(link.GetHealth(LocalDayToday()).hasReply);
}

} // namespace
