// Site links against simulated controllers over loopback UDP.
#include <gtest/gtest.h>
#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "LinkTestSupport.h"
#include "common/HostResolver.h"
#include "common/tests/LoopbackPeer.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/KELDRA.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace linktest;
using namespace talvo::keldra;
using talvo::sim::ActionKind;
using talvo::sim::CKeldraSimulator;
using talvo::sim::KeldraSimOptions;
using talvo::sim::ReceivedMessage;
using talvo::sim::SimAction;

namespace {

SimAction Action(ActionKind kind, int value = 0, double amount = 0) {
    SimAction action;
    action.kind = kind;
    action.value = value;
    action.amount = amount;
    return action;
}

std::vector<ReceivedMessage> WithCode(const std::vector<ReceivedMessage>& all, uint8_t code) {
    std::vector<ReceivedMessage> out;
    for (const auto& m : all)
        if (m.code == code) out.push_back(m);
    return out;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

class SiteLink : public ::testing::Test {
protected:
    void StartSimulator(int count, std::chrono::milliseconds restartSilence = 3000ms) {
        KeldraSimOptions options;
        options.count = count;
        options.timing.restartSilence = restartSilence;
        options.timing.motorRunTime = 300ms;
        sim = std::make_unique<CKeldraSimulator>(options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
    }
    std::string AddressOf(int index) const { return "127.0.0.1:" + std::to_string(sim->GetPort(index)); }

    std::unique_ptr<CKELDRA> OpenSite(const std::string& address, CRecordingRowView& rowView) {
        auto site = std::make_unique<CKELDRA>(loop, rowView, 0, address, errorWatch);
        site->Create();
        site->Connect();
        return site;
    }
    bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 10000ms) {
        return loop.RunUntil(pred, timeout);
    }
    // The first status record arrived (a record of all-zero flags changes nothing on the row).
    bool WaitForFirstStatus(CKELDRA& site) {
        return WaitFor([&] { return site.GetLink()->GetCurrentRecord()[0] == kStartMark; });
    }
    bool WaitForReceived(int index, uint8_t code, size_t count, std::chrono::milliseconds timeout) {
        return WaitFor([&] { return WithCode(sim->GetReceived(index), code).size() >= count; }, timeout);
    }

    CCountingLoop loop;
    CErrorWatchSettings errorWatch;
    CRecordingRowView view;
    std::unique_ptr<CKeldraSimulator> sim;
};

// A name server of the test's own: "room.campus.test" is held until released, then found at
// the loopback address; every other name is held for good (until the test ends). Whether a
// lookup is being held shows while it is.
class HeldNames {
public:
    HeldNames() {
        talvo::SetHostResolver([state = m_state](const std::string& host, in_addr& address) {
            std::unique_lock<std::mutex> lock(state->lock);
            ++state->held;
            // Bounded, so that a lookup made on the loop's own thread comes back and fails the test.
            state->changed.wait_for(lock, 20s, [&] { return state->ended || (host == "room.campus.test" && state->released); });
            --state->held;
            if (host != "room.campus.test" || !state->released) return EAI_AGAIN;
            address.s_addr = htonl(INADDR_LOOPBACK);
            return 0;
        });
    }
    ~HeldNames() {
        {
            std::lock_guard<std::mutex> lock(m_state->lock);
            m_state->ended = true;
        }
        m_state->changed.notify_all();
        talvo::SetHostResolver(nullptr);
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_state->lock);
            m_state->released = true;
        }
        m_state->changed.notify_all();
    }
    int Held() const {
        std::lock_guard<std::mutex> lock(m_state->lock);
        return m_state->held;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        int held = 0;
        bool released = false;
        bool ended = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

TEST_F(SiteLink, ConnectsAndShowsTheControllersStatus) {
    StartSimulator(1);
    sim->Apply(0, Action(ActionKind::Power, kPwrSystem | kPwrProjector));
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitFor([&] { return view.Count(Refresh::Status) >= 1; }));
    EXPECT_EQ(view.refreshes.front().kind, Refresh::LinkUp);
    const Refresh* status = view.Last(Refresh::Status);
    EXPECT_EQ(status->current[kOffPwr], kPwrSystem | kPwrProjector);
    EXPECT_EQ(status->current[0], kStartMark);
    CSockKELDRA* link = site->GetLink();
    EXPECT_TRUE(link->IsConnected());
    EXPECT_EQ(link->GetSlotNumber(), sim->GetSlot(0));
    auto systemType = link->GetSystemType();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(systemType.data())), "KELDRA-LR200");
    EXPECT_EQ(link->GetVersion(), 0x01040902u);
}

