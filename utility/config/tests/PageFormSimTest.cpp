// The basic and network pages' decisions against a simulated controller: check boxes and
// times are written at once in their own byte, network settings only when applied.
#include <gtest/gtest.h>

#include <functional>

#include "sim/dunvel/DefaultRecord.h"
#include "utility/config/BasicForm.h"
#include "utility/config/NetworkForm.h"
#include "utility/link/tests/SimFixture.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;

namespace {
// Messages in English, from the language file in the source tree.
struct English {
    // Sets the language before the tests run, so the message texts checked below, such as "Server
    // address" and "MAC", are the English ones.
    English() {
        LanguageSource source;
        source.subFolder = "utility";
        source.fallbackName = "";
        source.baseFolder = TALVO_RESOURCES_DIR;
        SetLanguageSource(source);
        SetLanguage("English");
    }
};
// A global object, so its constructor runs once, before any test.
const English g_english;

// One simulated controller with a given starting record, connected through the fixture; each test
// checks connected first.
struct Room {
    // f is constructed before this body runs, so the simulator can be added to it here.
    explicit Room(const SettingsRecord& start = sim::DefaultSettingsRecord()) {
        controller = &f.AddSimulator();
        controller->Controller().SetRecord(start);
        f.UsePorts({controller->DevicePath()});
        connected = f.Connect();
    }
    sim::CSimController& Sim() { return controller->Controller(); }
    CDunvelProc& Session() { return f.form->Session(); }
    // Pumps the form's events for up to 10 s until the simulator has logged at least n writes.
    bool WaitWrites(size_t n) {
        return f.form->RunUntil([&] { return Sim().WriteLog().size() >= n; }, 10s);
    }
    // A projector test travels behind any earlier write; once it arrived, nothing else is on its way.
    bool Settle() {
        // Counted before sending, so the wait sees this test's own arrival, not an earlier one.
        size_t before = Sim().Counters().projectorActions.size();
        Session().SendProjectorTest(0x01);
        return f.form->RunUntil([&] { return Sim().Counters().projectorActions.size() > before; }, 10s);
    }

    // The fixture owns the simulator; controller points into it and stays valid as long as this
    // Room lives.
    CSimFixture f;
    sim::CDunvelSimulator* controller = nullptr;
    bool connected = false;
};

TEST(BasicFormSim, CheckBoxesWriteTheirByteKeepingTheOtherBits) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    // PAD byte 0 is 0xF0: bit 0x01 is clear, which shows the beep as off, and the upper bits are
    // set to prove a click keeps them.
    start.StoreByte(RecordBlock::PAD, 0, 0xF0);      // beep off, other bits set
    start.StoreByte(RecordBlock::PWRMACRO, 0, 0x35); // start PD, stop PD, bits 4-5
    Room room(start);
    ASSERT_TRUE(room.connected);
    CBasicForm page(room.Session());
    page.ShowRecord();
    EXPECT_FALSE(page.checks[0]);
    EXPECT_TRUE(page.checks[static_cast<size_t>(BasicCheck::StopPd)]);

