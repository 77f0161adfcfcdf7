// The basic and network pages' decisions against a simulated controller: check boxes and
// times are written at once in their own byte, network settings only when applied.
#include <gtest/gtest.h>

#include "sim/dunvel/DefaultRecord.h"
#include "utility/config/BasicForm.h"
#include "utility/config/NetworkForm.h"
#include "utility/link/tests/SimFixture.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;

namespace {
struct Room {
    explicit Room(const SettingsRecord& start = sim::DefaultSettingsRecord()) {
        controller = &f.AddSimulator();
        controller->Controller().SetRecord(start);
        f.UsePorts({controller->DevicePath()});
        connected = f.Connect();
    }
    sim::CSimController& Sim() { return controller->Controller(); }
    CDunvelProc& Session() { return f.form->Session(); }
    bool WaitWrites(size_t n) {
        return f.form->RunUntil([&] { return Sim().WriteLog().size() >= n; }, 10s);
    }
    // A projector test travels behind any earlier write; once it arrived, nothing else is on its way.
    bool Settle() {
        size_t before = Sim().Counters().projectorActions.size();
        Session().SendProjectorTest(0x01);
        return f.form->RunUntil([&] { return Sim().Counters().projectorActions.size() > before; }, 10s);
    }

    CSimFixture f;
    sim::CDunvelSimulator* controller = nullptr;
    bool connected = false;
};

TEST(BasicFormSim, CheckBoxesWriteTheirByteKeepingTheOtherBits) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    start.StoreByte(RecordBlock::PAD, 0, 0xF0);      // beep off, other bits set
    start.StoreByte(RecordBlock::PWRMACRO, 0, 0x35); // start PD, stop PD, bits 4-5
    Room room(start);
    ASSERT_TRUE(room.connected);
    CBasicForm page(room.Session());
    page.ShowRecord();
    EXPECT_FALSE(page.checks[0]);
    EXPECT_TRUE(page.checks[static_cast<size_t>(BasicCheck::StopPd)]);

    page.checks[static_cast<size_t>(BasicCheck::StopProjector)] = true;
    page.OnCheckClicked(BasicCheck::StopProjector);
    page.checks[static_cast<size_t>(BasicCheck::KeyBeep)] = true;
    page.OnCheckClicked(BasicCheck::KeyBeep);
    page.checks[static_cast<size_t>(BasicCheck::LiftOff)] = true;
    page.OnCheckClicked(BasicCheck::LiftOff);
    ASSERT_TRUE(room.WaitWrites(3));
    auto log = room.Sim().WriteLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].address, 0x0011);
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{0x3D}));
    EXPECT_EQ(log[1].address, 0x0010);
    EXPECT_EQ(log[1].bytes, (std::vector<uint8_t>{0xF1}));
    EXPECT_EQ(log[2].address, 0x0020);
    EXPECT_EQ(log[2].bytes, (std::vector<uint8_t>{0x0B})); // screen on, screen off, lift off
}