TEST_F(SiteLink, StatusChangesReachTheRowButUnwatchedErrorBitsDoNot) {
    StartSimulator(1);
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitForFirstStatus(*site));
    size_t before = view.refreshes.size();
    // The projector error is not watched by default: the bit is cleared and nothing changes.
    sim->Apply(0, Action(ActionKind::Error, kErrProjector));
    sim->Apply(0, Action(ActionKind::Power, kPwrPc));
    ASSERT_TRUE(WaitFor([&] {
        const Refresh* last = view.Last(Refresh::Status);
        return view.refreshes.size() > before && last && last->current[kOffPwr] == kPwrPc;
    }));
    // No status the row was given shows the unwatched bit (a slow run may also bring a lost
    // and found link between them).
    for (size_t i = before; i < view.refreshes.size(); ++i)
        if (view.refreshes[i].kind == Refresh::Status) {
            EXPECT_EQ(view.refreshes[i].current[kOffErr], 0) << i;
        }
    // A watched bit does change the row.
    before = view.refreshes.size();
    sim->Apply(0, Action(ActionKind::Error, kErrProjector | kErrKeypad));
    ASSERT_TRUE(WaitFor([&] {
        const Refresh* last = view.Last(Refresh::Status);
        return view.refreshes.size() > before && last && last->current[kOffErr] == kErrKeypad;
    }));
}

TEST_F(SiteLink, MemoryWritesReachTheControllerAndChangeItsStatus) {
    StartSimulator(1);
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitForFirstStatus(*site));
    site->GetLink()->QueueMemoryWrite(kAddrSystemPower, 1);
    site->GetLink()->QueueMemoryWrite(kAddrMotorControl, kMcMotor1Down);
    ASSERT_TRUE(WaitFor([&] {
        const Refresh* last = view.Last(Refresh::Status);
        return last && last->current[kOffPwr] == kPwrSystem && (last->current[kOffMs] & 0x0F) == kMotorDown;
    }));
    auto writes = WithCode(sim->GetReceived(0), DEF_KELDRA_TCPMSG_DMA);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].address, kAddrSystemPower);
    EXPECT_EQ(writes[0].data, 1);
    EXPECT_EQ(writes[1].address, kAddrMotorControl);
    EXPECT_EQ(writes[1].data, kMcMotor1Down);
    // The screen stops after its run time.
    ASSERT_TRUE(WaitFor([&] { return (view.refreshes.back().current[kOffMs] & 0x0F) == 0; }));
}

TEST_F(SiteLink, AnAnsweredWriteIsFollowedByAStatusRequestSoTheRowShowsItsEffectAtOnce) {
    StartSimulator(1);
    // A controller that sends its status only when asked: without the request that follows a
    // write, its effect would show at the next periodic request, ten seconds on.
    SimAction quiet = Action(ActionKind::Push, 0);
    sim->Apply(0, quiet);
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitForFirstStatus(*site));
    const size_t statusRequestsBefore = WithCode(sim->GetReceived(0), DEF_KELDRA_TCPMSG_STATDATA).size();
    const Clock::time_point written = Clock::now();
    site->GetLink()->QueueMemoryWrite(kAddrSystemPower, 1);
    ASSERT_TRUE(WaitFor(
        [&] {
            const Refresh* last = view.Last(Refresh::Status);
            return last && last->current[kOffPwr] == kPwrSystem;
        },
        std::chrono::milliseconds((CSockKELDRA::kStatusIntervalSeconds - 1) * 1000)))
        << "the row did not show the write before the periodic status request";
    EXPECT_LT(Seconds(view.Last(Refresh::Status)->at - written), CSockKELDRA::kStatusIntervalSeconds - 1);
    const auto received = sim->GetReceived(0);
    const auto write = std::find_if(received.begin(), received.end(),
                                    [](const ReceivedMessage& m) { return m.code == DEF_KELDRA_TCPMSG_DMA; });
    ASSERT_NE(write, received.end());
    EXPECT_TRUE(std::any_of(write, received.end(),
                            [](const ReceivedMessage& m) { return m.code == DEF_KELDRA_TCPMSG_STATDATA; }))
        << "a status request went out after the write";
    EXPECT_GT(WithCode(received, DEF_KELDRA_TCPMSG_STATDATA).size(), statusRequestsBefore);
}