    // Each click writes its single byte at once, in click order: PWRMACRO at 0x0011, PAD at
    // 0x0010, MOTOR at 0x0020.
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
    // 0x35 | 0x08 = 0x3D: the stop-projector bit is added and the other bits of the byte remain.
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{0x3D}));
    EXPECT_EQ(log[1].address, 0x0010);
    // 0xF0 | 0x01 = 0xF1: the beep bit is set while the upper four bits stay.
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

    // 250 is above the box's limit. OnTimeTyped clamps it to 240, rewrites the text and writes
    // that value at once.
    page.times[0] = "250";
    EXPECT_TRUE(page.OnTimeTyped(0));
    EXPECT_EQ(page.spins[0], 240);
    EXPECT_EQ(page.times[0], "240");
    ASSERT_TRUE(room.WaitWrites(1));
    // 0x0020 + 3: the MOTOR block starts at 0x0020, and this time is its byte 3.
    EXPECT_EQ(room.Sim().WriteLog()[0].address, 0x0023);
    EXPECT_EQ(room.Sim().WriteLog()[0].bytes, (std::vector<uint8_t>{240}));

    // The run time of the lift when the projector turns off: MOTOR byte 6.
    for (const char* typed : {"1", "12", "120"}) {
        // Each keystroke writes the value typed so far, so "1", "12" and "120" give three writes
        // at 0x0026.
        page.times[7] = typed;
        page.OnTimeTyped(7);
    }
    // The timer finds no unwritten value, so no fourth write follows. Settle then makes sure the
    // log is complete before it is counted.
    page.OnTimeTimer(7); // 500 ms later: nothing left to write
    ASSERT_TRUE(room.Settle());
    auto log = room.Sim().WriteLog();
    ASSERT_EQ(log.size(), 4u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(log[i].address, 0x0026);
    EXPECT_EQ(log[1].bytes[0], 1);
    EXPECT_EQ(log[2].bytes[0], 12);
    EXPECT_EQ(log[3].bytes[0], 120);
    // The last of the three writes is the value the controller keeps.
    EXPECT_EQ(room.Sim().Record().Byte(RecordBlock::MOTOR, 6), 120);

    // Text that is not a number reads as 0.
    page.times[1] = "x";
    // Box 1 gets 0 written as the fifth log entry.
    page.OnTimeTyped(1);
    ASSERT_TRUE(room.WaitWrites(5));
    EXPECT_EQ(room.Sim().WriteLog()[4].bytes[0], 0);
}

TEST(BasicFormSim, MotorBoxesEnableTheirTimesAndClearWithoutController) {
    Room room;
    ASSERT_TRUE(room.connected);
    CBasicForm page(room.Session());
    page.ShowRecord();
    // Times 0 and 1 belong to the screen-on box, which is checked in the default record; time 2
    // belongs to a box that is not.
    EXPECT_TRUE(page.TimesEnabled(0) && page.TimesEnabled(1));
    EXPECT_FALSE(page.TimesEnabled(2)); // lift when the projector turns on is off
    page.checks[static_cast<size_t>(BasicCheck::ScreenOn)] = false;
    // Unchecking ScreenOn disables both of its times but keeps their values. The box still shows
    // 40, and MOTOR byte 4 stays 40 once the check byte is written.
    page.OnCheckClicked(BasicCheck::ScreenOn);
    EXPECT_FALSE(page.TimesEnabled(0) || page.TimesEnabled(1));
    EXPECT_EQ(page.times[1], "40");
    ASSERT_TRUE(room.WaitWrites(1));
    EXPECT_EQ(room.Sim().Record().Byte(RecordBlock::MOTOR, 4), 40);

    // After a disconnect, ShowRecord has nothing to show: the page reports not shown and every box
    // is cleared.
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
    // Leaving the port box with a value above 65535 clamps it to 65535.
    page.OnPortLeft("99999");
    EXPECT_EQ(page.port, 65535);
    page.OnPortLeft("5001");
    page.ip.Set({192, 0, 2, 51});
    page.host = "web.example:8080";
    // Settle proves that nothing is on its way, so the empty log means typed network edits are not
    // written before Apply.
    ASSERT_TRUE(room.Settle());
    EXPECT_TRUE(room.Sim().WriteLog().empty());

    // Apply writes the whole 29-byte NETWORK block at 0x0030, not only the changed bytes. The IP
    // is at bytes 7-10 and the control port at bytes 27-28.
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

    // Web monitoring is its own 191-byte block at 0x0200. The box text is split at the colon into
    // host and port.
    page.OnApplyWebMonitoring();
    ASSERT_TRUE(room.WaitWrites(2));
    log = room.Sim().WriteLog();
    EXPECT_EQ(log[1].address, 0x0200);
    EXPECT_EQ(log[1].bytes.size(), 191u);
    SettingsRecord now = room.Sim().Record();
    WebmanSettings web = CWebmanFields(now).Get();
    EXPECT_EQ(web.host, "web.example");
    EXPECT_EQ(web.port, 8080);
    // Showing again joins the host and port back into one box text.
    page.ShowRecord(NetworkPart::WebMonitoring);
    EXPECT_EQ(page.host, "web.example:8080");

    // Without a port, the stored port is 80 and the box shows the host alone.
    page.host = "plain.example";
    page.OnApplyWebMonitoring();
    ASSERT_TRUE(room.WaitWrites(3));
    page.ShowRecord(NetworkPart::WebMonitoring);
    EXPECT_EQ(page.host, "plain.example");
    EXPECT_EQ(room.Sim().Record().Word(RecordBlock::WEBMAN, 1), 80);
}

