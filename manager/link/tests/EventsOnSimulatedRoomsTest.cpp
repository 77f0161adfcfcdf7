// Events of real site links against simulated controllers, as the grid's refresh records them.
#include <gtest/gtest.h>
#include <netdb.h>

#include <atomic>
#include <memory>

#include "EventTestSupport.h"
#include "LinkTestSupport.h"
#include "PrivateLoopback.h"
#include "common/HostResolver.h"
#include "manager/link/ErrorWatchSettings.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace eventtest;
using namespace linktest;
using talvo::sim::ActionKind;
using talvo::sim::CKeldraSimulator;
using talvo::sim::KeldraSimOptions;
using talvo::sim::SimAction;

namespace {

// A grid of one row whose refresh runs the event recorder.
class CRecordingGrid : public IKeldraRowView {
public:
    explicit CRecordingGrid(CEventRecorder& recorder) : m_recorder(recorder) {}
    void RefreshRow(CKELDRA& site) override { m_recorder.Refresh(*site.GetLink(), row); }
    SiteRow row;

private:
    CEventRecorder& m_recorder;
};

class EventsOnSimulatedRooms : public ::testing::Test {
protected:
    EventsOnSimulatedRooms()
        : eventSettings(settings), recorder(eventSettings, errorWatch, clock, KeyText), grid(recorder) {
        recorder.SetEventLog(&log);
    }
    void StartSimulator() {
        KeldraSimOptions options;
        sim = std::make_unique<CKeldraSimulator>(options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
    }
    void OpenSite() {
        site = std::make_unique<CKELDRA>(loop, grid, 0, "127.0.0.1:" + std::to_string(sim->GetPort(0)), errorWatch);
        site->Create();
        site->Connect();
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const auto& r : log.rows)
            out.push_back(r[5]);
        return out;
    }
    std::size_t ConnectionRequests() const {
        std::size_t n = 0;
        for (const auto& m : sim->GetReceived(0))
            n += m.code == DEF_KELDRA_TCPMSG_CONNECTION;
        return n;
    }
    void TearDown() override {
        site.reset();
        if (sim) sim->Stop();
    }

    talvo::ManagerSettings settings;
    CManagerEventSettings eventSettings;
    CErrorWatchSettings errorWatch;
    talvo::CSystemClock clock;
    CEventRecorder recorder;
    CRecordingGrid grid;
    CLogRows log;
    CCountingLoop loop;
    std::unique_ptr<CKeldraSimulator> sim;
    std::unique_ptr<CKELDRA> site;
};

} // namespace