TEST_F(SiteLink, UnreachableControllerIsAnnouncedOnceAndRetriedEveryThreeSeconds) {
    StartSimulator(1);
    sim->Apply(0, Action(ActionKind::Silent));
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitForReceived(0, DEF_KELDRA_TCPMSG_CONNECTION, 3, 20000ms));
    auto requests = WithCode(sim->GetReceived(0), DEF_KELDRA_TCPMSG_CONNECTION);
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_GE(Seconds(requests[i].at - requests[i - 1].at), 2.5) << "request " << i;
    ASSERT_TRUE(WaitFor([&] { return view.refreshes.size() >= 2; }));
    EXPECT_EQ(view.Count(Refresh::ConnectionFailed), 1);
    EXPECT_EQ(view.refreshes.front().kind, Refresh::ConnectionFailed);
    EXPECT_FALSE(site->GetLink()->IsConnected());
    EXPECT_TRUE(site->GetLink()->GetFailureReported());
    // Only connection requests went out: nothing is queued on a link that never came up.
    EXPECT_EQ(sim->GetReceived(0).size(), requests.size());
}

TEST_F(SiteLink, ControllerThatFallsSilentIsLostAfterTheFifthMissedKeepalive) {
    StartSimulator(1);
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitForFirstStatus(*site));
    Clock::time_point silentFrom = Clock::now();
    sim->Apply(0, Action(ActionKind::Silent));
    ASSERT_TRUE(WaitFor([&] { return view.Count(Refresh::LinkLost) >= 1; }, 40000ms));
    double lostAfter = Seconds(view.Last(Refresh::LinkLost)->at - silentFrom);
    EXPECT_GE(lostAfter, 12.0); // five keepalives 3 s apart, each given 1 s
    auto keepalives = WithCode(sim->GetReceived(0), DEF_KELDRA_TCPMSG_KEEPALIVE);
    int unanswered = 0;
    for (const auto& k : keepalives)
        unanswered += !k.answered;
    EXPECT_EQ(unanswered, 5);
    // The link comes back on its own once the controller answers again.
    sim->Apply(0, Action(ActionKind::Speak));
    ASSERT_TRUE(WaitFor([&] { return view.Count(Refresh::LinkUp) >= 2; }, 15000ms));
    EXPECT_EQ(view.Count(Refresh::LinkLost), 1);
    EXPECT_EQ(view.Count(Refresh::ConnectionFailed), 0);
}

TEST_F(SiteLink, RebootWithANewSlotNumberClosesAndReconnects) {
    StartSimulator(1, 1000ms);
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitForFirstStatus(*site));
    uint8_t oldSlot = site->GetLink()->GetSlotNumber();
    site->GetLink()->QueueMemoryWrite(kAddrRestart, 1);
    ASSERT_TRUE(WaitFor([&] { return view.Count(Refresh::LinkUp) >= 2; }, 20000ms));
    EXPECT_EQ(view.Count(Refresh::LinkLost), 1);
    EXPECT_EQ(view.Last(Refresh::LinkUp)->slot, sim->GetSlot(0));
    EXPECT_NE(sim->GetSlot(0), oldSlot);
    EXPECT_EQ(site->GetLink()->GetSlotNumber(), sim->GetSlot(0));
}

TEST_F(SiteLink, UnansweredStatusRequestIsRepeatedAboutEveryTwoSecondsWhileKeepalivesGoOn) {
    StartSimulator(1);
    // Status requests stay unanswered from the start. The connection asks for the status twice
    // (the owner and the send thread); that must not start two retry chains, which would keep
    // the queue busy for good and starve the keepalives.
    sim->Apply(0, Action(ActionKind::Ignore, DEF_KELDRA_TCPMSG_STATDATA));
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitForReceived(0, DEF_KELDRA_TCPMSG_STATDATA, 6, 25000ms));
    auto requests = WithCode(sim->GetReceived(0), DEF_KELDRA_TCPMSG_STATDATA);
    // One retry chain repeats a request 2 s after the last one went out (1 s time-out, 1 s
    // timer). The owner's request at the connection and the send thread's periodic one (every
    // 10 s) may each slip in once between; two chains would make every gap about 1 s.
    int shortGaps = 0;
    for (size_t i = 1; i < requests.size(); ++i)
        shortGaps += Seconds(requests[i].at - requests[i - 1].at) < 1.8;
    EXPECT_LE(shortGaps, 2) << "of " << requests.size() - 1 << " gaps";
    auto keepalives = WithCode(sim->GetReceived(0), DEF_KELDRA_TCPMSG_KEEPALIVE);
    EXPECT_GE(keepalives.size(), 2u);
    for (const auto& k : keepalives)
        EXPECT_TRUE(k.answered);
    EXPECT_TRUE(site->GetLink()->IsConnected());
    EXPECT_EQ(view.Count(Refresh::LinkLost), 0);
}

