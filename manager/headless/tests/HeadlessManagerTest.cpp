// The manager without windows against simulated controllers, and the two programs built on it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "common/EventLoop.h"
#include "common/StartupUtils.h"
#include "common/tests/TempFolder.h"
#include "manager/headless/tests/PrintedLines.h"
#include "common/AtomicFile.h"
#include "manager/headless/HeadlessManager.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/log/XlsLogReader.h"
#include "manager/log/tests/FakeClock.h"
#include "manager/model/ProjectWriter.h"
#include "common/ChildProcess.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo;
using namespace talvo::headless;
using namespace std::chrono_literals;
using talvo::testing::Contains;
using talvo::testing::LogRows;

namespace {

// Writes the model as project XML atomically; used by the fixture and by the tests that start the
// program.
bool WriteProject(const CSiteModel& model, const std::string& path) {
    return WriteFileAtomically(path, WriteProjectXml(model));
}

// Two rooms (the second never answers) and a site without an address, in one project.
class HeadlessManager : public ::testing::Test {
protected:
    // Science 102 is made silent and never answers; Storage in the Annex tab has no address,
    // giving three sites of which two are linked.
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
        model.AddSite(m, g, "Science 101", "127.0.0.1:" + std::to_string(simulator->GetPort(0)), "", "");
        model.AddSite(m, g, "Science 102", "127.0.0.1:" + std::to_string(simulator->GetPort(1)), "", "");
        int annex = model.AddModel("Annex");
        model.AddSite(annex, model.AddGroup(annex, "Outbuildings"), "Storage", "", "", "");
        project = dir.file("rooms.xml");
        ASSERT_TRUE(WriteProject(model, project));
        std::filesystem::create_directories(dir.file("data"));
        std::filesystem::create_directories(dir.file("log"));
        // The trailing "/" matters: the data folder is joined with file names such as
        // talvomon.ini.
        options_.dataFolder = dir.file("data") + "/";
        options_.machineKeyPath = dir.file("data/machine.key");
        options_.logFolder = dir.file("log");
    }
    void TearDown() override {
        if (simulator) simulator->Stop();
    }
    // Stops at the first printed line holding part or after 20 s; the empty 20 ms timer keeps the
    // loop waking between events.
    bool RunUntilLine(const std::string& part) {
        TimerId tick = loop.startTimer(20ms, true, [] {});
        bool found = loop.runUntil([&] { return Contains(lines, part); }, 20s);
        loop.stopTimer(tick);
        return found;
    }
    static void English(ManagerSettings& s) { s.language = "English"; }

    TempFolder dir;
    std::unique_ptr<sim::CKeldraSimulator> simulator;
    std::string project;
    HeadlessOptions options_;
    CEventLoop loop;
    std::vector<std::string> lines;
};

} // namespace

TEST_F(HeadlessManager, PrintsEveryRecordedEventAndLogsTheSameRows) {
    std::string logFile;
    {
        CHeadlessManager manager(loop, options_, [&](const std::string& line) { lines.push_back(line); });
        manager.Start(English);
        ASSERT_EQ(manager.OpenProject(project), 1);
        // The address-less Storage site counts too, giving 3.
        EXPECT_EQ(manager.SiteCount(), 3u);
        ASSERT_TRUE(RunUntilLine("Science / Floor 1 / Science 101 (127.0.0.1:" + std::to_string(simulator->GetPort(0)) +
                                 ")  Connection: Connected"));
        ASSERT_TRUE(RunUntilLine("Science 102 (127.0.0.1:" + std::to_string(simulator->GetPort(1)) +
                                 ")  Connection: Connection failed"));
        sim::SimAction power;
        power.kind = sim::ActionKind::Power;
        power.value = keldra::kPwrSystem;
        // Switching room 0's system power on makes its next status change print as a System power
        // event.
        simulator->Apply(0, power);
        ASSERT_TRUE(RunUntilLine("Science 101 (127.0.0.1:" + std::to_string(simulator->GetPort(0)) +
                                 ")  System power: System power on"));
        // Taken before Stop, so the workbook can be read after the manager is gone.
        logFile = manager.LogFilePath();
        manager.Stop();
    }
    EXPECT_TRUE(Contains(lines, "Program: Program started"));
    EXPECT_TRUE(Contains(lines, "Program: Project opened: " + project));
    EXPECT_TRUE(Contains(lines, "Program: Program ended"));

    // The workbook holds one row per printed event, in the same order.
    std::vector<LogRow> rows = LogRows(logFile);
    std::vector<std::string> printed;
    // Only event lines are compared: those holding ": " and not starting with "project ", which
    // the workbook has no row for.
    for (const auto& line : lines)
        if (line.find(": ") != std::string::npos && line.rfind("project ", 0) != 0) printed.push_back(line);
    ASSERT_EQ(rows.size(), printed.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Column 6 holds the category and column 7 the text, printed as "category: text"; column 0
        // holds the time, which starts the printed line; column 1 is always TALVO.
        EXPECT_NE(printed[i].find(rows[i][6] + ": " + rows[i][7]), std::string::npos) << printed[i];
        EXPECT_EQ(printed[i].substr(0, rows[i][0].size()), rows[i][0]) << "the line and the row show one time";
        EXPECT_EQ(rows[i][1], "TALVO");
    }
    // The first row is the start and the last the end, so nothing is logged outside the program's
    // run.
    EXPECT_EQ(rows.front()[7], "Program started");
    EXPECT_EQ(rows.back()[7], "Program ended");
}

