/*
 * Unit tests of CSimController without sockets. Each test builds a controller and feeds it request
 * frames from the manager's KeldraProtocol builders, or SimActions, with an explicit time point,
 * then checks the Reaction and GetStatus. Because time is passed in, motor runs, silence and
 * restart windows are checked to the millisecond around t0 with no sleeping. Replies are compared
 * byte for byte with frames built independently and are also run through the manager's
 * CheckDatagram.
 */
#include <gtest/gtest.h>

#include "manager/link/KeldraProtocol.h"
#include "sim/keldra/SimController.h"

using namespace talvo::sim;
using namespace talvo::keldra;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Clock = CSimController::Clock;

namespace {
// Spells out the times the tests count on, 5000 ms of motor run and 3000 ms of restart silence, so
// the checks below hold even if the defaults change.
SimTiming Timing() {
    SimTiming timing;
    timing.motorRunTime = 5000ms;
    timing.restartSilence = 3000ms;
    return timing;
}

Reaction Receive(CSimController& c, const Bytes& request, Clock::time_point now) {
    Reaction r;
    c.Receive(request.data(), request.size(), now, r);
    return r;
}

SimAction Make(ActionKind kind, int value = 0) {
    SimAction a;
    a.kind = kind;
    a.value = value;
    return a;
}

// A fixed start well after the clock's zero, so every new controller begins out of silence
// (m_silentUntil defaults to the zero time point) and each run sees the same times.
const Clock::time_point t0 = Clock::time_point{} + 1000s;
} // namespace

TEST(SimController, AnswersEachRequestWithItsReplyFrame) {
    CSimController c(3, Timing());
    Reaction r;
    // System and PC power give pwr 0x03, and the keypad error gives err 0x04; hence the status
    // payload {0x04, 0x03, 0, 0} below, in the order err, pwr, ms, mc.
    c.Apply(Make(ActionKind::Power, kPwrSystem | kPwrPc), t0, r);
    c.Apply(Make(ActionKind::Error, kErrKeypad), t0, r);
    auto frame = [](uint8_t code, Bytes payload) { return BuildFrame(code, payload.data(), payload.size()); };
    // The system type name is zero-padded to 19 bytes. The connection payload is the slot, a 0,
    // the name, and then kVersion 0x01040902 as 01 04 09 02, most significant byte first.
    Bytes name(19, 0);
    std::string text = CSimController::kSystemTypeName;
    std::copy(text.begin(), text.end(), name.begin());
    Bytes connection{3, 0};
    connection.insert(connection.end(), name.begin(), name.end());
    connection.insert(connection.end(), {0x01, 0x04, 0x09, 0x02});
    struct Row {
        const char* name;
        Bytes request;
        Bytes reply;
    } rows[] = {
        {"keepalive is answered with the controller's slot", BuildKeepalive(7), frame(0x52, {3})},
        {"status request is answered with the status record", BuildStatusRequest(), frame(0x55, {0x04, 0x03, 0, 0})},
        {"connection request is answered with slot, system type and version", BuildConnectionRequest(),
         frame(0x53, connection)},
        {"memory write is answered with its inner frame", BuildMemoryWrite(kAddrPcPower, 1),
         frame(0x5A,
               [] {
                   // A memory write is answered with byte 10 followed by the inner write frame it
                   // carried.
                   Bytes p{10};
                   Bytes inner = BuildInnerWrite(kAddrPcPower, 1);
                   p.insert(p.end(), inner.begin(), inner.end());
                   return p;
               }())},
    };
    for (const auto& row : rows) {
        Reaction reply = Receive(c, row.request, t0);
        ASSERT_EQ(reply.replies.size(), 1u) << row.name;
        EXPECT_EQ(reply.replies[0], row.reply) << row.name;
        EXPECT_TRUE(CheckDatagram(reply.replies[0].data(), reply.replies[0].size()).valid) << row.name;
    }
    // A disconnect produces no reply.
    EXPECT_EQ(Receive(c, BuildDisconnect(), t0).replies.size(), 0u);
}

TEST(SimController, IgnoresDamagedRequests) {
    CSimController c(1, Timing());
    Bytes bad = BuildStatusRequest();
    // Flipping the low bit of the third byte is enough for the frame to fail its check; it is
    // still recorded as received but left unanswered.
    bad[2] ^= 1;
    Reaction r = Receive(c, bad, t0);
    EXPECT_TRUE(r.received);
    EXPECT_FALSE(r.answered);
    EXPECT_TRUE(r.replies.empty());
}

