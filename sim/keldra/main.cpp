// keldra-sim: simulated KELDRA controllers on loopback UDP ports until interrupted.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "sim/keldra/KeldraSimulator.h"
#include "sim/keldra/SimCommandLine.h"

int main(int argc, char** argv) {
    using namespace talvo::sim;
    SimCommandLine command;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!ParseSimCommandLine(args, command, &error)) {
        if (!error.empty()) std::fprintf(stderr, "keldra-sim: %s\n", error.c_str());
        std::fputs(SimUsage().c_str(), stderr);
        return 2;
    }
    command.options.keepLogInMemory = false;

    // Ctrl-C and SIGTERM end the program through sigtimedwait below, on this thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CKeldraSimulator simulator(command.options);
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "keldra-sim: %s\n", error.c_str());
        return 1;
    }
    if (command.options.basePort == 0) {
        for (int i = 0; i < simulator.GetCount(); ++i)
            std::printf("port %d %u\n", i, simulator.GetPort(i));
    } else if (!command.quiet) {
        std::printf("keldra-sim: %d controllers on 127.0.0.1 ports %u-%u\n", simulator.GetCount(), simulator.GetPort(0),
                    simulator.GetPort(simulator.GetCount() - 1));
    }
    std::printf("ready\n");
    std::fflush(stdout);

    timespec limit{};
    timespec* wait = nullptr;
    if (command.seconds > 0) {
        limit.tv_sec = static_cast<time_t>(command.seconds);
        limit.tv_nsec = static_cast<long>((command.seconds - static_cast<double>(limit.tv_sec)) * 1e9);
        wait = &limit;
    }
    for (;;) {
        int signal = wait ? sigtimedwait(&stopSignals, nullptr, wait) : sigwaitinfo(&stopSignals, nullptr);
        if (signal < 0 && errno == EINTR) continue;
        break;
    }
    simulator.Stop();
    if (!command.quiet) std::fprintf(stderr, "keldra-sim: stopped\n");
    return 0;
}