TEST_F(SiteLink, AddressChangeSendsTheDisconnectToTheOldControllerFirst) {
    StartSimulator(2);
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitFor([&] { return view.Count(Refresh::LinkUp) == 1; }));
    site->ChangeAddress(AddressOf(1));
    ASSERT_TRUE(WaitFor([&] { return view.Count(Refresh::LinkUp) == 2; }));
    auto disconnects = WithCode(sim->GetReceived(0), DEF_KELDRA_TCPMSG_DISCONNECT);
    auto connections = WithCode(sim->GetReceived(1), DEF_KELDRA_TCPMSG_CONNECTION);
    ASSERT_GE(disconnects.size(), 1u);
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_LT(disconnects.front().sequence, connections.front().sequence);
    EXPECT_EQ(site->GetAddress(), AddressOf(1));
}

TEST_F(SiteLink, SitesWithoutAUsableAddressNeverSend) {
    const char* addresses[] = {"", ":65000", "127.0.0.1:99999", "127.0.0.1:-1"};
    std::vector<std::unique_ptr<CKELDRA>> sites;
    for (const char* address : addresses)
        sites.push_back(OpenSite(address, view));
    // One retry cycle of the reconnect timer.
    loop.runFor(3500ms);
    for (size_t i = 0; i < sites.size(); ++i) {
        CSockKELDRA* link = sites[i]->GetLink();
        EXPECT_FALSE(link->IsConnected()) << addresses[i];
        EXPECT_LT(link->GetState(), CWinSockWrapper::kStatePeerSet) << addresses[i];
        EXPECT_EQ(link->GetReceiveThreadStarts(), 0) << addresses[i];
    }
    // A site without an address stays as it is; a port out of range shows once on its row
    // (and so in the error pane with its reason), not again at each retry.
    EXPECT_EQ(sites[0]->GetLink()->GetAddressProblem(), AddressProblem::NoHost);
    EXPECT_EQ(sites[2]->GetLink()->GetAddressProblem(), AddressProblem::BadPort);
    EXPECT_EQ(sites[3]->GetLink()->GetAddressProblem(), AddressProblem::BadPort);
    EXPECT_EQ(view.refreshes.size(), 2u);
    for (const Refresh& refresh : view.refreshes) EXPECT_FALSE(refresh.connected);
}

TEST_F(SiteLink, MalformedAndUnknownRepliesAreDropped) {
    struct Row {
        const char* name;
        talvo::sim::ReplyFault fault;
        bool connects;
    } rows[] = {
        {"a wrong checksum", talvo::sim::ReplyFault::BadChecksum, false},
        {"a wrong end mark", talvo::sim::ReplyFault::BadEndMark, false},
        {"a truncated reply", talvo::sim::ReplyFault::Truncated, false},
        {"an unknown code", talvo::sim::ReplyFault::UnknownCode, false},
        {"garbage", talvo::sim::ReplyFault::Garbage, false},
        {"two messages in one datagram (the first counts)", talvo::sim::ReplyFault::TwoMessages, true},
    };
    const int n = static_cast<int>(std::size(rows));
    StartSimulator(n);
    std::vector<CRecordingRowView> views(n);
    std::vector<std::unique_ptr<CKELDRA>> sites;
    for (int i = 0; i < n; ++i) {
        SimAction spoil = Action(ActionKind::Malformed);
        spoil.fault = rows[i].fault;
        sim->Apply(i, spoil);
        sites.push_back(OpenSite(AddressOf(i), views[i]));
    }
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& v : views)
            if (v.refreshes.empty()) return false;
        return true;
    }));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(sites[i]->GetLink()->IsConnected(), rows[i].connects) << rows[i].name;
        EXPECT_EQ(views[i].refreshes.front().kind, rows[i].connects ? Refresh::LinkUp : Refresh::ConnectionFailed)
            << rows[i].name;
    }
}

