// The serial side against simulated controllers on real pseudo-terminals: the port search,
// reading the whole record, block writes, factory reset and the projector test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>

#include <thread>

#include "utility/config/NetworkFields.h"
#include "utility/config/ProjectorFields.h"
#include "utility/config/WebmanFields.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/PortSearchList.h"
#include "utility/link/tests/SimFixture.h"
#include "utility/link/tests/SimOptions.h"
#include "utility/link/tests/SimProcess.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;

namespace {
// Record bytes that differ between the two, as record offsets.
std::vector<size_t> Differences(const SettingsRecord& a, const SettingsRecord& b) {
    // Compares all kSize bytes and lists the differing offsets in increasing order, so front and
    // back bound the range a write touched.
    std::vector<size_t> out;
    for (size_t i = 0; i < SettingsRecord::kSize; ++i)
        if (a.Bytes()[i] != b.Bytes()[i]) out.push_back(i);
    return out;
}
} // namespace

// Two silent simulators come first in the port list, so the search must probe and give up on each
// before it reaches the third.
TEST(PortSearch, FindsTheControllerBehindTheThirdOfThreePorts) {
    CSimFixture f;
    auto& first = f.AddSimulator(SilentSerial());
    auto& second = f.AddSimulator(SilentSerial());
    auto& controller = f.AddSimulator();
    f.UsePorts({first.DevicePath(), second.DevicePath(), controller.DevicePath()});
    ASSERT_TRUE(f.Connect());
    CDunvelComm* serial = f.form->Session().SerialLink();
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->PortNumber(), CSimFixture::NumberOf(controller.DevicePath()));
    EXPECT_FALSE(serial->IsSearching()) << "the answer ended the search";
    // One read-all each shows that a silent port is probed once and then left.
    EXPECT_EQ(first.Controller().Counters().readAlls, 1) << "each silent port got one probe";
    EXPECT_EQ(second.Controller().Counters().readAlls, 1);
    EXPECT_EQ(f.form->Session().Record(), controller.Controller().Record()) << "the whole record was read";
    EXPECT_EQ(f.form->Session().Info().FirmwareText(), "V2.4. 1 5");
    EXPECT_EQ(f.form->Session().Info().Address(CurrentAddress::Gateway), (Ipv4{192, 0, 2, 1}));
    EXPECT_EQ(f.form->Connections(), 1);
}

// Replays by hand the order in which the probe's answer is read and then its time-out, already
// due, is handled. The answering port must stay connected.
TEST(PortSearch, AProbeTimeOutHandledAfterTheAnswerLeavesTheAnsweringPortConnected) {
    CSimFixture f;
    auto& controller = f.AddSimulator();
    auto& next = f.AddSimulator();
    f.UsePorts({controller.DevicePath(), next.DevicePath()});
    f.form->ConnectSerial();
    CDunvelProc& session = f.form->Session();
    CDunvelComm* serial = session.SerialLink();
    ASSERT_EQ(serial->PortNumber(), CSimFixture::NumberOf(controller.DevicePath()));
    // The user-interface thread (this one) is busy while the answer comes in.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // This thread owns the loop and only polls here, so the loop runs nothing while the reply
    // fills the receive buffer.
    while (serial->ReceiveBuffer().size() < kReadAllReplyLength && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_GE(serial->ReceiveBuffer().size(), kReadAllReplyLength) << "the controller answered the probe";
    // Then the answer is taken, and the probe's time-out, which came due meanwhile, is handled
    // before the notice of the answer.
    session.ProcessSerialInput();
    // The time-out carries the port number in wParam and the read-all number in lParam.
    f.form->Window()->Dispatch(RWM_SERIALPORT__RXTIMEOUT, static_cast<uintptr_t>(serial->PortNumber()),
                               DEF_DUNVEL_CMD_READALL);
    ASSERT_TRUE(f.form->RunUntil([&] { return session.IsConnected(); }, 10s));
    EXPECT_EQ(session.SerialLink()->PortNumber(), CSimFixture::NumberOf(controller.DevicePath()))
        << "connected on the port that answered";
    EXPECT_TRUE(session.SerialLink()->IsOpen());
    // No read-all at the second port shows the late time-out did not move the search on.
    EXPECT_EQ(next.Controller().Counters().readAlls, 0) << "the search did not move on";
    EXPECT_EQ(session.Record(), controller.Controller().Record());
    // The connection works on that port.
    ASSERT_EQ(session.SendProjectorTest(0x01), 1);
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->ReplyCount(DEF_DUNVEL_CMD_PROJTEST) == 1; }, 10s));
    EXPECT_EQ(controller.Controller().Counters().projectorActions, std::vector<uint8_t>{0x01});
}

