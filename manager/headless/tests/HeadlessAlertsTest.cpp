// The headless monitor reads the project's companion file: a colleague's acknowledgement or
// maintenance prints as an event, alarms of such rooms are marked, a new fault is not, and the
// auto-shutdown leaves rooms in maintenance alone. Against simulated controllers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/AtomicFile.h"
#include "common/EventLoop.h"
#include "common/tests/TempFolder.h"
#include "manager/alerts/AlertCenter.h"
#include "manager/alerts/CompanionFile.h"
#include "manager/headless/HeadlessManager.h"
#include "manager/headless/tests/PrintedLines.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/model/ProjectWriter.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo;
using namespace talvo::headless;
using namespace std::chrono_literals;
using talvo::testing::Contains;

namespace {

// Two simulated controllers, the second made silent, listed as Science 101 and Science 102 in one
// group; project, data and log folders all live in a temporary folder.
class HeadlessAlerts : public ::testing::Test {
protected:
    void SetUp() override {
        sim::KeldraSimOptions options;
        options.count = 2;
        simulator = std::make_unique<sim::CKeldraSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator->Start(&error)) << error;
        sim::SimAction silent;
        silent.kind = sim::ActionKind::Silent;
        simulator->Apply(1, silent);

        CSiteModel model;
        int m = model.AddModel("Science");
        int g = model.AddGroup(m, "Floor 1");
        model.AddSite(m, g, "Science 101", Address(0), "", "");
        model.AddSite(m, g, "Science 102", Address(1), "", "");
        project = dir.file("rooms.xml");
        ASSERT_TRUE(WriteFileAtomically(project, WriteProjectXml(model)));
        std::filesystem::create_directories(dir.file("data"));
        std::filesystem::create_directories(dir.file("log"));
        headless.dataFolder = dir.file("data") + "/";
        headless.machineKeyPath = dir.file("data/machine.key");
        headless.logFolder = dir.file("log");
        // A short poll, so that a colleague's write to the companion file reaches the monitor well
        // inside RunUntilLine's 20 s.
        headless.pollInterval = 200ms;
    }
    void TearDown() override {
        if (simulator) simulator->Stop();
    }
    std::string Address(int i) const { return "127.0.0.1:" + std::to_string(simulator->GetPort(i)); }
    // The prefix printed before each room event: tab, group and site, the address in brackets,
    // then two spaces; i = 0 gives Science 101.
    std::string Room(int i) const {
        return "Science / Floor 1 / Science 10" + std::to_string(i + 1) + " (" + Address(i) + ")  ";
    }
    bool RunUntilLine(const std::string& part) {
        // An empty repeating timer gives the loop something to wake for, so runUntil can test the
        // lines between other events.
        TimerId tick = loop.startTimer(20ms, true, [] {});
        // True at the first printed line holding part, false after 20 s; the timer is removed
        // either way.
        bool found = loop.runUntil([&] { return Contains(lines, part); }, 20s);
        loop.stopTimer(tick);
        return found;
    }
    // bits is the room's whole error byte: later calls replace earlier bits, and 0 clears them
    // all.
    void Errors(int room, int bits) {
        sim::SimAction error;
        error.kind = sim::ActionKind::Error;
        error.value = bits;
        simulator->Apply(room, error);
    }
    // A colleague's manager writes the companion file with this book merged in.
    void ColleagueWrites(const std::function<void(alerts::CAlertBook&)>& change) {
        alerts::CAlertBook book;
        std::string error;
        // A missing or empty companion file starts an empty book; an existing one is read first so
        // earlier entries survive the rewrite.
        std::ifstream in(alerts::CompanionNameOf(project));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty()) {
            ASSERT_TRUE(alerts::ReadCompanion(text, book, error)) << error;
        }
        change(book);
        // Written atomically, so the monitor polling the file never reads it half written.
        ASSERT_TRUE(WriteFileAtomically(alerts::CompanionNameOf(project), alerts::WriteCompanion(book)));
    }
    // Passed to Start so that the printed texts are the English ones the tests match.
    static void English(ManagerSettings& s) { s.language = "English"; }

    TempFolder dir;
    std::unique_ptr<sim::CKeldraSimulator> simulator;
    std::string project;
    HeadlessOptions headless;
    CEventLoop loop;
    std::vector<std::string> lines;
};