TEST(NetworkFormSim, AutomaticAddressesShowTheLeaseAndKeepTheStoredOnes) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    // 0x02 alone is fixed IP with automatic DNS (see the last test), so the added 0x01 is what the
    // page shows as DHCP here.
    start.StoreByte(RecordBlock::NETWORK, CNetworkFields::kFlags, 0x03);
    // A stored IP that differs from the controller's current address, so the test can tell which
    // one the page shows and which one it keeps.
    start.Store(RecordBlock::NETWORK, CNetworkFields::kIp, {10, 9, 8, 7});
    Room room(start);
    ASSERT_TRUE(room.connected);
    CNetworkForm page(room.Session());
    page.ShowRecord(NetworkPart::All);
    EXPECT_TRUE(page.dhcp);
    EXPECT_FALSE(page.ip.enabled);
    EXPECT_EQ(page.ip.text, "192.0.2.50"); // the controller's current address
    EXPECT_TRUE(page.autoDns && page.autoDnsEnabled);

    // Applying with DHCP on leaves the stored IP as it was.
    page.OnApplyAddresses();
    ASSERT_TRUE(room.WaitWrites(1));
    EXPECT_EQ(room.Sim().Record().Address(RecordBlock::NETWORK, CNetworkFields::kIp), (Ipv4{10, 9, 8, 7}));

    // Manual IP forces manual DNS; going back enables the choice again without checking it.
    page.dhcp = false;
    // Going to a manual address shows the stored IP in the box.
    page.OnDhcpClicked();
    EXPECT_TRUE(page.ip.enabled);
    EXPECT_EQ(page.ip.text, "10.9.8.7");
    EXPECT_FALSE(page.autoDns);
    EXPECT_FALSE(page.autoDnsEnabled);
    EXPECT_TRUE(page.preferredDns.enabled);
    page.dhcp = true;
    page.OnDhcpClicked();
    EXPECT_TRUE(page.autoDnsEnabled);
    EXPECT_FALSE(page.autoDns);

    // Cancel reloads the address section from the record, where automatic DNS is still set.
    page.OnCancelAddresses();
    EXPECT_TRUE(page.autoDns);
}

