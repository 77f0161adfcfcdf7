// The network link against a simulated controller on UDP loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "utility/config/ProjectorFields.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/NetMessage.h"
#include "utility/link/tests/SimFixture.h"
#include "utility/link/tests/SimOptions.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;

// Connects over UDP to a simulated controller and checks the whole session: slot 0, the full
// record read, the status bytes and repeated keepalives.
TEST(NetworkLink, ConnectsReadsTheRecordAndKeepsTheSessionAlive) {
    CSimFixture f;
    auto& controller = f.AddSimulator(UdpOnly());
    // 0x40 sets bit 6 of the first status byte, which StatusBit6 reports further down.
    controller.Controller().SetStatus({0x40, 1, 2, 3, 4, 5, 6, 7});
    CDunvelProc& session = f.form->Session();
    ASSERT_TRUE(f.form->ConnectNetwork(LoopbackAddressOf(controller)));
    ASSERT_TRUE(f.form->RunUntil([&] { return session.IsConnected(); }, 10s));
    EXPECT_TRUE(session.NetworkLink()->InSession());
    EXPECT_EQ(session.NetworkLink()->SlotNumber(), 0);
    EXPECT_EQ(session.Record(), controller.Controller().Record());
    EXPECT_EQ(session.Info().FirmwareText(), "V2.4. 1 5");
    ASSERT_TRUE(f.form->RunUntil([&] { return session.Info().StatusBit6(); }, 10s)) << "status bytes arrive";
    // The first keepalive goes at once, the next 3 s later.
    ASSERT_TRUE(f.form->RunUntil([&] { return controller.Net().Counters().keepalives >= 2; }, 15s));
    auto counters = controller.Net().Counters();
    EXPECT_EQ(counters.connections, 1);
    EXPECT_GE(counters.statusRequests, 1);
    // Each keepalive carries the slot the controller handed out, here 0.
    EXPECT_EQ(counters.keepaliveSlots.front(), 0) << "keepalives carry the slot number";
}

TEST(NetworkLink, ABlockWriteTravelsInADmaMessage) {
    CSimFixture f;
    auto& controller = f.AddSimulator(UdpOnly());
    CDunvelProc& session = f.form->Session();
    ASSERT_TRUE(f.form->ConnectNetwork(LoopbackAddressOf(controller)));
    ASSERT_TRUE(f.form->RunUntil([&] { return session.IsConnected(); }, 10s));
    // 4353 is 0x1101; the log below shows it stored low byte first, 0x01 then 0x11, after the four
    // address bytes.
    ASSERT_EQ(session.WriteChange(CProjectorFields(session.Record()).SetLan({10, 1, 2, 3}, 4353)), 1);
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->ReplyCount(DEF_DUNVEL_CMD_WRITE) == 1; }, 10s));
    EXPECT_EQ(controller.Controller().Record(), session.Record());
    auto log = controller.Controller().WriteLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].address, 0x0103);
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{10, 1, 2, 3, 0x01, 0x11}));
}

// Each row gets its own fixture, so no session state carries over from one row to the next.
TEST(NetworkLink, SlotNumbersBelowTenAcceptTheUtility) {
    struct Row {
        const char* name;
        int slot;
        bool accepted;
    } rows[] = {
        {"slot 9 is an acceptance", 9, true},
        {"slot 10 is a refusal", 10, false},
    };
    for (const Row& row : rows) {
        CSimFixture f;
        auto& controller = f.AddSimulator(UdpOnly());
        controller.Net().SetForcedSlot(row.slot);
        CDunvelProc& session = f.form->Session();
        ASSERT_TRUE(f.form->ConnectNetwork(LoopbackAddressOf(controller)));
        ASSERT_TRUE(f.form->RunUntil([&] { return controller.Net().Counters().connections == 1; }, 10s));
        // The result is ignored because a refused slot never connects; this only gives the session
        // time to settle.
        f.form->RunUntil([&] { return session.IsConnected(); }, 1500ms);
        EXPECT_EQ(session.NetworkLink()->SlotNumber(), row.slot) << row.name;
        EXPECT_EQ(session.NetworkLink()->InSession(), row.accepted) << row.name;
        EXPECT_EQ(session.IsConnected(), row.accepted) << row.name;
        bool keptAlive =
            f.form->RunUntil([&] { return controller.Net().Counters().keepalives > 0; }, row.accepted ? 10s : 0s);
        EXPECT_EQ(keptAlive, row.accepted) << row.name << ": keepalives only in a session";
    }
}