TEST_F(HeadlessAlerts, AColleaguesAcknowledgementShowsWithinAPollAndMarksThatRoomsAlarms) {
    const alerts::Seconds now = alerts::EpochOf(CSystemClock::Instance().Now());
    // Known before the start: the silent room is acknowledged as unreachable.
    ColleagueWrites([&](alerts::CAlertBook& book) {
        // Written before the manager starts, so it must be picked up when the project opens, not
        // by a later poll.
        book.Acknowledge(alerts::RoomName{"Science", "Floor 1", "Science 102"}, alerts::kFaultUnreachable,
                         "switch replaced tomorrow", "lee", now, 0);
    });
    CHeadlessManager manager(loop, headless, [&](const std::string& line) { lines.push_back(line); });
    manager.Start(English);
    ASSERT_EQ(manager.OpenProject(project), 1);
    // The acknowledgement is printed as an alerts event before the rooms' connection lines are
    // awaited.
    ASSERT_TRUE(RunUntilLine("alerts: Science / Floor 1 / Science 102: Acknowledged by lee until fixed: "
                             "switch replaced tomorrow"));
    // The silent room's failure carries the mark because its unreachable fault is the acknowledged
    // one.
    ASSERT_TRUE(RunUntilLine(Room(1) + "Connection: Connection failed  [acknowledged]"));
    ASSERT_TRUE(RunUntilLine(Room(0) + "Connection: Connected"));

    Errors(0, keldra::kErrAmplifier);
    ASSERT_TRUE(RunUntilLine(Room(0) + "Error: Amplifier error"));
    // A mark would start with two spaces and "["; a fresh alarm has none.
    EXPECT_FALSE(Contains(lines, "Amplifier error  [")) << "nobody acknowledged it yet";

    // A colleague acknowledges it while this monitor runs: the next poll brings it.
    ColleagueWrites([&](alerts::CAlertBook& book) {
        book.Acknowledge(alerts::RoomName{"Science", "Floor 1", "Science 101"}, keldra::kErrAmplifier,
                         "amplifier ordered", "kim", now + 1, 0);
    });
    // Written while the monitor runs: only the poll can bring this line.
    ASSERT_TRUE(RunUntilLine(Room(0) + "Alerts: Acknowledged by kim until fixed: amplifier ordered"));
    // The room's alarm is now covered, so its mark is Acknowledged.
    EXPECT_EQ(manager.Core().Alerts().Mark(alerts::RoomName{"Science", "Floor 1", "Science 101"}),
              alerts::RoomMark::Acknowledged);

    // A new fault on the acknowledged room is an alarm again: not marked.
    Errors(0, keldra::kErrAmplifier | keldra::kErrKeypad);
    // Adding the keypad bit is a new fault beside the acknowledged amplifier, so the room is an
    // alarm again and its line is unmarked.
    ASSERT_TRUE(RunUntilLine(Room(0) + "Error: Keypad error"));
    EXPECT_FALSE(Contains(lines, "Keypad error  ["));
    EXPECT_EQ(manager.Core().Alerts().Mark(alerts::RoomName{"Science", "Floor 1", "Science 101"}),
              alerts::RoomMark::Alarm);

    // Fixed: the "until fixed" acknowledgement ends and the file says so for every manager.
    Errors(0, 0);
    // Clearing every error ends the acknowledgement, and the monitor prints that end.
    ASSERT_TRUE(RunUntilLine(Room(0) + "Alerts: Acknowledgement ended (kim)"));
    std::ifstream in(alerts::CompanionNameOf(project));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    alerts::CAlertBook stored;
    std::string error;
    ASSERT_TRUE(alerts::ReadCompanion(text, stored, error)) << error;
    // Read back from disk: room 101's acknowledgement is gone, while room 102's still holds
    // because that room still does not answer.
    EXPECT_EQ(stored.ActiveAck(alerts::RoomName{"Science", "Floor 1", "Science 101"}, now + 5), nullptr);
    EXPECT_NE(stored.ActiveAck(alerts::RoomName{"Science", "Floor 1", "Science 102"}, now + 5), nullptr);
    manager.Stop();
}

TEST_F(HeadlessAlerts, TheAutoShutdownLeavesRoomsInMaintenanceAloneUnlessTicked) {
    const alerts::Seconds now = alerts::EpochOf(CSystemClock::Instance().Now());
    CHeadlessManager manager(loop, headless, [&](const std::string& line) { lines.push_back(line); });
    manager.Start(English);
    ASSERT_EQ(manager.OpenProject(project), 1);
    // Before any maintenance both rooms are counted.
    EXPECT_EQ(manager.ShutDownAll(), 2);

    ColleagueWrites([&](alerts::CAlertBook& book) {
        // Room maintenance from a minute ago to an hour ahead, last flag false: Science 101 is
        // held back and one room is left.
        book.AddMaintenance(alerts::RoomScope{"Science", "Floor 1", "Science 101"}, now - 60, now + 3600,
                            "new projector", "lee", false, now);
    });
    ASSERT_TRUE(RunUntilLine("Alerts: Maintenance by lee"));
    EXPECT_EQ(manager.ShutDownAll(), 1);

    ColleagueWrites([&](alerts::CAlertBook& book) {
        // Maintenance of the whole group (empty room name) with the flag true lets the shutdown
        // reach Science 102, but Science 101's own unticked maintenance still keeps it out.
        book.AddMaintenance(alerts::RoomScope{"Science", "Floor 1", ""}, now - 60, now + 3600, "wiring", "park",
                            true, now + 1);
    });
    ASSERT_TRUE(RunUntilLine("Alerts: Maintenance by park"));
    EXPECT_EQ(manager.ShutDownAll(), 1) << "the room's own maintenance still holds it back";
    manager.Stop();
}

} // namespace