TEST(NetworkFormSim, ShowingCompletesAMissingMacWithOneWrite) {
    Room room;
    ASSERT_TRUE(room.connected);
    // Zeros MAC bytes 4-5 in the session's copy only; the simulator's record is left as it was.
    room.Session().Record().Store(RecordBlock::NETWORK, 4, {0, 0});
    CNetworkForm page(room.Session());
    // Showing the addresses finds the MAC incomplete and writes the six MAC bytes at the block
    // start, 0x0030. Bytes 0 and 3 keep their values, and bytes 4-5 are filled with values below
    // 255.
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
TEST(NetworkFormSim, SwitchingToAutomaticIpKeepsTypedDnsAndTypedAddressesComeBack) {
    Room room;
    ASSERT_TRUE(room.connected);
    CNetworkForm page(room.Session());
    page.ShowRecord(NetworkPart::All);
    ASSERT_FALSE(page.dhcp);
    page.ip.text = "192.0.2.77";
    page.preferredDns.text = "198.51.100.1";
    page.alternateDns.text = "198.51.100.2";

    // With DHCP, the box shows the controller's current address, but the typed fixed address is
    // remembered. The typed DNS servers stay enabled and unchanged.
    page.dhcp = true;
    page.OnDhcpClicked();
    EXPECT_EQ(page.ip.text, "192.0.2.50") << "the controller's current address";
    EXPECT_FALSE(page.autoDns);
    EXPECT_TRUE(page.preferredDns.enabled);
    EXPECT_EQ(page.preferredDns.text, "198.51.100.1") << "typed DNS servers stay";
    EXPECT_EQ(page.alternateDns.text, "198.51.100.2");

    page.dhcp = false;
    page.OnDhcpClicked();
    EXPECT_EQ(page.ip.text, "192.0.2.77") << "the typed fixed address comes back";

    // Automatic DNS and back brings the typed servers back too.
    page.dhcp = true;
    // Automatic DNS hides the typed servers only for as long as it is on.
    page.OnDhcpClicked();
    page.autoDns = true;
    page.OnAutoDnsClicked();
    EXPECT_FALSE(page.preferredDns.enabled);
    page.autoDns = false;
    page.OnAutoDnsClicked();
    EXPECT_EQ(page.preferredDns.text, "198.51.100.1");

    // No message means the apply went through, and the typed DNS servers are what gets stored.
    EXPECT_FALSE(page.OnApplyAddresses());
    ASSERT_TRUE(room.WaitWrites(1));
    const SettingsRecord now = room.Sim().Record();
    EXPECT_EQ(now.Address(RecordBlock::NETWORK, CNetworkFields::kPreferredDns), (Ipv4{198, 51, 100, 1}));
    EXPECT_EQ(now.Address(RecordBlock::NETWORK, CNetworkFields::kAlternateDns), (Ipv4{198, 51, 100, 2}));
}

TEST(NetworkFormSim, ValuesThatCannotBeStoredAsTypedAreRefusedAndNothingIsWritten) {
    Room room;
    ASSERT_TRUE(room.connected);
    CNetworkForm page(room.Session());
    page.ShowRecord(NetworkPart::All);
    // named is either the typed value or the field's English label, and it is looked for in the
    // refusal text.
    struct Case {
        const char* name;
        std::function<void(CNetworkForm&)> type;
        bool web;
        const char* named; // what the message names
    } cases[] = {
        {"an octet over 255", [](CNetworkForm& p) { p.ip.text = "192.0.2.300"; }, false, "192.0.2.300"},
        {"three numbers", [](CNetworkForm& p) { p.subnetMask.text = "255.255.255"; }, false, "255.255.255"},
        {"a gateway with five numbers", [](CNetworkForm& p) { p.gateway.text = "192.0.2.1.1"; }, false, "192.0.2.1.1"},
        {"a DNS server of letters", [](CNetworkForm& p) { p.alternateDns.text = "dns.example"; }, false, "dns.example"},
        {"an empty MAC byte", [](CNetworkForm& p) { p.mac[4] = ""; }, false, "MAC"},
        {"a port of letters", [](CNetworkForm& p) { p.host = "web.example:80a"; }, true, "80a"},
        {"a port above 65535", [](CNetworkForm& p) { p.host = "web.example:70000"; }, true, "70000"},
        {"an empty port", [](CNetworkForm& p) { p.host = "web.example:"; }, true, "Server address"},
        {"a host of 60 bytes", [](CNetworkForm& p) { p.host = std::string(60, 'h'); }, true, "60"},
        {"a path of 64 bytes", [](CNetworkForm& p) { p.path = "/" + std::string(63, 'p'); }, true, "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the record, so the one edit it types is the only wrong
        // value.
        page.ShowRecord(NetworkPart::All);
        c.type(page);
        const std::string ip = page.ip.text, host = page.host;
        // The edit must count as pending before Apply. A refused Apply returns a warning that
        // names the value, while the typed text stays.
        EXPECT_TRUE(c.web ? page.WebMonitoringPending() : page.AddressesPending()) << "typed, not applied";
        std::optional<PageMessage> refusal = c.web ? page.OnApplyWebMonitoring() : page.OnApplyAddresses();
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(refusal->warning);
        EXPECT_NE(refusal->text.find(c.named), std::string::npos) << refusal->text;
        EXPECT_EQ(page.ip.text, ip) << "the typed text stays to be corrected";
        EXPECT_EQ(page.host, host);
    }
    // After all the cases, Settle shows nothing was sent: a refused Apply writes no part of its
    // block.
    ASSERT_TRUE(room.Settle());
    EXPECT_TRUE(room.Sim().WriteLog().empty());
}

TEST(NetworkFormSim, TheHostBoxHoldsTheWholeStoredHostAndPort) {
    Room room;
    ASSERT_TRUE(room.connected);
    CNetworkForm page(room.Session());
    page.ShowRecord(NetworkPart::All);
    // 59 bytes is the longest host accepted, since 60 is refused above; with ":8081", the box
    // holds 64 characters.
    const std::string host(59, 'w');
    page.host = host + ":8081";
    EXPECT_EQ(page.host.size(), 64u);
    EXPECT_LE(page.host.size(), CNetworkForm::kMaxHostBoxText);
    EXPECT_FALSE(page.OnApplyWebMonitoring());
    ASSERT_TRUE(room.WaitWrites(1));
    SettingsRecord stored = room.Sim().Record();
    const WebmanSettings web = CWebmanFields(stored).Get();
    EXPECT_EQ(web.host, host);
    EXPECT_EQ(web.port, 8081) << "no digit of the port is lost";
    EXPECT_EQ(page.host, host + ":8081") << "the box shows what was stored";
    // kMaxHostBoxText fits the longest host with the longest port: 59 + 6 = 65, so the box never
    // cuts a stored value.
    EXPECT_EQ(std::string(59, 'w').size() + std::string(":65535").size(), CNetworkForm::kMaxHostBoxText);
}

TEST(NetworkFormSim, EditsArePendingUntilAppliedOrCancelled) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    // A stored control port of 0 is shown as 1, and that shown value must not count as an edit.
    start.StoreWord(RecordBlock::NETWORK, CNetworkFields::kControlPort, 0); // shown as 1
    start.StoreByte(RecordBlock::NETWORK, CNetworkFields::kFlags, 0x02);     // fixed IP, automatic DNS
    Room room(start);
    ASSERT_TRUE(room.connected);
    CNetworkForm page(room.Session());
    page.ShowRecord(NetworkPart::All);
    EXPECT_TRUE(page.PendingSections().empty()) << "what ShowRecord shows is no edit";

    page.ip.text = "192.0.2.99";
    EXPECT_TRUE(page.AddressesPending());
    EXPECT_FALSE(page.WebMonitoringPending());
    EXPECT_EQ(page.PendingSections().size(), 1u);
    page.webEnabled = !page.webEnabled;
    // Pending sections are listed addresses first, then web monitoring, by their translated
    // titles.
    EXPECT_EQ(page.PendingSections(),
              (std::vector<std::string>{LoadText(CNetworkForm::kKeySectionAddresses),
                                        LoadText(CNetworkForm::kKeySectionWeb)}));
    // Applying one section clears only that section; cancelling the other leaves none pending.
    EXPECT_FALSE(page.OnApplyAddresses());
    EXPECT_FALSE(page.AddressesPending());
    EXPECT_TRUE(page.WebMonitoringPending());
    page.OnCancelWebMonitoring();
    EXPECT_TRUE(page.PendingSections().empty());
}
} // namespace