TEST(NetworkLink, DisconnectSaysGoodbyeOnlyAfterAnAcceptance) {
    CSimFixture f;
    auto& controller = f.AddSimulator(UdpOnly());
    CDunvelProc& session = f.form->Session();
    ASSERT_TRUE(f.form->ConnectNetwork(LoopbackAddressOf(controller)));
    ASSERT_TRUE(f.form->RunUntil([&] { return session.IsConnected(); }, 10s));
    f.form->Disconnect();
    // The goodbye is counted at the controller. After it the session has no network link and a
    // zeroed record.
    ASSERT_TRUE(f.form->RunUntil([&] { return controller.Net().Counters().disconnects == 1; }, 10s));
    EXPECT_EQ(session.NetworkLink(), nullptr);
    EXPECT_EQ(session.Record(), SettingsRecord());
}

// Parses address texts on a socket with no window. Numeric hosts start, but a host name cannot,
// because its lookup has no window to report to.
TEST(NetworkLink, AddressTextsNameHostAndPort) {
    CEventLoop loop;
    struct Row {
        const char* name;
        std::string address;
        int started;
        int port;
    } rows[] = {
        {"a host without a colon uses port 65535", "127.0.0.1", 1, 65535},
        {"a host ending in a colon uses port 0", "127.0.0.1:", 1, 0},
        {"a port that is no number is 0", "127.0.0.1:abc", 1, 0},
        {"the last colon separates the port", "127.0.0.1:4001", 1, 4001},
        {"a host name needs a window to report its lookup to", "localhost:4001", 0, 0},
        {"an empty host fails", ":4001", 0, 0},
        {"a port above 65535 fails", "127.0.0.1:70000", 0, 0},
        {"a text longer than 255 characters fails", std::string(250, 'a') + ".host:1", 0, 0},
    };
    for (const Row& row : rows) {
        CDunvelSock sock(nullptr);
        // The longest row is 250 + 7 = 257 characters, past the 255 limit. For rows that start,
        // the port is read back from the peer address in network byte order.
        EXPECT_EQ(sock.StartLink(row.address), row.started) << row.name;
        if (row.started) {
            EXPECT_EQ(ntohs(sock.GetPeerAddress().sin_port), row.port) << row.name;
        }
        sock.Disconnect();
    }
}

namespace {
// A name server that answers only when the test lets it, and only for one name.
struct SlowNameServer {
    // One lock guards every flag below; the test takes the same lock to read them.
    std::mutex lock;
    std::condition_variable changed;
    bool answer = false, asked = false, answered = false;
    std::thread::id askedOn;

    // Blocks the calling thread until Answer is called, for 10 s at most, and records that it was
    // asked and on which thread. Only controller.test resolves, to the loopback address; any other
    // name is not found.
    std::optional<in_addr> Resolve(const std::string& host) {
        std::unique_lock<std::mutex> guard(lock);
        asked = true;
        askedOn = std::this_thread::get_id();
        changed.notify_all();
        // If Answer was called beforehand, the predicate already holds and the lookup returns at
        // once.
        changed.wait_for(guard, 10s, [&] { return answer; });
        answered = true;
        if (host != "controller.test") return std::nullopt;
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        return loopback;
    }
    void Answer() {
        std::lock_guard<std::mutex> guard(lock);
        answer = true;
        changed.notify_all();
    }
};

struct ResolverScope {
    // Installs the slow server as the socket class's host resolver for this scope. On exit it
    // passes nullptr, which the lookup-outcome test below uses to get back the system's own
    // lookup.
    explicit ResolverScope(std::shared_ptr<SlowNameServer> server) {
        // The lambda holds its own shared pointer, so the server outlives the test's pointer for
        // as long as the resolver is installed.
        CDunvelSock::SetHostResolver([server](const std::string& host) { return server->Resolve(host); });
    }
    ~ResolverScope() { CDunvelSock::SetHostResolver(nullptr); }
};
} // namespace