TEST(SimController, MemoryWritesChangeTheRoomLikeTheRealOne) {
    struct Row {
        const char* name;
        uint32_t address;
        uint8_t data;
        uint8_t pwr, ms, mc;
    } rows[] = {
        {"system power on sets PWR bit 0", kAddrSystemPower, 1, kPwrSystem, 0, 0},
        {"PC power on sets PWR bit 1", kAddrPcPower, 1, kPwrPc, 0, 0},
        {"projector data 0x00 switches it on", kAddrProjectorPower, kProjectorOn, kPwrProjector, 0, 0},
        {"projector data 0x11 switches it off", kAddrProjectorPower, kProjectorOff, 0, 0, 0},
        {"screen down moves motor 1 down", kAddrMotorControl, kMcMotor1Down, 0, 0x02, kMcMotor1Down},
        {"lift up moves motor 2 up", kAddrMotorControl, kMcMotor2Up, 0, 0x10, kMcMotor2Up},
        {"both bits of one motor leave it stopped", kAddrMotorControl, kMcMotor1Down | kMcMotor1Up, 0, 0,
         kMcMotor1Down | kMcMotor1Up},
        {"an unknown address changes nothing", 0x1234, 1, 0, 0, 0},
    };
    // Each row gets a fresh controller, so statusChanged is expected exactly when some field left
    // 0. For the unknown address the address and data are still reported.
    for (const auto& row : rows) {
        CSimController c(1, Timing());
        Reaction r = Receive(c, BuildMemoryWrite(row.address, row.data), t0);
        EXPECT_EQ(r.address, row.address) << row.name;
        EXPECT_EQ(r.data, row.data) << row.name;
        ControllerStatus s = c.GetStatus();
        EXPECT_EQ(s.pwr, row.pwr) << row.name;
        EXPECT_EQ(s.ms, row.ms) << row.name;
        EXPECT_EQ(s.mc, row.mc) << row.name;
        EXPECT_EQ(r.statusChanged, row.pwr != 0 || row.ms != 0 || row.mc != 0) << row.name;
    }
}

TEST(SimController, AWriteShowsItsAddressAndDataAlsoWhenTheControllerDoesNotActOnIt) {
    // Projector power off as the manager sends it, worked out by hand: inner checksum 0x01 +
    // 0x08 + 0x17 + 0x01 + 0x11 = 0x32; outer checksum 0x187 (code to inner end mark) & 0x7F.
    const Bytes projectorOff = {0xF1, 0x1A, 0x0A, 0xF0, 0x01, 0x00, 0x00, 0x08, 0x17, 0x01, 0x11, 0x32, 0x0F, 0x07, 0xFE};
    struct Row {
        const char* name;
        SimAction action;
    } rows[] = {
        {"a silent controller", Make(ActionKind::Silent)},
        {"a controller that ignores writes", Make(ActionKind::Ignore, DEF_KELDRA_TCPMSG_DMA)},
    };
    for (const auto& row : rows) {
        CSimController c(1, Timing());
        Reaction applied;
        c.Apply(row.action, t0, applied);
        // The write is decoded for the log before silence or the ignored code stop the answer and
        // the state change.
        Reaction r = Receive(c, projectorOff, t0);
        EXPECT_TRUE(r.received) << row.name;
        EXPECT_FALSE(r.answered) << row.name;
        EXPECT_TRUE(r.replies.empty()) << row.name;
        EXPECT_EQ(r.address, kAddrProjectorPower) << row.name;
        EXPECT_EQ(r.data, kProjectorOff) << row.name;
        EXPECT_EQ(c.GetStatus().pwr, 0) << row.name << ": nothing changed";
    }
}

TEST(SimController, MotorsStopAfterTheirRunTime) {
    CSimController c(1, Timing());
    // 0x21: low nibble 1 is the screen going up, and high nibble 2 is the lift going down.
    Receive(c, BuildMemoryWrite(kAddrMotorControl, kMcMotor1Up | kMcMotor2Down), t0);
    EXPECT_EQ(c.GetStatus().ms, 0x21);
    EXPECT_EQ(c.NextMotorStop(), t0 + 5000ms);
    Reaction early;
    // One millisecond early changes nothing; the stop falls due at exactly t0 plus motorRunTime.
    c.Tick(t0 + 4999ms, early);
    EXPECT_FALSE(early.statusChanged);
    Reaction due;
    c.Tick(t0 + 5000ms, due);
    EXPECT_TRUE(due.statusChanged);
    EXPECT_EQ(c.GetStatus().ms, 0);
    // ms drops to 0 when the runs end, but mc keeps the last control byte written.
    EXPECT_EQ(c.GetStatus().mc, kMcMotor1Up | kMcMotor2Down);
    // The same control byte again does not move a motor that already went that way.
    Reaction again = Receive(c, BuildMemoryWrite(kAddrMotorControl, kMcMotor1Up | kMcMotor2Down), t0 + 6s);
    EXPECT_FALSE(again.statusChanged);
    // Only motor 1 changes direction, so only it runs again (0x02); motor 2 already went down and
    // stays stopped.
    Reaction reverse = Receive(c, BuildMemoryWrite(kAddrMotorControl, kMcMotor1Down | kMcMotor2Down), t0 + 7s);
    EXPECT_EQ(c.GetStatus().ms, 0x02);
}

