/*
 * Tests the headless monitor three ways. DescribeStatusChange is given pairs of status records and
 * its text is checked. A CHeadlessMonitor on a CEventLoop watches two simulated controllers, one
 * of them made silent. The talvo-demo executable runs as a child process, once for a set time and
 * once until SIGINT. Printed lines are gathered through a callback and searched by substring, so
 * the checks test content and not order.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include "common/EventLoop.h"
#include "common/StartupUtils.h"
#include "manager/headless/HeadlessMonitor.h"
#include "manager/headless/SiteChangeText.h"
#include "sim/keldra/ChildProcess.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo::headless;
using namespace talvo::keldra;
using namespace std::chrono_literals;

namespace {
// Only err, pwr, ms and mc vary. The other bytes are the same fixed values in every record, so
// each table row differs only in the fields it names.
StatusRecord Record(uint8_t err, uint8_t pwr, uint8_t ms, uint8_t mc) { return {0xF1, 0x55, err, pwr, ms, mc, 0, 0xFE}; }

// True when any line holds part as a substring. An empty list gives false.
bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

TEST(SiteChangeText, NamesEveryChangedFlag) {
    struct Row {
        const char* name;
        StatusRecord previous, current;
        const char* text;
    } rows[] = {
        {"nothing changed", Record(0, 1, 0, 0), Record(0, 1, 0, 0), ""},
        {"power bits switched on and off", Record(0, kPwrPc, 0, 0), Record(0, kPwrSystem | kPwrProjector, 0, 0),
         "system on, PC off, projector on"},
        {"motors start and stop", Record(0, 0, 0x10, 0), Record(0, 0, 0x02, 0), "screen down, lift stopped"},
        {"errors appear and clear", Record(kErrAmplifier, 0, 0, 0), Record(kErrKeypad | kErrMemory, 0, 0, 0),
         "keypad error, amplifier error cleared, memory error"},
        {"only the control byte changed", Record(0, 0, 0, 0), Record(0, 0, 0, 0x02), "motor control 0x02"},
    };
    // Each row's name goes into the failure message, so a failing case can be told apart from the
    // others in the table.
    for (const auto& row : rows) EXPECT_EQ(DescribeStatusChange(row.previous, row.current), row.text) << row.name;
}

TEST(HeadlessMonitor, PrintsLinkAndStatusChangesOfEachSite) {
    talvo::sim::KeldraSimOptions options;
    options.count = 2;
    talvo::sim::CKeldraSimulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    talvo::sim::SimAction silent;
    silent.kind = talvo::sim::ActionKind::Silent;
    // Controller 1 answers nothing, so the second site added (Annex 900, on port 1) is expected to
    // report "connection failed" rather than a link.
    sim.Apply(1, silent);

    talvo::CEventLoop loop;
    CErrorWatchSettings errorWatch;
    std::vector<std::string> lines;
    // Every printed line is appended in order, so later waits can search all output so far.
    CHeadlessMonitor monitor(loop, errorWatch, [&](const std::string& line) { lines.push_back(line); });
    monitor.AddSite("Science 101", "127.0.0.1:" + std::to_string(sim.GetPort(0)));
    monitor.AddSite("Annex 900", "127.0.0.1:" + std::to_string(sim.GetPort(1)));
    // Both sites printed something, meaning each first connection attempt has ended, either linked
    // or failed.
    ASSERT_TRUE(loop.runUntil([&] { return Contains(lines, "Science 101") && Contains(lines, "Annex 900"); }, 10s));
    talvo::sim::SimAction power;
    power.kind = talvo::sim::ActionKind::Power;
    power.value = kPwrSystem;
    // Switching controller 0's power to kPwrSystem must produce a "system on" line for Science 101
    // only.
    sim.Apply(0, power);
    ASSERT_TRUE(loop.runUntil([&] { return Contains(lines, "system on"); }, 10s));
    std::string port = std::to_string(sim.GetPort(0));
    // The line format is the site name, the address in parentheses, two spaces, then the event
    // text.
    EXPECT_TRUE(Contains(lines, "Science 101 (127.0.0.1:" + port + ")  link up (slot 1)"));
    EXPECT_TRUE(Contains(lines, "Annex 900 (127.0.0.1:" + std::to_string(sim.GetPort(1)) + ")  connection failed"));
    EXPECT_TRUE(Contains(lines, "Science 101 (127.0.0.1:" + port + ")  system on"));
}

TEST(TalvoDemo, RunsForTheGivenTimeAndPrintsTheRooms) {
    talvo::sim::CChildProcess demo;
    std::string error;
    // ReadLine returns false at end of output or after 30s without a line, which ends the loop
    // below.
    ASSERT_TRUE(demo.Start(talvo::GetExeFolder() + "/talvo-demo", {"--rooms", "6", "--seconds", "3"}, &error))
        << error;
    std::vector<std::string> lines;
    for (std::string line; demo.ReadLine(line, 30s);) lines.push_back(line);
    EXPECT_EQ(demo.Wait(30s), 0);
    EXPECT_TRUE(Contains(lines, "link up"));
    EXPECT_TRUE(Contains(lines, "Annex 900"));
    ASSERT_FALSE(lines.empty());
    // The demo's final line is its stop message, even when the run ends because the time ran out.
    EXPECT_EQ(lines.back(), "talvo-demo: stopped");
}

TEST(TalvoDemo, CtrlCEndsItCleanly) {
    talvo::sim::CChildProcess demo;
    std::string error;
    ASSERT_TRUE(demo.Start(talvo::GetExeFolder() + "/talvo-demo", {"--rooms", "6"}, &error)) << error;
    std::string line;
    bool linked = false;
    while (!linked && demo.ReadLine(line, 30s)) linked = line.find("link up") != std::string::npos;
    ASSERT_TRUE(linked);
    // SIGINT must end the demo with exit code 0 and the same last line as a timed run.
    ASSERT_TRUE(demo.Signal(SIGINT));
    std::string last;
    while (demo.ReadLine(line, 30s)) last = line;
    EXPECT_EQ(demo.Wait(30s), 0);
    EXPECT_EQ(last, "talvo-demo: stopped");
}
