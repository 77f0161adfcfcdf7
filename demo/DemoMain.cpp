// talvo-demo: simulated lecture rooms and the manager without windows. It writes a demo project
// for the rooms into a folder it names on start, opens it, links to every room, and prints each
// recorded event while the event log, the events and the auto-shutdown run as in the manager.
// Ctrl-C (or --seconds) ends it.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/ChildProcess.h"
#include "common/EventLoop.h"
#include "common/StartupUtils.h"
#include "demo/DemoPlan.h"
#include "demo/DemoProject.h"
#include "manager/headless/HeadlessManager.h"
#include "manager/headless/RunLoop.h"
#include "manager/model/Data.h"
#include "manager/model/SettingsEncodings.h"
#include "sim/keldra/KeldraSimulator.h"

namespace {

struct DemoArguments {
    int rooms = 36;
    double activity = 2; // random changes per room and minute
    double seconds = 0;  // 0: until interrupted
    std::string folder;  // empty: a new folder under /tmp
    std::string window;  // the Talvomon program to show the project in; empty: without windows
};

bool ParseArguments(int argc, char** argv, DemoArguments& out) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "/debug") continue;
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (name == "--folder") {
            out.folder = value;
            continue;
        }
        if (name == "--window") {
            out.window = value;
            continue;
        }
        char* end = nullptr;
        double number = std::strtod(value.c_str(), &end);
        if (*end != '\0' || number < 0) return false;
        if (name == "--rooms" && number >= 1 && number <= 5000)
            out.rooms = static_cast<int>(number);
        else if (name == "--activity")
            out.activity = number;
        else if (name == "--seconds")
            out.seconds = number;
        else
            return false;
    }
    return true;
}

void PrintLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The demo shows the auto-shutdown at work: a window from 20 s to 80 s after the start,
// every 30 s, on every weekday.
void DemoSettings(talvo::ManagerSettings& s, const std::string& logFolder) {
    s.language = "English";
    s.logUsed = true;
    s.logPath = logFolder;
    s.errorPad = s.errorProj = s.errorAmp = s.errorMem = true;
    s.shutdownUsed = true;
    s.dayOfWeek.fill(1);
    talvo::LocalTime now = talvo::CSystemClock::Instance().Now();
    int start = std::min(now.hour * 3600 + now.minute * 60 + now.second + 20, 86399);
    s.shutdownTime = talvo::FormatShutdownTime(start, std::min(start + 60, 86399));
    s.shutdownTerm = 30;
}

// The manager's window on the demo project: the demo's settings are written to the window's
// data folder, the window runs as a program of its own, and the demo ends when it ends.
int RunWindow(const DemoArguments& args, const std::string& project, const std::string& logFolder,
              talvo::CEventLoop& loop) {
    const std::string dataFolder = args.folder + "/data/";
    {
        talvo::CData data(dataFolder, "talvomon", dataFolder + "machine.key");
        data.LoadSettings();
        DemoSettings(data.settings, logFolder);
        if (!data.SaveSettings()) {
            std::fprintf(stderr, "talvo-demo: cannot write the settings in %s\n", dataFolder.c_str());
            return 1;
        }
    }
    talvo::CChildProcess window;
    std::string error;
    if (!window.Start(args.window, {project, "--data", dataFolder, "--log", logFolder}, &error)) {
        std::fprintf(stderr, "talvo-demo: %s: %s\n", args.window.c_str(), error.c_str());
        return 1;
    }
    PrintLine("talvo-demo: the Talvomon window shows the project; File > Exit (or Ctrl-C here) ends the demo");
    loop.startTimer(std::chrono::milliseconds(200), true, [&] {
        if (window.Wait(std::chrono::milliseconds(0)) != -1) loop.stop();
    });
    talvo::headless::RunUntilStopped(loop, args.seconds);
    window.Stop();
    PrintLine("talvo-demo: event log in " + logFolder);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    talvo::SetCommandLine(argc, argv);
    DemoArguments args;
    if (!ParseArguments(argc, argv, args)) {
        std::fprintf(stderr, "usage: talvo-demo [--rooms N] [--activity CHANGES_PER_MINUTE] [--seconds N] "
                             "[--folder DIR] [--window TALVOMON] [/debug]\n");
        return 2;
    }
    talvo::headless::BlockStopSignals();

    if (args.folder.empty()) {
        char pattern[] = "/tmp/talvo-demo-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("talvo-demo: temporary folder");
            return 1;
        }
        args.folder = pattern;
    }
    const std::string logFolder = args.folder + "/log";
    if (!talvo::CreateDirectoryPath(args.folder + "/data") || !talvo::CreateDirectoryPath(logFolder)) {
        std::fprintf(stderr, "talvo-demo: cannot create %s\n", args.folder.c_str());
        return 1;
    }

    talvo::demo::DemoPlan plan = talvo::demo::BuildDemoPlan(args.rooms, args.activity, args.seconds);
    talvo::sim::CKeldraSimulator simulator(plan.simulator);
    std::string error;
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "talvo-demo: simulator: %s\n", error.c_str());
        return 1;
    }
    const std::string project = args.folder + "/demo-project.xml";
    if (!talvo::demo::WriteDemoProject(
            talvo::demo::BuildDemoModel(plan, [&](int i) { return simulator.GetPort(i); }), project)) {
        std::fprintf(stderr, "talvo-demo: cannot write %s\n", project.c_str());
        return 1;
    }
    std::printf("talvo-demo: %d simulated rooms on loopback; project, settings and event log in %s; Ctrl-C ends\n",
                args.rooms, args.folder.c_str());
    std::fflush(stdout);

    talvo::CEventLoop loop;
    if (!args.window.empty()) {
        int result = RunWindow(args, project, logFolder, loop);
        simulator.Stop();
        PrintLine("talvo-demo: stopped");
        return result;
    }
    {
        talvo::headless::HeadlessOptions options;
        options.dataFolder = args.folder + "/data/";
        options.machineKeyPath = args.folder + "/data/machine.key";
        talvo::headless::CHeadlessManager manager(loop, options, PrintLine);
        manager.Start([&](talvo::ManagerSettings& s) { DemoSettings(s, logFolder); });
        manager.Data().SaveSettings();
        if (!manager.OpenProject(project)) {
            std::fprintf(stderr, "talvo-demo: cannot open %s\n", project.c_str());
            return 1;
        }
        PrintLine("talvo-demo: " + std::to_string(manager.SiteCount()) + " sites; auto-shutdown " +
                  manager.Data().settings.shutdownTime + " every " +
                  std::to_string(manager.Data().settings.shutdownTerm) + " s");
        talvo::headless::RunUntilStopped(loop, args.seconds);
        std::string logFile = manager.LogFilePath();
        manager.Stop();
        PrintLine("talvo-demo: event log " + logFile);
    }
    simulator.Stop();
    PrintLine("talvo-demo: stopped");
    return 0;
}