TEST(NetworkLink, AHostNameIsLookedUpOffTheWindowThreadAndTheAnswerComesThroughIt) {
    CSimFixture f;
    auto& controller = f.AddSimulator(UdpOnly());
    auto server = std::make_shared<SlowNameServer>();
    ResolverScope scope(server);
    CDunvelProc& session = f.form->Session();
    ASSERT_TRUE(f.form->ConnectNetwork("controller.test:" + std::to_string(controller.UdpPort())));
    {
        std::unique_lock<std::mutex> guard(server->lock);
        // Checked before any wait: ConnectNetwork has already returned, so the lookup must not
        // have finished by then.
        EXPECT_FALSE(server->answered) << "connecting waited for the name server";
        ASSERT_TRUE(server->changed.wait_for(guard, 10s, [&] { return server->asked; }));
        // This thread runs the loop, so a different thread id shows the lookup ran elsewhere.
        EXPECT_NE(server->askedOn, std::this_thread::get_id()) << "the lookup ran on the window's thread";
    }
    // The window's thread goes on with its work while the name server is silent.
    bool ticked = false;
    // A call posted while the name server is silent must still run, so the window's thread is not
    // held up by the lookup.
    f.form->Window()->PostCall([&] { ticked = true; });
    ASSERT_TRUE(f.form->RunUntil([&] { return ticked; }, 5s));
    EXPECT_EQ(controller.Net().Counters().connections, 0) << "nothing is sent before the address is known";
    // Only now may the lookup end. The connection then goes to loopback at the simulator's port.
    server->Answer();
    ASSERT_TRUE(f.form->RunUntil([&] { return session.IsConnected(); }, 10s));
    EXPECT_EQ(session.NetworkLink()->GetPeerAddress().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ntohs(session.NetworkLink()->GetPeerAddress().sin_port), controller.UdpPort());
    EXPECT_EQ(session.Record(), controller.Controller().Record());
}

TEST(NetworkLink, TheOutcomeOfALookupIsReportedToTheOwnerWindow) {
    auto server = std::make_shared<SlowNameServer>();
    // Answered in advance, so every lookup in this test returns at once.
    server->Answer();
    ResolverScope scope(server);
    CEventLoop loop;
    std::vector<uintptr_t> outcomes;
    WindowHandle window = CMessageWindow::Create(loop, [&](MessageId m, uintptr_t w, intptr_t) {
        if (m == RWM_DUNVEL__RESOLVED) outcomes.push_back(w);
    });
    struct Row {
        const char* name;
        std::string address;
        uintptr_t outcome;
        int state;
    } rows[] = {
        {"a name that is found sets the peer", "controller.test:4001", 1, CWinSockWrapper::kStatePeerSet},
        {"a name that is not found closes the link", "nowhere.test:4001", 0, CWinSockWrapper::kStateNone},
    };
    for (const Row& row : rows) {
        outcomes.clear();
        // A fresh session per row on a bare window. The wParam of RWM_DUNVEL__RESOLVED is 1 when
        // the name was found and 0 when it was not.
        CDunvelProc session(window);
        ASSERT_EQ(session.OpenNetwork(row.address), 1) << row.name;
        ASSERT_TRUE(loop.runUntil([&] { return !outcomes.empty(); }, 10s)) << row.name;
        EXPECT_EQ(outcomes, std::vector<uintptr_t>{row.outcome}) << row.name;
        EXPECT_EQ(session.NetworkLink()->GetState(), row.state) << row.name;
    }
    // With no resolver installed the socket uses the system lookup, which must find localhost.
    CDunvelSock::SetHostResolver(nullptr);
    outcomes.clear();
    CDunvelProc session(window);
    ASSERT_EQ(session.OpenNetwork("localhost:4001"), 1) << "the system's own lookup";
    ASSERT_TRUE(loop.runUntil([&] { return !outcomes.empty(); }, 10s));
    EXPECT_EQ(outcomes, std::vector<uintptr_t>{1});
    EXPECT_EQ(ntohs(session.NetworkLink()->GetPeerAddress().sin_port), 4001);
    window->Destroy();
}

