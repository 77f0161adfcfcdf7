// talvo-demo: simulated rooms, their project and the manager without windows, as a program.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "common/ChildProcess.h"
#include "common/StartupUtils.h"
#include "common/tests/TempFolder.h"
#include "manager/headless/tests/PrintedLines.h"

using namespace talvo;
using namespace std::chrono_literals;
using talvo::testing::Contains;
using talvo::testing::LogRows;

// Runs the demo with six rooms for four seconds in a temporary folder and reads its printed lines
// until ReadLine returns false, each read given up to 60 s. It then checks the exit code, the
// first and last lines, the annex room, the project file and the settings file.
TEST(TalvoDemo, WritesItsProjectAndEventLogAndPrintsEachEvent) {
    TempFolder dir;
    CChildProcess demo;
    std::string error;
    ASSERT_TRUE(
        demo.Start(GetExeFolder() + "/talvo-demo", {"--rooms", "6", "--seconds", "4", "--folder", dir.path()}, &error))
        << error;
    std::vector<std::string> lines;
    for (std::string line; demo.ReadLine(line, 60s);)
        lines.push_back(line);
    EXPECT_EQ(demo.Wait(60s), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(dir.path()), std::string::npos) << "names its folder on start";
    EXPECT_TRUE(Contains(lines, "Connection: Connected"));
    EXPECT_TRUE(Contains(lines, "Annex / Outbuildings / Annex 900"));
    EXPECT_TRUE(Contains(lines, "Program: Project opened: " + dir.file("demo-project.xml")));
    EXPECT_EQ(lines.back(), "talvo-demo: stopped");
    std::vector<LogRow> rows;
    // The rows of every .xls file in the log folder are added together, so the count covers events
    // spread over several files.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("log")))
        if (entry.path().extension() == ".xls") {
            std::vector<LogRow> day = LogRows(entry.path());
            rows.insert(rows.end(), day.begin(), day.end());
        }
    EXPECT_GT(rows.size(), 6u);
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/talvomon.ini")));
}

// Without --seconds the demo keeps running. The test waits for the first "Connection: Connected"
// line, sends SIGINT, and expects exit code 0 with "talvo-demo: stopped" as the last line printed.
TEST(TalvoDemo, CtrlCEndsItCleanly) {
    TempFolder dir;
    CChildProcess demo;
    std::string error;
    ASSERT_TRUE(demo.Start(GetExeFolder() + "/talvo-demo", {"--rooms", "6", "--folder", dir.path()}, &error)) << error;
    std::string line;
    bool linked = false;
    while (!linked && demo.ReadLine(line, 30s))
        linked = line.find("Connection: Connected") != std::string::npos;
    ASSERT_TRUE(linked);
    ASSERT_TRUE(demo.Signal(SIGINT));
    std::string last;
    while (demo.ReadLine(line, 30s))
        last = line;
    EXPECT_EQ(demo.Wait(30s), 0);
    EXPECT_EQ(last, "talvo-demo: stopped");
}