TEST(PortSearch, ABusyPortIsSkipped) {
    CSimFixture f;
    auto& held = f.AddSimulator();
    auto& free = f.AddSimulator();
    f.UsePorts({held.DevicePath(), free.DevicePath()});
    // An exclusive, non-blocking flock held by the test makes the first port busy for the utility.
    int holder = ::open(held.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(f.Connect());
    EXPECT_EQ(f.form->Session().SerialLink()->PortNumber(), CSimFixture::NumberOf(free.DevicePath()));
    // The busy port gets no probe at all.
    EXPECT_EQ(held.Controller().Counters().readAlls, 0);
    ::close(holder);
}

TEST(PortSearch, APortThatVanishesDuringTheSearchIsSkipped) {
    CSimFixture f;
    CSimProcess unplugged;
    // A separate process, so killing it makes its pseudo-terminal vanish the way an unplugged
    // adapter would.
    ASSERT_TRUE(unplugged.Start(TALVO_DUNVEL_SIM, {"--silent", "1"}));
    auto& controller = f.AddSimulator();
    const std::string gone = unplugged.Devices().at(0);
    f.UsePorts({gone, controller.DevicePath()});
    f.form->ConnectSerial();
    // Pull the adapter while its probe waits for an answer.
    CDunvelProc& session = f.form->Session();
    ASSERT_TRUE(f.form->RunUntil(
        [&] {
            // Waits until the link has that port open, so the port vanishes while its probe is
            // pending.
            return session.SerialLink()->IsOpen() && session.SerialLink()->PortNumber() == CSimFixture::NumberOf(gone);
        },
        10s));
    unplugged.Stop(SIGKILL);
    // 30 s leaves room for the search to give up on the dead port and move on.
    ASSERT_TRUE(f.form->RunUntil([&] { return session.IsConnected(); }, 30s));
    EXPECT_EQ(session.SerialLink()->PortNumber(), CSimFixture::NumberOf(controller.DevicePath()));
    // Rebuilding the list from the devices now present drops the killed process's port.
    CPortSearchList::Instance().Rebuild();
    EXPECT_EQ(CPortSearchList::Instance().Numbers(),
              std::vector<uint8_t>{static_cast<uint8_t>(CSimFixture::NumberOf(controller.DevicePath()))})
        << "the vanished device is no longer listed";
}

TEST(PortSearch, KeepsRetryingUntilAPortAppears) {
    CSimFixture f;
    f.UsePorts({});
    f.form->ConnectSerial();
    // The predicate never holds. After 1.2 s with an empty list the link must still be searching,
    // not stopped.
    f.form->RunUntil([] { return false; }, 1200ms);
    EXPECT_TRUE(f.form->Session().SerialLink()->IsSearching());
    auto& late = f.AddSimulator();
    // Pointing the list at a port that appears later must end the search on that port.
    f.UsePorts({late.DevicePath()});
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->Session().IsConnected(); }, 30s));
    EXPECT_EQ(f.form->Session().SerialLink()->PortNumber(), CSimFixture::NumberOf(late.DevicePath()));
}