TEST(NetworkLink, DatagramsFromAnyoneButTheControllerAreIgnored) {
    CSimFixture f;
    auto& controller = f.AddSimulator(UdpOnly());
    // The simulator stays silent, so no true connection reply can start the session.
    controller.Controller().SetSilent(true);
    CDunvelProc& session = f.form->Session();
    ASSERT_TRUE(f.form->ConnectNetwork(LoopbackAddressOf(controller)));
    // The simulator notes the utility's source port from the connection request, and the intruder
    // aims at that port.
    ASSERT_TRUE(f.form->RunUntil([&] { return controller.Net().Counters().lastClientPort != 0; }, 10s));
    // Another program on this machine offers a connection reply to the utility's port.
    int intruder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(controller.Net().Counters().lastClientPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A well-formed connection reply, code 0x53 with 26 data bytes, but sent from a port that is
    // not the controller's.
    std::vector<uint8_t> payload(26, 0);
    std::vector<uint8_t> reply = BuildNetMessage(0x53, payload.data(), payload.size());
    ASSERT_EQ(::sendto(intruder, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(reply.size()));
    // The predicate never holds, so this just runs the loop for 500 ms while the datagram is
    // handled.
    f.form->RunUntil([] { return false; }, 500ms);
    EXPECT_FALSE(session.NetworkLink()->InSession());
    ::close(intruder);
}

TEST(NetworkLink, EmptyDatagramsToEitherEndLeaveTheLinkAndTheControllerWorking) {
    CSimFixture f;
    auto& controller = f.AddSimulator(UdpOnly());
    CDunvelProc& session = f.form->Session();
    ASSERT_TRUE(f.form->ConnectNetwork(LoopbackAddressOf(controller)));
    ASSERT_TRUE(f.form->RunUntil([&] { return session.IsConnected(); }, 10s));
    auto at = [](uint16_t port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return to;
    };
    sockaddr_in utility = at(controller.Net().Counters().lastClientPort);
    sockaddr_in simulated = at(controller.UdpPort());
    int stranger = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(stranger, 0);
    // An empty datagram to each end, and a refusal (slot 10) from the stranger to the utility.
    std::vector<uint8_t> refusal(26, 0);
    // The first data byte is the slot, and 10 is a refusal, as the slot test above shows.
    refusal[0] = 10;
    std::vector<uint8_t> forged = BuildNetMessage(0x53, refusal.data(), refusal.size());
    // Zero-length sends succeed and return 0. Both ends must drop them and keep receiving.
    EXPECT_EQ(::sendto(stranger, "", 0, 0, reinterpret_cast<sockaddr*>(&utility), sizeof(utility)), 0);
    EXPECT_EQ(::sendto(stranger, "", 0, 0, reinterpret_cast<sockaddr*>(&simulated), sizeof(simulated)), 0);
    EXPECT_EQ(::sendto(stranger, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&utility),
                       sizeof(utility)),
              static_cast<ssize_t>(forged.size()));
    ::close(stranger);

    // A block write still goes out and its answer still comes back.
    ASSERT_EQ(session.WriteChange(CProjectorFields(session.Record()).SetLan({10, 1, 2, 3}, 4353)), 1);
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->ReplyCount(DEF_DUNVEL_CMD_WRITE) == 1; }, 10s))
        << "the link or the controller stopped receiving after an empty datagram";
    EXPECT_EQ(controller.Controller().Record(), session.Record());
    // The forged refusal came from the stranger's port, so the session must stay in place.
    EXPECT_TRUE(session.NetworkLink()->InSession());
}
