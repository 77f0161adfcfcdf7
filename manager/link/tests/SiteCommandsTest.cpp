// Control commands: the bytes of each write, which rows a selection covers, and the commands
// reaching simulated controllers over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "LinkTestSupport.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/SiteCommands.h"
#include "manager/model/SiteKey.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace linktest;
using namespace talvo::keldra;
using talvo::MakeSiteKey;
using talvo::sim::CKeldraSimulator;
using talvo::sim::KeldraSimOptions;
using talvo::sim::ReceivedMessage;

// Each case gives the motor control byte the command starts from, and motor commands change only
// their own two bits of it. Screen up clears bit 0 and sets bit 1 (0x0D gives 0x0E), and screen
// down does the reverse (0x0A gives 0x09). Lift up clears bit 2 and sets bit 3 (0x05 gives 0x09),
// and lift down does the reverse (0x0A gives 0x06). Restart given 0xFF still writes a plain 1, and
// the projector's data is 0 for on and 0x11 for off.
TEST(SiteCommands, EachCommandWritesItsAddressAndData) {
    struct Case {
        int command;
        uint8_t motorControl;
        MemoryWrite write;
    } cases[] = {
        {kCommandSystemOn, 0, {0x025D, 1}},
        {kCommandSystemOff, 0, {0x025D, 0}},
        {kCommandPcOn, 0, {0x1901, 1}},
        {kCommandPcOff, 0, {0x1901, 0}},
        {kCommandProjectorOn, 0, {0x0817, 0}},
        {kCommandProjectorOff, 0, {0x0817, 0x11}},
        {kCommandRestart, 0xFF, {0x0277, 1}},
        {kCommandScreenUp, 0x00, {0x0600, 0x02}},
        {kCommandScreenUp, 0x0D, {0x0600, 0x0E}},
        {kCommandScreenDown, 0x02, {0x0600, 0x01}},
        {kCommandScreenDown, 0x0A, {0x0600, 0x09}},
        {kCommandLiftUp, 0x05, {0x0600, 0x09}},
        {kCommandLiftDown, 0x0A, {0x0600, 0x06}},
    };
    for (const Case& c : cases) {
        MemoryWrite write;
        ASSERT_TRUE(BuildCommandWrite(c.command, c.motorControl, write)) << c.command;
        EXPECT_EQ(write, c.write) << c.command << " with M_C " << int(c.motorControl);
    }
    // For command numbers with no write, BuildCommandWrite returns false; 411 and 423 are two such
    // numbers.
    MemoryWrite none;
    EXPECT_FALSE(BuildCommandWrite(411, 0, none));
    EXPECT_FALSE(BuildCommandWrite(423, 0, none));
}