TEST(SerialSession, ABlockWriteChangesExactlyTheWrittenBytes) {
    CSimFixture f;
    auto& controller = f.AddSimulator();
    f.UsePorts({controller.DevicePath()});
    ASSERT_TRUE(f.Connect());
    CDunvelProc& session = f.form->Session();
    // Copied before the write, so Differences can find exactly which bytes changed.
    const SettingsRecord before = controller.Controller().Record();

    RecordChange name = CProjectorFields(session.Record()).SetName("Lecture Hall 3");
    ASSERT_EQ(session.WriteChange(name), 1);
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->ReplyCount(DEF_DUNVEL_CMD_WRITE) == 1; }, 10s));
    EXPECT_EQ(controller.Controller().Record(), session.Record());
    std::vector<size_t> changed = Differences(before, controller.Controller().Record());
    ASSERT_FALSE(changed.empty());
    // The record offset where the projector name starts; every changed byte must lie within the
    // name's width from there.
    const size_t first = GetBlockLayout(RecordBlock::PROJECTOR).offset + CProjectorFields::kName;
    EXPECT_GE(changed.front(), first);
    EXPECT_LT(changed.back(), first + CProjectorFields::kNameWidth);
    auto log = controller.Controller().WriteLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].address, 0x0112);
    EXPECT_EQ(log[0].bytes.size(), 20u);
}

TEST(SerialSession, EveryBlockCanBeWrittenAndNetworkSettingsGoWithoutWaiting) {
    CSimFixture f;
    auto& controller = f.AddSimulator();
    f.UsePorts({controller.DevicePath()});
    ASSERT_TRUE(f.Connect());
    CDunvelProc& session = f.form->Session();
    SettingsRecord& record = session.Record();
    for (int i = 0; i < kRecordBlockCount; ++i) {
        const BlockLayout& layout = GetBlockLayout(static_cast<RecordBlock>(i));
        std::vector<uint8_t> bytes(layout.size);
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<uint8_t>(0x30 + i + k);
        RecordChange change = record.Store(layout.block, 0, bytes);
        // A time-out of 0 sends the network block without waiting for its answer, so the writes go
        // out back to back.
        if (layout.block == RecordBlock::NETWORK) change.timeoutMs = 0;
        ASSERT_EQ(session.WriteChange(change), 1) << layout.name;
    }
    // The controller's write log must reach six entries, and each must have been applied.
    ASSERT_TRUE(f.form->RunUntil([&] { return controller.Controller().WriteLog().size() == 6; }, 20s));
    EXPECT_EQ(controller.Controller().Record(), record);
    for (const auto& entry : controller.Controller().WriteLog())
        EXPECT_TRUE(entry.applied);
}

TEST(SerialSession, FactoryResetIsAcknowledgedAndDisconnects) {
    CSimFixture f;
    auto& controller = f.AddSimulator();
    f.UsePorts({controller.DevicePath()});
    ASSERT_TRUE(f.Connect());
    const SettingsRecord factory = controller.Controller().Record();
    CDunvelProc& session = f.form->Session();
    // A Webman write first makes the record differ from the factory one, so the reset has
    // something to undo.
    session.WriteChange(CWebmanFields(session.Record()).Apply(WebmanSettings{true, 8080, "h", "/p", "i"}));
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->ReplyCount(DEF_DUNVEL_CMD_WRITE) == 1; }, 10s));
    ASSERT_NE(controller.Controller().Record(), factory);
    ASSERT_EQ(session.SendFactoryReset(), 1);
    ASSERT_TRUE(f.form->RunUntil([&] { return !session.IsConnected(); }, 10s));
    EXPECT_EQ(controller.Controller().Counters().factoryResets, 1);
    EXPECT_EQ(controller.Controller().Record(), factory);
    EXPECT_EQ(session.SerialLink(), nullptr);
    EXPECT_EQ(session.Record(), SettingsRecord()) << "disconnecting zeroes the record";
}

TEST(SerialSession, MissingMacBytesAreCompletedWithOneWrite) {
    CSimFixture f;
    auto& controller = f.AddSimulator();
    SettingsRecord seeded = controller.Controller().Record();
    // The seeded MAC ends in two zero bytes. One write of all six bytes is expected back, with the
    // first four unchanged.
    CNetworkFields(seeded).SetMac({0x00, 0x1A, 0x7E, 0x10, 0x00, 0x00});
    controller.Controller().SetRecord(seeded);
    f.UsePorts({controller.DevicePath()});
    ASSERT_TRUE(f.Connect());
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->ReplyCount(DEF_DUNVEL_CMD_WRITE) == 1; }, 10s));
    auto log = controller.Controller().WriteLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].address, 0x0030);
    ASSERT_EQ(log[0].bytes.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(log[0].bytes.begin(), log[0].bytes.begin() + 4),
              (std::vector<uint8_t>{0x00, 0x1A, 0x7E, 0x10}));
    // The last two bytes are only bounded below 255, not fixed to a value.
    EXPECT_LT(log[0].bytes[4], 255);
    EXPECT_LT(log[0].bytes[5], 255);
}

