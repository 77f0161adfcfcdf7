// talvomon-headless: the manager without windows. Like the manager at start it connects to the
// shared server of its settings ([CLOUD] HOST and CODE), then opens the project given (a local
// file, or "/name.xml" on the shared server) or, without one, the last-opened project. It
// links to every site, runs the events, the auto-shutdown, the event log and the shared
// project's poll with the settings of the manager's data folder, and prints each recorded
// event. Ctrl-C (or --seconds) ends it like the manager's exit. With --metrics it is also a
// Prometheus target; --tab and --group make it watch part of the project.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/EventLoop.h"
#include "common/StartupUtils.h"
#include "manager/headless/HeadlessManager.h"
#include "manager/headless/HeadlessMetrics.h"
#include "manager/headless/RunLoop.h"
#include "manager/model/ProjectPaths.h"

namespace {

const char kUsage[] =
    "usage: talvomon-headless [PROJECT.xml | /NAME.xml] [--data DIR] [--log DIR] [--seconds N] [/debug]\n"
    "                         [--tab NAME]... [--group TAB/GROUP]...\n"
    "                         [--metrics [ADDRESS:]PORT [--metrics-user NAME --metrics-password-file FILE]]\n";

struct Arguments {
    bool help = false;
    std::string project;
    std::string dataFolder; // empty: the manager's own data folder
    std::string logFolder;  // empty: as the settings say
    double seconds = 0;
    talvo::headless::CSiteShard shard;
    bool metrics = false;
    talvo::metrics::MetricsAddress metricsAddress;
    std::string metricsUser;
    std::string metricsPasswordFile;
};

bool ParseArguments(int argc, char** argv, Arguments& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "/debug") continue;
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            if (!out.project.empty()) return false;
            out.project = arg;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (arg == "--data") {
            out.dataFolder = value;
        } else if (arg == "--log") {
            out.logFolder = value;
        } else if (arg == "--tab") {
            out.shard.AddTab(value);
        } else if (arg == "--group") {
            if (!out.shard.AddGroup(value)) {
                error = "--group needs TAB/GROUP, not \"" + value + "\"";
                return false;
            }
        } else if (arg == "--metrics") {
            out.metrics = true;
            if (!talvo::metrics::ParseMetricsAddress(value, out.metricsAddress, &error)) {
                error = "--metrics " + error;
                return false;
            }
        } else if (arg == "--metrics-user") {
            out.metricsUser = value;
        } else if (arg == "--metrics-password-file") {
            out.metricsPasswordFile = value;
        } else if (arg == "--seconds") {
            char* end = nullptr;
            out.seconds = std::strtod(value.c_str(), &end);
            if (*end != '\0' || out.seconds < 0) return false;
        } else {
            return false;
        }
    }
    if (out.metricsUser.empty() != out.metricsPasswordFile.empty()) {
        error = "--metrics-user and --metrics-password-file go together";
        return false;
    }
    if (!out.metricsUser.empty() && !out.metrics) {
        error = "--metrics-user needs --metrics";
        return false;
    }
    return true;
}

// A service under systemd keeps its machine key in its state folder (StateDirectory=, named
// by STATE_DIRECTORY; the first when there are several): its dynamic user has no home, and
// the rest of the system is read-only to it. Empty elsewhere: the machine's own key.
std::string ServiceMachineKeyPath() {
    const char* state = std::getenv("STATE_DIRECTORY");
    if (!state || !*state) return std::string();
    std::string folder(state);
    folder = folder.substr(0, folder.find(':'));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder.empty() ? std::string() : folder + "/talvo-machine.key";
}

void PrintLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    talvo::SetCommandLine(argc, argv);
    Arguments args;
    std::string argumentError;
    if (!ParseArguments(argc, argv, args, argumentError)) {
        if (!argumentError.empty()) std::fprintf(stderr, "talvomon-headless: %s\n", argumentError.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    talvo::headless::BlockStopSignals();

    talvo::headless::HeadlessOptions options;
    options.dataFolder = args.dataFolder.empty() ? talvo::GetDataFolder("talvomon") : args.dataFolder;
    if (!options.dataFolder.empty() && options.dataFolder.back() != '/') options.dataFolder += '/';
    options.logFolder = args.logFolder;
    options.shard = args.shard;
    options.machineKeyPath = ServiceMachineKeyPath();
    if (options.dataFolder.empty() || !talvo::CreateDirectoryPath(options.dataFolder)) {
        std::fprintf(stderr, "talvomon-headless: no data folder (%s)\n", options.dataFolder.c_str());
        return 1;
    }

    talvo::CEventLoop loop;
    talvo::headless::CHeadlessManager manager(loop, options, PrintLine);
    if (!manager.Start()) {
        std::fprintf(stderr, "talvomon-headless: cannot create %stemp\n", options.dataFolder.c_str());
        return 1;
    }
    const talvo::ManagerSettings& s = manager.Data().settings;
    PrintLine("talvomon-headless: settings " + manager.Data().SettingsPath() + "; machine key " +
              (manager.Data().MachineKeyPath().empty() ? "(none)" : manager.Data().MachineKeyPath()) +
              "; event log in " + s.logPath);
    // A local file is remembered (OPENFILE) with its full path, so the next start finds it.
    std::string project = args.project;
    if (!project.empty() && !talvo::IsSharedProjectPath(project)) {
        std::error_code error;
        std::filesystem::path full = std::filesystem::absolute(project, error);
        if (!error) project = full.lexically_normal().string();
    }
    const std::string target = project.empty() ? s.openFile : project;
    talvo::metrics::BasicCredentials credentials;
    if (args.metrics && !args.metricsUser.empty()) {
        std::string error;
        credentials.user = args.metricsUser;
        if (!talvo::metrics::ReadPasswordFile(args.metricsPasswordFile, credentials.password, &error)) {
            std::fprintf(stderr, "talvomon-headless: %s\n", error.c_str());
            return 1;
        }
        if (!talvo::metrics::IsAcceptableMetricsPassword(credentials.password, s.cloudCode, &error)) {
            std::fprintf(stderr, "talvomon-headless: %s\n", error.c_str());
            return 1;
        }
    }
    if (!args.shard.IsWhole()) PrintLine("talvomon-headless: watching only " + args.shard.Describe());
    if (!s.cloudHost.empty())
        PrintLine("talvomon-headless: shared server " + s.cloudHost);
    const int opened = manager.ConnectAndOpen(project);
    if (!project.empty() && !talvo::IsSharedProjectPath(project) && !opened) {
        std::fprintf(stderr, "talvomon-headless: cannot open %s\n", project.c_str());
        return 1;
    }
    if (target.empty())
        PrintLine("talvomon-headless: no project (none given and none open last)");
    else if (talvo::IsSharedProjectPath(target))
        PrintLine("talvomon-headless: shared project " + target + " opens when the server lets it; Ctrl-C ends");
    else
        PrintLine("talvomon-headless: " + std::to_string(manager.SiteCount()) + " sites; Ctrl-C ends");
    talvo::headless::CHeadlessMetrics metrics(loop, manager);
    if (args.metrics) {
        std::string error;
        if (!metrics.Start(args.metricsAddress, credentials, &error)) {
            std::fprintf(stderr, "talvomon-headless: %s\n", error.c_str());
            manager.Stop();
            return 1;
        }
        const std::string where = args.metricsAddress.host + ":" + std::to_string(metrics.Port());
        PrintLine("talvomon-headless: metrics on http://" + where + "/metrics" +
                  (credentials.Enabled() ? " (basic authentication, user " + credentials.user + ")" : ""));
        if (!talvo::metrics::IsLoopbackHost(args.metricsAddress.host))
            PrintLine("talvomon-headless: other machines can reach the metrics on " + where +
                      " over plain HTTP" +
                      (credentials.Enabled() ? "; the password travels readable, so keep the port to a trusted network"
                                             : " without a password; anyone who reaches the port reads them"));
    }
    talvo::headless::RunUntilStopped(loop, args.seconds);
    metrics.Stop();
    manager.Stop();
    PrintLine("talvomon-headless: stopped");
    return 0;
}