TEST_F(SiteLink, EmptyAndForeignDatagramsToTheLinksPortLeaveItUpAndReceiving) {
    StartSimulator(1);
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitForFirstStatus(*site));
    auto received = sim->GetReceived(0);
    ASSERT_FALSE(received.empty());
    sockaddr_in link{};
    link.sin_family = AF_INET;
    link.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    link.sin_port = htons(received.back().senderPort);
    ASSERT_NE(link.sin_port, 0);

    // Anyone on the network: an empty datagram, then a well-formed status reply with every
    // power bit set (F1 55 ERR PWR MS MC, checksum 0x55 + 0x07, FE).
    LoopbackPeer stranger;
    ASSERT_TRUE(stranger.sendTo(link, ""));
    ASSERT_TRUE(stranger.sendTo(link, std::string("\xF1\x55\x00\x07\x00\x00\x5C\xFE", 8)));
    // The controller's own next change must still reach the row.
    sim->Apply(0, Action(ActionKind::Power, kPwrPc));
    ASSERT_TRUE(WaitFor([&] {
        const Refresh* last = view.Last(Refresh::Status);
        return last && last->current[kOffPwr] == kPwrPc;
    })) << "the link stopped receiving";
    for (const Refresh& r : view.refreshes)
        EXPECT_NE(r.current[kOffPwr], 0x07) << "a stranger's status reached the row";
    EXPECT_EQ(view.Count(Refresh::LinkLost), 0);
    EXPECT_TRUE(site->GetLink()->IsConnected());
}

TEST_F(SiteLink, DestroyingTheSiteReleasesAThreadWaitingForTheUserInterface) {
    StartSimulator(1);
    auto site = OpenSite(AddressOf(0), view);
    ASSERT_TRUE(WaitForFirstStatus(*site));
    // The loop stops running: the status change below leaves the receive thread waiting in a
    // synchronous notice for this thread, which now destroys the site.
    int posts = loop.Posts();
    sim->Apply(0, Action(ActionKind::Power, kPwrSystem));
    // The record is stored just before the notice goes out.
    Clock::time_point deadline = Clock::now() + 10s;
    while (site->GetLink()->GetCurrentRecord()[kOffPwr] != kPwrSystem && Clock::now() < deadline)
        sim->WaitForActivity(sim->GetActivityCount(), Clock::now() + 20ms);
    ASSERT_TRUE(loop.WaitForPosts(posts + 1, 10000ms));
    size_t before = view.refreshes.size();
    site.reset();
    // The queued notice must not reach the destroyed site.
    loop.runFor(100ms);
    EXPECT_EQ(view.refreshes.size(), before);
    auto disconnects = WithCode(sim->GetReceived(0), DEF_KELDRA_TCPMSG_DISCONNECT);
    EXPECT_EQ(disconnects.size(), 1u);
}

} // namespace

// The window's thread starts a link on a host name whose lookup hangs: Connect comes back while
// the name server still holds the lookup; the link connects once the answer comes. A name
// that gets no answer within the time-out is the site's address problem, while the lookup
// still hangs.
TEST_F(SiteLink, AHostNameIsLookedUpOffTheWindowThreadWithinATimeOut) {
    StartSimulator(1);
    HeldNames names;
    auto site = OpenSite("room.campus.test:" + std::to_string(sim->GetPort(0)), view);
    EXPECT_TRUE(WaitFor([&] { return names.Held() == 1; }, 5000ms)) << "Connect came back only after the lookup ended";
    EXPECT_FALSE(site->GetLink()->IsConnected());
    EXPECT_EQ(site->GetLink()->GetAddressProblem(), AddressProblem::None);
    names.Release();
    ASSERT_TRUE(WaitFor([&] { return site->GetLink()->IsConnected(); })) << "the answer connects the link";
    EXPECT_TRUE(WaitForFirstStatus(*site));

    CRecordingRowView otherView;
    auto silent = OpenSite("nowhere.campus.test:5000", otherView);
    EXPECT_TRUE(WaitFor([&] { return names.Held() == 1; }, 5000ms)) << "Connect came back only after the lookup ended";
    ASSERT_TRUE(WaitFor([&] { return silent->GetLink()->GetAddressProblem() == AddressProblem::HostNotFound; },
                        CSockKELDRA::kNameLookupTimeout + 5000ms));
    EXPECT_EQ(names.Held(), 1) << "the lookup still hangs: the time-out decided";
    EXPECT_FALSE(silent->GetLink()->IsConnected());
}