TEST(SerialSession, ProjectorTestsAndUnansweredRequestsAreReported) {
    CSimFixture f;
    auto& controller = f.AddSimulator();
    f.UsePorts({controller.DevicePath()});
    ASSERT_TRUE(f.Connect());
    CDunvelProc& session = f.form->Session();
    ASSERT_EQ(session.SendProjectorTest(0x11), 1);
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->ReplyCount(DEF_DUNVEL_CMD_PROJTEST) == 1; }, 10s));
    EXPECT_EQ(controller.Controller().Counters().projectorActions, std::vector<uint8_t>{0x11});

    // A silent controller leaves both requests unanswered, and each must be reported as a time-out
    // of its own command.
    controller.Controller().SetSilent(true);
    ASSERT_EQ(session.SendProjectorTest(0x01), 1);
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->TimeoutCount(DEF_DUNVEL_CMD_PROJTEST) == 1; }, 10s));
    ASSERT_EQ(session.SendReadAll(), 1);
    ASSERT_TRUE(f.form->RunUntil([&] { return f.form->TimeoutCount(DEF_DUNVEL_CMD_READALL) == 1; }, 10s));
    EXPECT_TRUE(session.SerialLink()->IsOpen()) << "a late read-all time-out leaves the connected port open";
    EXPECT_TRUE(session.IsConnected());
}

TEST(SerialSession, DamagedAndSplitRepliesStillReadTheRecord) {
    CSimFixture f;
    auto& controller = f.AddSimulator();
    // Split replies, garbage before each reply and one corrupted reply must still end in the full
    // record.
    controller.Serial().SetSplitReplies(true);
    controller.Serial().SetGarbageBeforeReplies(true);
    controller.Controller().CorruptNextReplies(1);
    f.UsePorts({controller.DevicePath()});
    // The first reply is damaged, so the probe goes unanswered and the search comes round again.
    ASSERT_TRUE(f.Connect());
    EXPECT_EQ(f.form->Session().Record(), controller.Controller().Record());
    EXPECT_EQ(controller.Controller().Counters().readAlls, 2);
}

TEST(SerialSession, APacedLineReadsTheRecordAtItsRealSpeed) {
    CSimFixture f;
    sim::SimulatorOptions options;
    // The simulator paces its line to 9600 baud instead of sending as fast as the pseudo-terminal
    // allows.
    options.baud = 9600;
    auto& controller = f.AddSimulator(options);
    f.UsePorts({controller.DevicePath()});
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(f.Connect());
    // The 6-byte request and the 467-byte reply make 473 bytes, 4730 bits at ten bits a byte,
    // about 493 ms at 9600 baud; the 480 ms bound leaves some slack below that.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 480ms) << "473 bytes at 9600 baud take 493 ms";
    EXPECT_EQ(f.form->Session().Record(), controller.Controller().Record());
}

TEST(DunvelSimProgram, PrintsItsDevicesAndTakesCommands) {
    CSimProcess program;
    // The program starts two simulated controllers and reports a device and a UDP port for each.
    ASSERT_TRUE(program.Start(TALVO_DUNVEL_SIM, {"--count", "2", "--udp", "0"}));
    EXPECT_EQ(program.Devices().size(), 2u);
    EXPECT_EQ(program.UdpPorts().size(), 2u);
    EXPECT_TRUE(program.Command("@2 silent on"));
    EXPECT_TRUE(program.Command("refuse-record 3 2"));
    // Command returns false for a command the program does not know.
    EXPECT_FALSE(program.Command("dance"));
    CSimFixture f;
    f.UsePorts(program.Devices());
    ASSERT_TRUE(f.Connect());
    // The search must stop at the first listed device.
    EXPECT_EQ(f.form->Session().SerialLink()->PortNumber(), CSimFixture::NumberOf(program.Devices()[0]));
    program.Stop(SIGTERM);
}