TEST(BasicFormSim, TypedTimesAreClampedAndWrittenWhileTyping) {
    Room room;
    ASSERT_TRUE(room.connected);
    CBasicForm page(room.Session());
    page.ShowRecord();
    EXPECT_EQ(page.times[0], "2"); // screen delay when the projector turns on: MOTOR byte 3

    page.times[0] = "250";
    EXPECT_TRUE(page.OnTimeTyped(0));
    EXPECT_EQ(page.spins[0], 240);
    EXPECT_EQ(page.times[0], "240");
    ASSERT_TRUE(room.WaitWrites(1));
    EXPECT_EQ(room.Sim().WriteLog()[0].address, 0x0023);
    EXPECT_EQ(room.Sim().WriteLog()[0].bytes, (std::vector<uint8_t>{240}));

    // The run time of the lift when the projector turns off: MOTOR byte 6.
    for (const char* typed : {"1", "12", "120"}) {
        page.times[7] = typed;
        page.OnTimeTyped(7);
    }
    page.OnTimeTimer(7); // 500 ms later: nothing left to write
    ASSERT_TRUE(room.Settle());
    auto log = room.Sim().WriteLog();
    ASSERT_EQ(log.size(), 4u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(log[i].address, 0x0026);
    EXPECT_EQ(log[1].bytes[0], 1);
    EXPECT_EQ(log[2].bytes[0], 12);
    EXPECT_EQ(log[3].bytes[0], 120);
    EXPECT_EQ(room.Sim().Record().Byte(RecordBlock::MOTOR, 6), 120);

    // Text that is not a number reads as 0.
    page.times[1] = "x";
    page.OnTimeTyped(1);
    ASSERT_TRUE(room.WaitWrites(5));
    EXPECT_EQ(room.Sim().WriteLog()[4].bytes[0], 0);
}

TEST(BasicFormSim, MotorBoxesEnableTheirTimesAndClearWithoutController) {
    Room room;
    ASSERT_TRUE(room.connected);
    CBasicForm page(room.Session());
    page.ShowRecord();
    EXPECT_TRUE(page.TimesEnabled(0) && page.TimesEnabled(1));
    EXPECT_FALSE(page.TimesEnabled(2)); // lift when the projector turns on is off
    page.checks[static_cast<size_t>(BasicCheck::ScreenOn)] = false;
    page.OnCheckClicked(BasicCheck::ScreenOn);
    EXPECT_FALSE(page.TimesEnabled(0) || page.TimesEnabled(1));
    EXPECT_EQ(page.times[1], "40");
    ASSERT_TRUE(room.WaitWrites(1));
    EXPECT_EQ(room.Sim().Record().Byte(RecordBlock::MOTOR, 4), 40);

    room.f.form->Disconnect();
    page.ShowRecord();
    EXPECT_FALSE(page.Shown());
    for (bool c : page.checks)
        EXPECT_FALSE(c);
    for (const auto& t : page.times)
        EXPECT_TRUE(t.empty());
}

TEST(NetworkFormSim, ChangesWaitForApplyWhichWritesTheWholeBlock) {
    Room room;
    ASSERT_TRUE(room.connected);
    CNetworkForm page(room.Session());
    page.ShowRecord(NetworkPart::All);
    EXPECT_EQ(page.mac[5], "30");
    EXPECT_EQ(page.port, 5000);
    page.OnPortLeft("99999");
    EXPECT_EQ(page.port, 65535);
    page.OnPortLeft("5001");
    page.ip.Set({192, 0, 2, 51});
    page.host = "web.example:8080";
    ASSERT_TRUE(room.Settle());
    EXPECT_TRUE(room.Sim().WriteLog().empty());

    page.OnApplyAddresses();
    ASSERT_TRUE(room.WaitWrites(1));
    auto log = room.Sim().WriteLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].address, 0x0030);
    ASSERT_EQ(log[0].bytes.size(), 29u);
    EXPECT_EQ(log[0].bytes[7], 192);
    EXPECT_EQ(log[0].bytes[10], 51);
    EXPECT_EQ(log[0].bytes[27], 0x89); // 5001 = 0x1389, low byte first
    EXPECT_EQ(log[0].bytes[28], 0x13);

    page.OnApplyWebMonitoring();
    ASSERT_TRUE(room.WaitWrites(2));
    log = room.Sim().WriteLog();
    EXPECT_EQ(log[1].address, 0x0200);
    EXPECT_EQ(log[1].bytes.size(), 191u);
    SettingsRecord now = room.Sim().Record();
    WebmanSettings web = CWebmanFields(now).Get();
    EXPECT_EQ(web.host, "web.example");
    EXPECT_EQ(web.port, 8080);
    page.ShowRecord(NetworkPart::WebMonitoring);
    EXPECT_EQ(page.host, "web.example:8080");

    page.host = "plain.example";
    page.OnApplyWebMonitoring();
    ASSERT_TRUE(room.WaitWrites(3));
    page.ShowRecord(NetworkPart::WebMonitoring);
    EXPECT_EQ(page.host, "plain.example");
    EXPECT_EQ(room.Sim().Record().Word(RecordBlock::WEBMAN, 1), 80);
}

TEST(NetworkFormSim, AutomaticAddressesShowTheLeaseAndKeepTheStoredOnes) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    start.StoreByte(RecordBlock::NETWORK, CNetworkFields::kFlags, 0x03);
    start.Store(RecordBlock::NETWORK, CNetworkFields::kIp, {10, 9, 8, 7});
    Room room(start);
    ASSERT_TRUE(room.connected);
    CNetworkForm page(room.Session());
    page.ShowRecord(NetworkPart::All);
    EXPECT_TRUE(page.dhcp);
    EXPECT_FALSE(page.ip.enabled);
    EXPECT_EQ(page.ip.Get(), (Ipv4{192, 0, 2, 50})); // the controller's current address
    EXPECT_TRUE(page.autoDns && page.autoDnsEnabled);

    page.OnApplyAddresses();
    ASSERT_TRUE(room.WaitWrites(1));
    EXPECT_EQ(room.Sim().Record().Address(RecordBlock::NETWORK, CNetworkFields::kIp), (Ipv4{10, 9, 8, 7}));

    // Manual IP forces manual DNS; going back enables the choice again without checking it.
    page.dhcp = false;
    page.OnDhcpClicked();
    EXPECT_TRUE(page.ip.enabled);
    EXPECT_EQ(page.ip.Get(), (Ipv4{10, 9, 8, 7}));
    EXPECT_FALSE(page.autoDns);
    EXPECT_FALSE(page.autoDnsEnabled);
    EXPECT_TRUE(page.preferredDns.enabled);
    page.dhcp = true;
    page.OnDhcpClicked();
    EXPECT_TRUE(page.autoDnsEnabled);
    EXPECT_FALSE(page.autoDns);

    page.OnCancelAddresses();
    EXPECT_TRUE(page.autoDns);
}

TEST(NetworkFormSim, ShowingCompletesAMissingMacWithOneWrite) {
    Room room;
    ASSERT_TRUE(room.connected);
    room.Session().Record().Store(RecordBlock::NETWORK, 4, {0, 0});
    CNetworkForm page(room.Session());
    page.ShowRecord(NetworkPart::Addresses);
    ASSERT_TRUE(room.WaitWrites(1));
    auto log = room.Sim().WriteLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].address, 0x0030);
    ASSERT_EQ(log[0].bytes.size(), 6u);
    EXPECT_EQ(log[0].bytes[0], 0x00);
    EXPECT_EQ(log[0].bytes[3], 0x10);
    EXPECT_LT(log[0].bytes[4], 255);
    EXPECT_LT(log[0].bytes[5], 255);
    EXPECT_EQ(page.mac[3], "10");
}
} // namespace