// A tab key covers every site of that tab, a group key built from one site's key covers all sites
// of that group, and a plain site key covers only itself. A key made with a fourth argument is of
// another kind and falls outside even its own tab's selection.
TEST(SiteCommands, ASelectionCoversItsTabGroupOrSite) {
    struct Case {
        const char* what;
        uint32_t selection, row;
        bool covered;
    } cases[] = {
        {"no selection covers a site of the tab", TabSelectionKey(1), MakeSiteKey(1, 4, 2), true},
        {"no selection leaves other tabs alone", TabSelectionKey(1), MakeSiteKey(2, 4, 2), false},
        {"a group row covers its sites", GroupSelectionKey(MakeSiteKey(1, 4, 0)), MakeSiteKey(1, 4, 7), true},
        {"a group row leaves other groups alone", GroupSelectionKey(MakeSiteKey(1, 4, 0)), MakeSiteKey(1, 3, 0), false},
        {"a site row covers that site", MakeSiteKey(1, 4, 2), MakeSiteKey(1, 4, 2), true},
        {"a site row leaves its neighbours alone", MakeSiteKey(1, 4, 2), MakeSiteKey(1, 4, 3), false},
        {"another kind of tab is never covered", TabSelectionKey(1), MakeSiteKey(1, 0, 0, 17), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionCovers(c.selection, c.row), c.covered) << c.what;
}

namespace {

// Tab 0: group 0 with sites 0 and 1, group 1 with site 0 and an empty group 2; tab 1: one site.
class CommandsOnSimulatedRooms : public ::testing::Test {
protected:
    // Four simulated controllers run with a 300 ms motor run time, so screen and lift movements
    // end within the tests' waits.
    void SetUp() override {
        KeldraSimOptions options;
        options.count = 4;
        options.timing.motorRunTime = std::chrono::milliseconds(300);
        sim = std::make_unique<CKeldraSimulator>(options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        const uint32_t keys[] = {MakeSiteKey(0, 0, 0), MakeSiteKey(0, 0, 1), MakeSiteKey(0, 1, 0),
                                 MakeSiteKey(1, 0, 0)};
        // Rows come in display order, and each group's heading row (site part -1) carries no link.
        rows.push_back({MakeSiteKey(0, 0, -1), true, nullptr, ""});
        // Heading rows go in just before the site that opens their group: group 1's before
        // controller 2, and group 2's heading, its placeholder and tab 1's group heading before
        // controller 3.
        for (int i = 0; i < 4; ++i) {
            if (i == 2) rows.push_back({MakeSiteKey(0, 1, -1), true, nullptr, ""});
            if (i == 3) {
                rows.push_back({MakeSiteKey(0, 2, -1), true, nullptr, ""});
                rows.push_back({MakeSiteKey(0, 2, -1), false, nullptr, ""}); // placeholder of the empty group
                rows.push_back({MakeSiteKey(1, 0, -1), true, nullptr, ""});
            }
            sites.push_back(
                std::make_unique<CKELDRA>(loop, view, i, "127.0.0.1:" + std::to_string(sim->GetPort(i)), errorWatch));
            sites.back()->Create();
            sites.back()->Connect();
            // SendCommandToRows reports this label in notConnected when the row's link is down.
            rows.push_back({keys[i], false, sites.back()->GetLink(), "room " + std::to_string(i)});
        }
        // Commands are built from the link's current record, so setup waits until every link holds
        // a first status record, which begins with kStartMark.
        ASSERT_TRUE(loop.RunUntil(
            [&] {
                for (auto& s : sites)
                    if (s->GetLink()->GetCurrentRecord()[0] != kStartMark) return false;
                return true;
            },
            std::chrono::milliseconds(20000)));
    }
    // The sites are destroyed while the simulator still runs, and only then does the simulator
    // stop.
    void TearDown() override {
        sites.clear();
        if (sim) sim->Stop();
    }
    // Keeps only the memory writes. Connection requests, keepalives and status requests arrive on
    // their own timing and would make the counts vary.
    std::vector<ReceivedMessage> Writes(int index) {
        std::vector<ReceivedMessage> out;
        for (const auto& m : sim->GetReceived(index))
            if (m.code == DEF_KELDRA_TCPMSG_DMA) out.push_back(m);
        return out;
    }
    // Returns once at least count writes have arrived. More may still follow, and
    // WriteCountsAfterSettling catches those.
    bool WaitForWrites(int index, std::size_t count) {
        return loop.RunUntil([&] { return Writes(index).size() >= count; }, std::chrono::milliseconds(20000));
    }
    // Lets queued messages go out, then gives every controller's writes.
    std::vector<std::size_t> WriteCountsAfterSettling() {
        // The predicate never holds, so the loop runs the full 500 ms and any late or stray write
        // is counted.
        loop.RunUntil([] { return false; }, std::chrono::milliseconds(500));
        std::vector<std::size_t> counts;
        for (int i = 0; i < 4; ++i)
            counts.push_back(Writes(i).size());
        return counts;
    }

    CCountingLoop loop;
    CErrorWatchSettings errorWatch;
    CRecordingRowView view;
    std::unique_ptr<CKeldraSimulator> sim;
    std::vector<std::unique_ptr<CKELDRA>> sites;
    std::vector<CommandRow> rows;
};

} // namespace

TEST_F(CommandsOnSimulatedRooms, TheSelectionDecidesWhichControllersSwitch) {
    // Tab 0 holds controllers 0, 1 and 2, so three writes go out and controller 3 in tab 1 gets
    // none. The linkless heading and placeholder rows add nothing to sent.
    EXPECT_EQ(SendCommandToRows(kCommandSystemOn, TabSelectionKey(0), rows).sent, 3) << "every site of the tab";
    ASSERT_TRUE(WaitForWrites(0, 1) && WaitForWrites(1, 1) && WaitForWrites(2, 1));
    EXPECT_EQ(WriteCountsAfterSettling(), (std::vector<std::size_t>{1, 1, 1, 0}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Writes(i)[0].address, kAddrSystemPower);
        EXPECT_EQ(Writes(i)[0].data, 1);
        // The write must also take effect: the simulated controller's power bit turns on.
        EXPECT_TRUE(loop.RunUntil([&] { return sim->GetStatus(i).pwr & kPwrSystem; }, std::chrono::milliseconds(5000)))
            << "the controller's state follows";
    }

    // Group 0 of tab 0 holds controllers 0 and 1, so their counts grow to 2 while controllers 2
    // and 3 stay as they were.
    EXPECT_EQ(SendCommandToRows(kCommandPcOn, GroupSelectionKey(MakeSiteKey(0, 0, 0)), rows).sent, 2) << "the group's sites";
    ASSERT_TRUE(WaitForWrites(0, 2) && WaitForWrites(1, 2));
    EXPECT_EQ(WriteCountsAfterSettling(), (std::vector<std::size_t>{2, 2, 1, 0}));

    // Site key (1, 0, 0) is controller 3, the only site of tab 1.
    EXPECT_EQ(SendCommandToRows(kCommandRestart, MakeSiteKey(1, 0, 0), rows).sent, 1) << "only that site";
    ASSERT_TRUE(WaitForWrites(3, 1));
    EXPECT_EQ(WriteCountsAfterSettling(), (std::vector<std::size_t>{2, 2, 1, 1}));
    EXPECT_EQ(Writes(3)[0].address, kAddrRestart);
}

TEST_F(CommandsOnSimulatedRooms, RoomsNotConnectedAreNamedInWhatTheCommandReached) {
    sim->Apply(1, talvo::sim::SimAction{talvo::sim::ActionKind::Silent});
    // The silent controller is found lost after its fifth unanswered keepalive.
    ASSERT_TRUE(loop.RunUntil([&] { return !sites[1]->GetLink()->IsConnected(); }, std::chrono::milliseconds(30000)));
    // sent counts rows whose link was given the write, whether connected or not. notConnected
    // carries the labels set in SetUp.
    const CommandOutcome outcome = SendCommandToRows(kCommandSystemOff, TabSelectionKey(0), rows);
    EXPECT_EQ(outcome.sent, 3) << "the write is queued for every room of the tab";
    EXPECT_EQ(outcome.notConnected, std::vector<std::string>{"room 1"});
    // Site key (0, 1, 0) is controller 2, which is still connected, so nothing is listed.
    const CommandOutcome one = SendCommandToRows(kCommandSystemOff, MakeSiteKey(0, 1, 0), rows);
    EXPECT_EQ(one.sent, 1);
    EXPECT_TRUE(one.notConnected.empty());
}

TEST_F(CommandsOnSimulatedRooms, ScreenUpThenDownSendsTheMotorControlBytesInTurn) {
    const uint32_t site = MakeSiteKey(0, 1, 0); // controller 2
    SendCommandToRows(kCommandScreenUp, site, rows);
    SendCommandToRows(kCommandScreenDown, site, rows);
    ASSERT_TRUE(WaitForWrites(2, 2));
    std::vector<ReceivedMessage> writes = Writes(2);
    EXPECT_EQ(writes[0].address, kAddrMotorControl);
    EXPECT_EQ(writes[0].data, kMcMotor1Up);
    EXPECT_EQ(writes[1].address, kAddrMotorControl);
    EXPECT_EQ(writes[1].data, kMcMotor1Down) << "bit 0 set, bit 1 cleared";
    // The low four bits of the simulated status show when the screen has arrived down.
    EXPECT_TRUE(
        loop.RunUntil([&] { return (sim->GetStatus(2).ms & 0x0F) == kMotorDown; }, std::chrono::milliseconds(5000)));

    // Each command builds on the record the link holds at that moment, and the controller's
    // replies to the screen writes replace it as they arrive. Wait until the row has shown the
    // controller's record after the screen stopped (motor control byte: screen down), so that
    // no older record is still on its way; every record that can arrive from now on carries
    // the same screen bits.
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            // Searches every refresh so far, so a later refresh cannot hide the one sought.
            return std::any_of(view.refreshes.begin(), view.refreshes.end(), [](const Refresh& r) {
                return r.kind == Refresh::Status && r.current[kOffMc] == kMcMotor1Down && (r.current[kOffMs] & 0x0F) == 0;
            });
        },
        std::chrono::milliseconds(10000)))
        << "the row never showed the screen stopped after moving down";

    SendCommandToRows(kCommandLiftUp, site, rows);
    // Lift up keeps bits 0 and 1, sets bit 3 and clears bit 2. Starting from either the record
    // before the first lift write or the one after it therefore gives the same byte.
    SendCommandToRows(kCommandLiftUp, site, rows);
    ASSERT_TRUE(WaitForWrites(2, 4));
    writes = Writes(2);
    EXPECT_EQ(writes[2].address, kAddrMotorControl);
    EXPECT_EQ(writes[2].data, kMcMotor1Down | kMcMotor2Up) << "the screen bits kept, bit 3 set, bit 2 cleared";
    EXPECT_EQ(writes[3].data, writes[2].data) << "a second lift-up builds on the first";
}

TEST_F(CommandsOnSimulatedRooms, ShutDownAllSwitchesEverySiteWithALinkOff) {
    // Every controller is powered on first, so the shutdown has something to switch off.
    for (int i = 0; i < 4; ++i)
        sim->Apply(i, talvo::sim::SimAction{talvo::sim::ActionKind::Power, kPwrSystem});
    // Four is one for each site row with a link; the heading rows and the placeholder add none.
    EXPECT_EQ(ShutDownAll(rows), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(WaitForWrites(i, 1));
        EXPECT_EQ(Writes(i)[0].address, kAddrSystemPower);
        EXPECT_EQ(Writes(i)[0].data, 0);
        EXPECT_TRUE(
            loop.RunUntil([&] { return (sim->GetStatus(i).pwr & kPwrSystem) == 0; }, std::chrono::milliseconds(5000)));
    }
}
