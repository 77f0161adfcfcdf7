// keldra-sim: simulated KELDRA controllers on loopback UDP ports until interrupted.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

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

    // Ctrl-C and SIGTERM end the program through a signal descriptor below, on this thread.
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

    // Until a stop signal or the run time: with --stdin, each line read is a script line
    // timed from its arrival; a bad line is reported and skipped, the end of input ignored.
    int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (signals < 0) {
        std::perror("keldra-sim: signalfd");
        simulator.Stop();
        return 1;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(command.seconds);
    bool reading = command.fromStdin;
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{signals, POLLIN, 0}, {reading ? STDIN_FILENO : -1, POLLIN, 0}};
        int timeout = -1;
        if (command.seconds > 0) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            timeout = static_cast<int>(std::min<long long>(left, 60000));
        }
        int n = poll(fds, 2, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (fds[0].revents & POLLIN)) break;
        if (fds[1].revents == 0) continue;
        char buffer[4096];
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            reading = false;
            continue;
        }
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            ScriptEntry entry;
            std::string reason;
            ParseResult result = ParseScriptLine(line, entry, &reason);
            if (result == ParseResult::Entry)
                simulator.ScheduleFromNow(entry);
            else if (result == ParseResult::Error)
                std::fprintf(stderr, "keldra-sim: standard input \"%s\": %s\n", line.c_str(), reason.c_str());
        }
    }
    close(signals);
    simulator.Stop();
    if (!command.quiet) std::fprintf(stderr, "keldra-sim: stopped\n");
    return 0;
}