TEST_F(HeadlessManager, AFreshInstallationKeepsTheEventLogThoughItsSwitchIsOff) {
    // With no log folder option, the settings' log path decides where the day file goes.
    options_.logFolder.clear(); // the settings alone decide
    std::string logFile;
    {
        CHeadlessManager manager(loop, options_, [&](const std::string& line) { lines.push_back(line); });
        // The callback sees fresh settings first; it sets only the log path and leaves logUsed
        // off, yet a day file must still be opened.
        ASSERT_TRUE(manager.Start([&](ManagerSettings& s) {
            EXPECT_FALSE(s.logUsed) << "a fresh installation's settings have the switch off";
            s.language = "English";
            s.logPath = dir.file("log");
        }));
        logFile = manager.LogFilePath();
        manager.Stop();
    }
    ASSERT_FALSE(logFile.empty()) << "no day file was opened";
    std::vector<LogRow> rows = LogRows(logFile);
    // No project is opened, so only the start and the end are logged.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.front()[7], "Program started");
    EXPECT_EQ(rows.back()[7], "Program ended");
}

// Stopping is the program's exit: the open project is not closed, so no close event is
// logged and the next start of the manager finds the project in DEFAULT/OPENFILE.
TEST_F(HeadlessManager, StoppingLogsOnlyTheExitAndKeepsTheOpenProjectForTheNextStart) {
    std::string logFile;
    {
        CHeadlessManager manager(loop, options_, [&](const std::string& line) { lines.push_back(line); });
        ASSERT_TRUE(manager.Start(English));
        ASSERT_EQ(manager.OpenProject(project), 1);
        logFile = manager.LogFilePath();
        manager.Stop();
    }
    EXPECT_FALSE(Contains(lines, "Project closed")) << "stopping closed the project";
    EXPECT_FALSE(Contains(lines, "project closed"));
    std::vector<LogRow> rows = LogRows(logFile);
    // At least start, open and end; the open is the row before last, so no close row lies between
    // it and the end.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[rows.size() - 2][7], "Project opened: " + project);
    EXPECT_EQ(rows.back()[7], "Program ended");
    // The ini file in the data folder still names the project under OPENFILE, which is what lets
    // the next start reopen it.
    EXPECT_NE(TempFolder::read(dir.file("data/talvomon.ini")).find("OPENFILE=" + project), std::string::npos)
        << TempFolder::read(dir.file("data/talvomon.ini"));

    // The next start without a project reopens it, as the manager does.
    lines.clear();
    CHeadlessManager again(loop, options_, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(again.Start(English));
    // With no project given, the second manager reopens the one named in the ini file, giving the
    // same count as OpenProject.
    EXPECT_EQ(again.ConnectAndOpen(), 1);
    EXPECT_EQ(again.Data().openFile.openPath, project);
    EXPECT_EQ(again.SiteCount(), 3u);
}

TEST_F(HeadlessManager, TheScheduleSwitchesEverySiteOffInItsWindow) {
    // A fake clock two seconds before the 18:00:00 shutdown, on a Tuesday whose dayOfWeek 2 is
    // ticked in the schedule.
    test::CFakeClock clock;
    LocalTime t;
    t.year = 2024, t.month = 3, t.day = 5, t.dayOfWeek = 2, t.hour = 17, t.minute = 59, t.second = 58;
    clock.Set(t);
    CHeadlessManager manager(
        loop, options_, [&](const std::string& line) { lines.push_back(line); }, clock);
    manager.Start([](ManagerSettings& s) {
        s.language = "English";
        s.shutdownUsed = true;
        s.dayOfWeek[2] = 1;
        s.shutdownTime = "18:00:00";
    });
    sim::SimAction power;
    power.kind = sim::ActionKind::Power;
    power.value = keldra::kPwrSystem;
    // System power goes on before the window, so the shutdown has something to switch off.
    simulator->Apply(0, power);
    ASSERT_EQ(manager.OpenProject(project), 1);
    ASSERT_TRUE(RunUntilLine("System power: System power on"));
    // Nothing fires at 17:59:58.
    EXPECT_FALSE(Contains(lines, "auto-shutdown"));
    t.hour = 18, t.minute = 0, t.second = 0;
    clock.Set(t);
    // Setting the clock to 18:00:00 opens the window; the command goes to all 3 sites, the silent
    // and the address-less ones included.
    ASSERT_TRUE(RunUntilLine("auto-shutdown: system power off to 3 sites"));
    ASSERT_TRUE(RunUntilLine("System power: System power off"));
    // The simulator confirms that the system bit really cleared.
    EXPECT_EQ(simulator->GetStatus(0).pwr & keldra::kPwrSystem, 0);
}

// Runs the built program as a child for 3 s on a one-room project, then with a project path that
// does not exist.
TEST(TalvomonHeadless, RunsAnyProjectAndRefusesAMissingOne) {
    TempFolder dir;
    sim::KeldraSimOptions options;
    sim::CKeldraSimulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    CSiteModel model;
    int m = model.AddModel("Library");
    model.AddSite(m, model.AddGroup(m, "Ground floor"), "Reading room",
                  "127.0.0.1:" + std::to_string(simulator.GetPort(0)), "", "");
    ASSERT_TRUE(WriteProject(model, dir.file("library.xml")));

    CChildProcess headless;
    ASSERT_TRUE(headless.Start(
        GetExeFolder() + "/talvomon-headless",
        {dir.file("library.xml"), "--data", dir.file("data"), "--log", dir.path(), "--seconds", "3"}, &error))
        << error;
    std::vector<std::string> lines;
    // ReadLine fails once the child closes its output or after 60 s; every line until then is
    // kept.
    for (std::string line; headless.ReadLine(line, 60s);)
        lines.push_back(line);
    EXPECT_EQ(headless.Wait(60s), 0);
    EXPECT_TRUE(Contains(lines, "Library / Ground floor / Reading room"));
    EXPECT_TRUE(Contains(lines, "talvomon-headless: stopped"));

    CChildProcess missing;
    ASSERT_TRUE(missing.Start(GetExeFolder() + "/talvomon-headless",
                              {dir.file("nothing.xml"), "--data", dir.file("data"), "--seconds", "1"}, &error));
    // The output is read to its end before waiting; exit code 1 marks the missing project.
    while (missing.ReadLine(error, 30s)) {
    }
    EXPECT_EQ(missing.Wait(30s), 1);
}

TEST(TalvomonHeadless, ProjectsLargerThanTheDescriptorLimitAreToldAtStartWithTheSitesLeftUnmonitored) {
    TempFolder dir;
    CSiteModel model;
    int m = model.AddModel("Campus");
    // 100 groups of 100 sites give 10000 sites, every one with the same address.
    for (int g = 0; g < 100; ++g) {
        int group = model.AddGroup(m, "Building " + std::to_string(g));
        for (int s = 0; s < 100; ++s)
            model.AddSite(m, group, "Room " + std::to_string(s), "127.0.0.1:9", "", "");
    }
    ASSERT_TRUE(WriteProject(model, dir.file("campus.xml")));

    // The monitor inherits a hard limit of 1024 open files (this test's process ends after it).
    constexpr long kLimit = 1024;
    rlimit low{kLimit, kLimit};
    // Must succeed, or the child would run with the usual limit and the numbers below would not
    // hold.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    CChildProcess headless;
    std::string error;
    ASSERT_TRUE(headless.Start(
        GetExeFolder() + "/talvomon-headless",
        {dir.file("campus.xml"), "--data", dir.file("data"), "--log", dir.path(), "--seconds", "3"}, &error))
        << error;
    std::vector<std::string> warnings;
    for (std::string line; headless.ReadLine(line, 60s);)
        if (line.rfind("warning: ", 0) == 0) warnings.push_back(line);
    EXPECT_EQ(headless.Wait(60s), 0);
    ASSERT_EQ(warnings.size(), 1u) << "told once, at start";
    // The numbers in either language's text: the sites left out, the sites, the limit. Left
    // out: every site beyond the limit, and those whose room the program keeps for itself.
    std::vector<long> numbers;
    // Takes every run of digits from the warning, so the check works in either language; a text
    // with 8976, 10000 and 1024 gives exactly those three numbers.
    for (const char* p = warnings[0].c_str(); *p;) {
        char* end = nullptr;
        if (*p >= '0' && *p <= '9') {
            numbers.push_back(std::strtol(p, &end, 10));
            p = end;
        } else {
            ++p;
        }
    }
    ASSERT_GE(numbers.size(), 3u) << warnings[0];
    // At least 10000 - 1024 = 8976 sites left out, and at most 200 more for the descriptors the
    // program keeps for itself.
    EXPECT_GE(numbers[0], 10000 - kLimit) << warnings[0];
    EXPECT_LE(numbers[0], 10000 - kLimit + 200) << warnings[0];
    EXPECT_EQ(numbers[1], 10000) << warnings[0];
    EXPECT_EQ(numbers[2], kLimit) << warnings[0];
}
