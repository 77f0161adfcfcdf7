/*
 * Tests the whole simulator over real loopback UDP. Each test starts a CKeldraSimulator with
 * chosen options and talks to its controllers' ports through LoopbackPeer sockets, using the
 * manager's own frame builders. It then checks the replies, pushes and timing, and the simulator's
 * records of received messages and status changes. Effects that happen on the simulator's side are
 * awaited by calling WaitForActivity with the current activity count until a condition holds or a
 * ten-second deadline passes, not by fixed sleeps. The last two tests run the keldra-sim program
 * as a child process through CKeldraSimProcess, give it script lines on standard input or the
 * command line, and read the log it writes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <stdlib.h>

#include "common/tests/LoopbackPeer.h"
#include "manager/link/KeldraProtocol.h"
#include "sim/keldra/KeldraSimProcess.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo::sim;
using namespace talvo::keldra;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
// Only kind and value are set; amount, fault and count keep SimAction's defaults unless a test
// sets them afterwards.
SimAction Make(ActionKind kind, int value = 0) {
    SimAction a;
    a.kind = kind;
    a.value = value;
    return a;
}

using Bytes = std::vector<uint8_t>;

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    return to;
}

void SendTo(LoopbackPeer& peer, uint16_t port, const Bytes& bytes) {
    peer.sendTo(Loopback(port), std::string(bytes.begin(), bytes.end()));
}

// The next datagram the peer receives, or nothing in time.
std::optional<Bytes> Receive(LoopbackPeer& peer, std::chrono::milliseconds timeout) {
    auto text = peer.receive(static_cast<int>(timeout.count()));
    if (!text) return std::nullopt;
    return Bytes(text->begin(), text->end());
}

// Sends and returns the first answer.
std::optional<Bytes> Ask(LoopbackPeer& peer, uint16_t port, const Bytes& bytes,
                         std::chrono::milliseconds timeout = 5000ms) {
    SendTo(peer, port, bytes);
    return Receive(peer, timeout);
}

// EXPECT_TRUE rather than ASSERT_TRUE, because an ASSERT can only return from a void function; a
// failed start still hands back the simulator, and the test then fails on its requests.
std::unique_ptr<CKeldraSimulator> StartSimulator(KeldraSimOptions options) {
    auto sim = std::make_unique<CKeldraSimulator>(std::move(options));
    std::string error;
    EXPECT_TRUE(sim->Start(&error)) << error;
    return sim;
}
} // namespace

TEST(KeldraSimulator, EveryControllerHasItsOwnPortAndState) {
    KeldraSimOptions options;
    options.count = 5;
    auto sim = StartSimulator(options);
    std::set<uint16_t> ports;
    for (int i = 0; i < sim->GetCount(); ++i)
        ports.insert(sim->GetPort(i));
    EXPECT_EQ(ports.size(), 5u);
    EXPECT_EQ(ports.count(0), 0u);
    // Only index 2 gets system power, and the loop expects 0 from the other four, which shows that
    // an action reaches one controller only.
    sim->Apply(2, Make(ActionKind::Power, kPwrSystem));
    LoopbackPeer probe;
    for (int i = 0; i < 5; ++i) {
        auto reply = Ask(probe, sim->GetPort(i), BuildStatusRequest());
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[kOffPwr], i == 2 ? kPwrSystem : 0) << "controller " << i;
    }
    // Controller 2 received just the probe's status request, so there is exactly one record, and
    // it is marked answered.
    auto received = sim->GetReceived(2);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].code, DEF_KELDRA_TCPMSG_STATDATA);
    EXPECT_TRUE(received[0].answered);
}

TEST(KeldraSimulator, ConnectedManagersAreToldOfStatusChanges) {
    auto sim = StartSimulator(KeldraSimOptions{});
    LoopbackPeer manager, bystander;
    // The connection request makes this socket a peer of controller 0; the bystander never
    // connects, so it must hear nothing of the push.
    ASSERT_TRUE(Ask(manager, sim->GetPort(0), BuildConnectionRequest()));
    sim->Apply(0, Make(ActionKind::Power, kPwrPc));
    auto pushed = Receive(manager, 5000ms);
    ASSERT_TRUE(pushed);
    // The pushed record is code 0x55 with payload err, pwr, ms, mc, the same frame a status
    // request gets back.
    EXPECT_EQ(*pushed, BuildFrame(0x55, std::vector<uint8_t>{0, kPwrPc, 0, 0}.data(), 4));
    EXPECT_FALSE(Receive(bystander, 100ms));
    // After the disconnect the manager hears nothing more.
    SendTo(manager, sim->GetPort(0), BuildDisconnect());
    Clock::time_point deadline = Clock::now() + 10s;
    // A disconnect gets no reply to wait for, so the loop waits until the simulator has logged it
    // as the last received message; changing power any earlier could push to the manager before it
    // has been removed.
    while (sim->GetReceived(0).back().code != DEF_KELDRA_TCPMSG_DISCONNECT && Clock::now() < deadline)
        sim->WaitForActivity(sim->GetActivityCount(), deadline);
    ASSERT_EQ(sim->GetReceived(0).back().code, DEF_KELDRA_TCPMSG_DISCONNECT);
    sim->Apply(0, Make(ActionKind::Power, 0));
    EXPECT_FALSE(Receive(manager, 200ms));
    auto changes = sim->GetStatusChanges();
    // Both changes are recorded, power to kPwrPc and back to 0, even though the second one was
    // pushed to nobody.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].status.pwr, kPwrPc);
}

TEST(KeldraSimulator, EmptyDatagramsAreIgnoredAndTheControllerKeepsAnswering) {
    auto sim = StartSimulator(KeldraSimOptions{});
    LoopbackPeer manager;
    // Two zero-length datagrams come first; the status request after them must still be answered.
    SendTo(manager, sim->GetPort(0), {});
    SendTo(manager, sim->GetPort(0), {});
    auto reply = Ask(manager, sim->GetPort(0), BuildStatusRequest());
    ASSERT_TRUE(reply) << "the controller stopped answering after empty datagrams";
    EXPECT_EQ((*reply)[1], DEF_KELDRA_TCPMSG_STATDATA + kReplyOffset);
    // senderPort is the port of the socket that sent the request, here the manager's.
    EXPECT_EQ(sim->GetReceived(0).back().senderPort, manager.port());
}

TEST(KeldraSimulator, ScriptEntriesRunAtTheirTime) {
    KeldraSimOptions options;
    options.count = 3;
    ScriptEntry entry;
    std::string error;
    // At 0.2 s, controllers 1 through 2 get error bits 4. The loop waits on controller 2, the end
    // of the range, and controller 0, outside it, must keep 0.
    ASSERT_EQ(ParseScriptLine("0.2 1-2 error 4", entry, &error), ParseResult::Entry);
    options.script.push_back(entry);
    auto sim = StartSimulator(options);
    Clock::time_point deadline = Clock::now() + 10s;
    while (sim->GetStatus(2).err != kErrKeypad && Clock::now() < deadline)
        sim->WaitForActivity(sim->GetActivityCount(), deadline);
    EXPECT_EQ(sim->GetStatus(0).err, 0);
    EXPECT_EQ(sim->GetStatus(1).err, kErrKeypad);
    EXPECT_EQ(sim->GetStatus(2).err, kErrKeypad);
}

TEST(KeldraSimulator, FullLossAnswersNothing) {
    KeldraSimOptions options;
    options.lossPercent = 100;
    auto sim = StartSimulator(options);
    LoopbackPeer probe;
    // At 100 percent loss nothing comes back within 300 ms; a per-controller Loss 0 then restores
    // replies over the option.
    EXPECT_FALSE(Ask(probe, sim->GetPort(0), BuildStatusRequest(), 300ms));
    sim->Apply(0, Make(ActionKind::Loss, 0));
    EXPECT_TRUE(Ask(probe, sim->GetPort(0), BuildStatusRequest()));
}

TEST(KeldraSimulator, ADelayedControllerAnswersNoSoonerThanItsDelay) {
    KeldraSimOptions options;
    options.count = 2;
    // delayMs applies to every controller, and controller 1 is then set to Delay 0, so one loop
    // checks both the option and the per-controller override.
    options.delayMs = 120;
    auto sim = StartSimulator(options);
    SimAction quick = Make(ActionKind::Delay, 0);
    sim->Apply(1, quick);
    LoopbackPeer probe;
    for (int i = 0; i < 2; ++i) {
        Clock::time_point sent = Clock::now();
        auto reply = Ask(probe, sim->GetPort(i), BuildStatusRequest());
        const auto took = Clock::now() - sent;
        ASSERT_TRUE(reply) << "controller " << i;
        if (i == 0)
            EXPECT_GE(took, 120ms) << "the delayed controller answered early";
        else
            EXPECT_LT(took, 120ms) << "the controller without delay waited";
    }
    // With jitter the replies spread between the delay and the delay plus the jitter.
    SimAction spread = Make(ActionKind::Delay, 20);
    // value 20 is the fixed part and amount 60 the random part, so each reply should take between
    // 20 and 80 ms.
    spread.amount = 60;
    sim->Apply(0, spread);
    auto shortest = Clock::duration::max(), longest = Clock::duration::zero();
    for (int n = 0; n < 12; ++n) {
        Clock::time_point sent = Clock::now();
        ASSERT_TRUE(Ask(probe, sim->GetPort(0), BuildStatusRequest()));
        const auto took = Clock::now() - sent;
        shortest = std::min(shortest, took);
        longest = std::max(longest, took);
    }
    EXPECT_GE(shortest, 20ms);
    // Twelve samples spread over a 60 ms window should differ by more than 5 ms.
    EXPECT_GT(longest - shortest, 5ms) << "twelve replies with 60 ms of jitter all took the same time";
}

TEST(KeldraSimulator, RandomActivityChangesStatuses) {
    KeldraSimOptions options;
    options.count = 4;
    // Four controllers at ten changes a second should reach twenty recorded changes long before
    // the ten-second deadline.
    options.activityPerMinute = 600; // ten a second per controller
    auto sim = StartSimulator(options);
    Clock::time_point deadline = Clock::now() + 10s;
    while (sim->GetStatusChanges().size() < 20 && Clock::now() < deadline)
        sim->WaitForActivity(sim->GetActivityCount(), deadline);
    EXPECT_GE(sim->GetStatusChanges().size(), 20u);
}

// With --base-port 0 the ports are chosen at start; the program prints them as "port <index>
// <port>", and GetPorts lists them by index.
TEST(KeldraSimProgram, ScriptLinesOnStandardInputRunFromTheirArrival) {
    CKeldraSimProcess process;
    std::string error;
    ASSERT_TRUE(process.Start(CKeldraSimProcess::DefaultProgram(), {"--count", "3", "--base-port", "0", "--stdin"},
                              20000ms, &error))
        << error;
    LoopbackPeer probe;
    auto before = Ask(probe, process.GetPorts()[1], BuildStatusRequest());
    ASSERT_TRUE(before);
    EXPECT_EQ((*before)[kOffPwr], 0);
    // Time 0 runs a line as soon as it arrives; "power 5" goes to controllers 1 and 2.
    ASSERT_TRUE(process.Tell("0 1-2 power 5"));
    ASSERT_TRUE(process.Tell("0 0 silent"));
    Clock::time_point deadline = Clock::now() + 10s;
    std::optional<Bytes> reply;
    // Lines are read asynchronously, so controller 2, the end of the range, is polled until it
    // reports power 5.
    while (Clock::now() < deadline) {
        reply = Ask(probe, process.GetPorts()[2], BuildStatusRequest());
        if (reply && (*reply)[kOffPwr] == 5) break;
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[kOffPwr], 5) << "a line runs on the controllers it names";
    // The next line may be read a moment later: controller 0 falls silent within the deadline.
    bool silent = false;
    deadline = Clock::now() + 10s;
    // The empty body is intended: the condition both sends the probe and records the result, and
    // the loop ends at the first request left unanswered for 300 ms.
    while (Clock::now() < deadline && !(silent = !Ask(probe, process.GetPorts()[0], BuildStatusRequest(), 300ms))) {
    }
    EXPECT_TRUE(silent) << "and the next line too";
    ASSERT_TRUE(process.Tell("0 0 speak"));
    deadline = Clock::now() + 10s;
    while (Clock::now() < deadline && !(reply = Ask(probe, process.GetPorts()[0], BuildStatusRequest()))) {
    }
    EXPECT_TRUE(reply) << "a silent controller speaks again when told";
    EXPECT_TRUE(process.Stop()) << "a stop signal still ends it while it reads";
}

TEST(KeldraSimProgram, RunsAsAChildProcessAndStopsByItsPid) {
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder.
    char folder[] = "/tmp/keldra-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string log = std::string(folder) + "/received.log";
    CKeldraSimProcess process;
    std::string error;
    ASSERT_TRUE(process.Start(CKeldraSimProcess::DefaultProgram(),
                              {"--count", "3", "--base-port", "0", "--log", log, "--quiet", "--at", "0 1 power 5",
                               "--at", "0 0 silent"},
                              20000ms, &error))
        << error;
    ASSERT_EQ(process.GetPorts().size(), 3u);
    LoopbackPeer probe;
    auto reply = Ask(probe, process.GetPorts()[1], BuildStatusRequest());
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[kOffPwr], 5);
    // The reply is not needed; the write is sent so that controller 2's log line carries an
    // address and data.
    Ask(probe, process.GetPorts()[2], BuildMemoryWrite(kAddrPcPower, 1));
    // System power off to the silent controller, as the manager sends it (worked out by hand).
    const Bytes systemOff = {0xF1, 0x1A, 0x0A, 0xF0, 0x01, 0x00, 0x00, 0x02, 0x5D, 0x01, 0x00, 0x61, 0x0F, 0x65, 0xFE};
    // Controller 0 was made silent by the second --at, so no answer comes, but the write still
    // reaches the log.
    EXPECT_FALSE(Ask(probe, process.GetPorts()[0], systemOff, 300ms));
    EXPECT_TRUE(process.Stop());
    // The log is read only after Stop, when the program has ended. Each line holds a count rising
    // 1, 2, 3, the controller index, the controller's port, the message code in hex and the
    // answered flag, and for memory writes also the address and the data.
    std::ifstream in(log);
    std::string first, second, third;
    std::getline(in, first);
    std::getline(in, second);
    std::getline(in, third);
    EXPECT_EQ(first, "1 1 " + std::to_string(process.GetPorts()[1]) + " 0x15 1");
    EXPECT_EQ(second, "2 2 " + std::to_string(process.GetPorts()[2]) + " 0x1A 1 0x00001901 0x01");
    EXPECT_EQ(third, "3 0 " + std::to_string(process.GetPorts()[0]) + " 0x1A 0 0x0000025D 0x00")
        << "a write the controller does not answer still shows its address and data";
    // Removes the log first, because rmdir only removes an empty folder.
    std::remove(log.c_str());
    ::rmdir(folder);
}