TEST_F(EventsOnSimulatedRooms, AConnectingSiteReportsTheLinkThenItsPowerState) {
    StartSimulator();
    SimAction power;
    power.kind = ActionKind::Power;
    power.value = kPwrSystem | kPwrProjector;
    sim->Apply(0, power);
    OpenSite();
    ASSERT_TRUE(loop.RunUntil([&] { return log.rows.size() >= 3; }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(Events(), (std::vector<std::string>{"<IDS_LOG_CONNECTION>", "<IDS_LOG_SYSTEM_ON>", "<IDS_LOG_PROJ_ON>"}));
    EXPECT_EQ(grid.row.state, -1);
    EXPECT_EQ(site->GetLink()->RecentEvents().size(), 6u);
}

TEST_F(EventsOnSimulatedRooms, AControllerThatNeverAnswersGivesOneFailureForTheWholeStreak) {
    StartSimulator();
    SimAction silent;
    silent.kind = ActionKind::Silent; // for ever
    sim->Apply(0, silent);
    OpenSite();
    ASSERT_TRUE(loop.RunUntil([&] { return ConnectionRequests() >= 3; }, std::chrono::milliseconds(30000)))
        << "the link tries again";
    loop.RunUntil([] { return false; }, std::chrono::milliseconds(1500)); // the last attempt's time-out
    EXPECT_EQ(Events(), std::vector<std::string>{"<IDS_LOG_CONNECTIONFAILED>"});
    EXPECT_EQ(grid.row.state, 0);
}

TEST_F(EventsOnSimulatedRooms, ASiteThisComputerHasNoPortForSaysTheFailureIsLocal) {
    std::string why;
    if (!EnterPrivateLoopback(why)) GTEST_SKIP() << why;
    StartSimulator(); // its controllers take their ports before the range shrinks
    // Every port the kernel may give the site's socket is taken.
    ASSERT_TRUE(SetLocalPortRange(61000, 61001));
    int held[2] = {HoldUdpPort(61000), HoldUdpPort(61001)};
    ASSERT_GE(held[0], 0);
    ASSERT_GE(held[1], 0);
    OpenSite();
    ASSERT_TRUE(loop.RunUntil([&] { return !log.rows.empty(); }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(Events(), std::vector<std::string>{"<IDS_LOG_LOCALFAILED>"})
        << "not the failure a dead controller gives";
    EXPECT_EQ(ConnectionRequests(), 0u) << "the controller was never asked";
    EXPECT_NE(site->GetLink()->GetLocalFailure(), 0);

    // A port comes free: the next attempt reaches the controller.
    ::close(held[0]);
    ASSERT_TRUE(loop.RunUntil([&] { return log.rows.size() >= 2; }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(Events()[1], "<IDS_LOG_CONNECTION>");
    EXPECT_EQ(site->GetLink()->GetLocalFailure(), 0);
    ::close(held[1]);
}

TEST_F(EventsOnSimulatedRooms, ASiteWhoseNameStopsResolvingIsInTheErrorPaneWithThatReason) {
    StartSimulator();
    // The campus's names, as this test's resolver knows them (no lookup leaves the machine).
    auto known = std::make_shared<std::atomic<bool>>(true);
    struct ResolverGuard {
        ~ResolverGuard() { talvo::SetHostResolver(nullptr); }
    } guard;
    talvo::SetHostResolver([known](const std::string& host, in_addr& address) {
        if (host != "room101.campus.test" || !known->load()) return EAI_NONAME;
        address.s_addr = htonl(INADDR_LOOPBACK);
        return 0;
    });
    CErrorPaneLog pane;
    recorder.SetErrorPane(&pane);
    grid.row.address = "room101.campus.test:" + std::to_string(sim->GetPort(0));
    site = std::make_unique<CKELDRA>(loop, grid, 0, grid.row.address, errorWatch);
    site->Create();
    site->Connect();
    // The link's state turns before its notice reaches this thread: the pane hears of it then.
    ASSERT_TRUE(loop.RunUntil([&] { return site->GetLink()->IsConnected() && !pane.updates.empty(); },
                              std::chrono::milliseconds(10000)));
    EXPECT_EQ(pane.updates.back().state, -1) << "connected: not in the pane";

    // The name goes out of the campus's name server while the controller goes quiet: the
    // link is lost, and each reconnect finds no address.
    known->store(false);
    sim->Apply(0, SimAction{ActionKind::Silent});
    ASSERT_TRUE(loop.RunUntil(
        [&] { return !pane.updates.empty() && !pane.updates.back().reason.empty(); }, std::chrono::milliseconds(30000)))
        << "the pane never heard why";
    EXPECT_EQ(pane.updates.back().state, 0);
    EXPECT_EQ(pane.updates.back().reason, "<IDS_PANEERROR_HOSTNOTFOUND>")
        << "the reason is the host-not-found text";
    EXPECT_EQ(site->GetLink()->GetAddressProblem(), talvo::keldra::AddressProblem::HostNotFound);
    const std::size_t told = pane.updates.size();

    // Failing again every three seconds tells the pane nothing new.
    loop.RunUntil([] { return false; }, std::chrono::milliseconds(3500));
    EXPECT_EQ(pane.updates.size(), told);

    // Back in the name server and answering: the site leaves the pane.
    known->store(true);
    sim->Apply(0, SimAction{ActionKind::Speak});
    ASSERT_TRUE(loop.RunUntil([&] { return pane.updates.back().state == -1; }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(pane.updates.back().reason, "");
}