TEST(SimController, RestartIsSilentForAWhileThenHandsOutANewSlot) {
    CSimController c(4, Timing());
    // ForgetAll drops every connected manager, and the restart write itself is still answered
    // before the silence starts.
    Reaction r = Receive(c, BuildMemoryWrite(kAddrRestart, 1), t0);
    EXPECT_EQ(r.peer, Reaction::Peer::ForgetAll);
    EXPECT_EQ(r.replies.size(), 1u); // the write itself is still answered
    // Silent for restartSilence: nothing at 2999 ms, and an answer at exactly 3000 ms.
    EXPECT_TRUE(Receive(c, BuildKeepalive(4), t0 + 2999ms).replies.empty());
    Reaction back = Receive(c, BuildKeepalive(4), t0 + 3000ms);
    ASSERT_EQ(back.replies.size(), 1u);
    // Byte 2 of the keepalive reply is the slot; a restart moves slot 4 to 5.
    EXPECT_EQ(back.replies[0][2], 5);
    CSimController last(9, Timing());
    Reaction wrap;
    last.Apply(Make(ActionKind::Restart), t0, wrap);
    // Slot 9 wraps to 1 on restart.
    EXPECT_EQ(last.GetSlot(), 1);
}

TEST(SimController, ScriptedFaults) {
    CSimController refusing(2, Timing());
    Reaction r;
    // Refuse 12 puts 12 in place of the controller's own slot 2 in the connection reply, and
    // Peer::Keep means the sender is not added.
    refusing.Apply(Make(ActionKind::Refuse, 12), t0, r);
    Reaction refused = Receive(refusing, BuildConnectionRequest(), t0);
    EXPECT_EQ(refused.replies.at(0)[2], 12);
    EXPECT_EQ(refused.peer, Reaction::Peer::Keep);

    CSimController ignoring(2, Timing());
    // Only the ignored code goes unanswered; a keepalive still gets its reply.
    ignoring.Apply(Make(ActionKind::Ignore, DEF_KELDRA_TCPMSG_STATDATA), t0, r);
    EXPECT_TRUE(Receive(ignoring, BuildStatusRequest(), t0).replies.empty());
    EXPECT_EQ(Receive(ignoring, BuildKeepalive(2), t0).replies.size(), 1u);

    CSimController silent(2, Timing());
    SimAction quiet = Make(ActionKind::Silent);
    // amount 2 gives two seconds of silence: still silent at 1999 ms, answering at 2000 ms.
    quiet.amount = 2;
    silent.Apply(quiet, t0, r);
    EXPECT_TRUE(Receive(silent, BuildStatusRequest(), t0 + 1999ms).replies.empty());
    EXPECT_EQ(Receive(silent, BuildStatusRequest(), t0 + 2000ms).replies.size(), 1u);
}

TEST(SimController, MalformedRepliesFailTheManagersCheck) {
    struct Row {
        ReplyFault fault;
        bool readable;
    } rows[] = {{ReplyFault::BadChecksum, false}, {ReplyFault::BadEndMark, false}, {ReplyFault::Truncated, false},
                {ReplyFault::UnknownCode, false}, {ReplyFault::Garbage, false},    {ReplyFault::TwoMessages, true}};
    // With count 1 only the first reply is spoiled and the second is whole. CheckDatagram still
    // accepts the TwoMessages datagram, so that row expects it to be readable.
    for (const auto& row : rows) {
        CSimController c(1, Timing());
        SimAction spoil = Make(ActionKind::Malformed);
        spoil.fault = row.fault;
        spoil.count = 1;
        Reaction r;
        c.Apply(spoil, t0, r);
        Bytes first = Receive(c, BuildStatusRequest(), t0).replies.at(0);
        Bytes second = Receive(c, BuildStatusRequest(), t0).replies.at(0);
        EXPECT_EQ(CheckDatagram(first.data(), first.size()).valid, row.readable) << static_cast<int>(row.fault);
        EXPECT_TRUE(CheckDatagram(second.data(), second.size()).valid) << "the count of spoiled replies ran out";
    }
}
