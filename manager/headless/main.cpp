// talvo-demo: simulated lecture rooms and a headless monitor that links to all of them and
// prints each link change and status change. Ctrl-C (or --seconds) ends both.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/EventLoop.h"
#include "common/StartupUtils.h"
#include "manager/headless/DemoPlan.h"
#include "manager/headless/HeadlessMonitor.h"
#include "sim/keldra/KeldraSimulator.h"

namespace {
struct DemoArguments {
    int rooms = 36;
    double activity = 2;  // random changes per room and minute
    double seconds = 0;   // 0: until interrupted
};

bool ParseArguments(int argc, char** argv, DemoArguments& out) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "/debug") continue;
        if (i + 1 >= argc) return false;
        char* end = nullptr;
        double value = std::strtod(argv[++i], &end);
        if (*end != '\0' || value < 0) return false;
        if (name == "--rooms" && value >= 1 && value <= 5000) out.rooms = static_cast<int>(value);
        else if (name == "--activity") out.activity = value;
        else if (name == "--seconds") out.seconds = value;
        else return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    talvo::SetCommandLine(argc, argv);
    DemoArguments args;
    if (!ParseArguments(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: talvo-demo [--rooms N] [--activity CHANGES_PER_MINUTE] [--seconds N] [/debug]\n");
        return 2;
    }

    // Ctrl-C and SIGTERM are taken by one thread that stops the loop; every other thread
    // (created below) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    talvo::headless::DemoPlan plan = talvo::headless::BuildDemoPlan(args.rooms, args.activity, args.seconds);
    talvo::sim::CKeldraSimulator simulator(plan.simulator);
    std::string error;
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "talvo-demo: simulator: %s\n", error.c_str());
        return 1;
    }
    std::printf("talvo-demo: %d simulated rooms on loopback, %zu sites; Ctrl-C ends\n", args.rooms, plan.sites.size());
    std::fflush(stdout);

    talvo::CEventLoop loop;
    std::thread signalThread([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        loop.stop();
    });
    if (args.seconds > 0)
        loop.startTimer(std::chrono::milliseconds(static_cast<int64_t>(args.seconds * 1000)), false,
                        [&] { loop.stop(); });

    talvo::keldra::CErrorWatchSettings errorWatch;
    errorWatch.Set(true, true, true, true);  // show every kind of error in the demo
    {
        talvo::headless::CHeadlessMonitor monitor(loop, errorWatch, [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
        for (const auto& site : plan.sites) {
            std::string address =
                site.controller < 0 ? std::string() : "127.0.0.1:" + std::to_string(simulator.GetPort(site.controller));
            monitor.AddSite(site.name, address);
        }
        loop.run();
    }
    // The loop has stopped: release the signal thread if no signal did.
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();
    simulator.Stop();
    std::printf("talvo-demo: stopped\n");
    return 0;
}
