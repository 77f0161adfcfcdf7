// dunvel-sim: simulated DUNVEL controllers for the setup utility, its tests and benchmarks.
//   dunvel-sim [--count N] [--silent I]... [--udp PORT] [--baud [RATE]] [--record FILE]
//              [--image-out FILE] [--boot-idle MS]
// Prints "pty K DEVICE" (and "udp K PORT") for each simulator, then "ready"; reads steering
// commands from standard input (see SimCommands.h) and ends on SIGTERM or SIGINT.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/dunvel/DunvelSimulator.h"
#include "sim/dunvel/SimCommands.h"

using namespace talvo::sim;

namespace {
struct Arguments {
    int count = 1;
    std::set<int> silent;
    int udpPort = -1;
    int baud = 0;
    std::string recordFile;
    std::string imageOut;
    int bootIdleMs = 3000;
};

// True only for a non-empty string made wholly of decimal digits. Null, "", "-3" and "12a" all
// fail, so no option that checks with it can take a negative value.
bool IsNumber(const char* text) {
    return text && *text && std::strspn(text, "0123456789") == std::strlen(text);
}

// Each option with a value consumes it with ++i. An unknown word, or an option whose value is
// missing or not a number, fails the whole parse. A bare "--baud" means 9600, and "--baud 115200"
// means 115200. --record and --image-out take whatever word follows, even one starting with "--".
bool Parse(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--count" && IsNumber(next))
            args.count = std::atoi(argv[++i]);
        else if (a == "--silent" && IsNumber(next))
            args.silent.insert(std::atoi(argv[++i]));
        else if (a == "--udp" && IsNumber(next))
            args.udpPort = std::atoi(argv[++i]);
        else if (a == "--baud")
            args.baud = IsNumber(next) ? std::atoi(argv[++i]) : 9600;
        else if (a == "--record" && next)
            args.recordFile = argv[++i];
        else if (a == "--image-out" && next)
            args.imageOut = argv[++i];
        else if (a == "--boot-idle" && IsNumber(next))
            args.bootIdleMs = std::atoi(argv[++i]);
        else
            return false;
    }
    // The lower bounds on udpPort and count come from IsNumber and the defaults. This line adds
    // the upper limits, so "--count 0" or "--udp 70000" is refused.
    return args.count >= 1 && args.count <= 64 && args.udpPort <= 65535;
}

// The uploaded image goes to a temporary file first, then takes the name, so a reader never
// sees half of it.
void SaveImage(const std::string& path, const std::vector<uint8_t>& image) {
    // The ".part" file sits beside the target, so the rename stays within one directory and
    // replaces an existing file in one step.
    std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // The stream closes at the end of this block, before the rename, so buffered bytes reach
        // the file first. On a write failure the target is left as it was and the ".part" file
        // remains.
        if (!out) return;
    }
    std::rename(temporary.c_str(), path.c_str());
}
} // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: dunvel-sim [--count N] [--silent I]... [--udp PORT] [--baud [RATE]] [--record FILE]\n"
                     "                  [--image-out FILE] [--boot-idle MS]\n");
        return 2;
    }
    // SIGTERM and SIGINT are blocked and then read from a signalfd. Instead of ending the process,
    // they wake the poll loop below, which stops every simulator before exit.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr); // before any thread starts, so all inherit it
    int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    std::vector<std::unique_ptr<CDunvelSimulator>> simulators;
    std::vector<CDunvelSimulator*> steered;
    // k counts from 1, matching the indices given to --silent and the "pty K" and "image K" lines.
    for (int k = 1; k <= args.count; ++k) {
        SimulatorOptions options;
        options.baud = args.baud;
        options.silent = args.silent.count(k) != 0;
        options.bootLoaderIdle = std::chrono::milliseconds(args.bootIdleMs);
        // Port 0 is passed to every simulator as is, and UdpPort() reports the port each one
        // really got. Otherwise ports run on from the given one: "--udp 5000 --count 3" gives
        // 5000, 5001 and 5002.
        if (args.udpPort >= 0) options.udpPort = args.udpPort == 0 ? 0 : args.udpPort + k - 1;
        auto sim = std::make_unique<CDunvelSimulator>(options);
        if (!args.recordFile.empty() && !sim->Controller().LoadRecordFile(args.recordFile)) {
            std::fprintf(stderr, "dunvel-sim: %s is no 437-byte record file\n", args.recordFile.c_str());
            return 1;
        }
        CDunvelSimulator* raw = sim.get();
        // The callback runs on the serial line's thread. It captures args by reference, which
        // holds because args is declared before simulators and so is destroyed after them.
        sim->Serial().OnBootLoaderExit([raw, k, &args] {
            std::vector<uint8_t> image = raw->BootLoader().Image();
            if (!args.imageOut.empty()) SaveImage(args.imageOut, image);
            std::printf("image %d %zu bytes %d records\n", k, image.size(), raw->BootLoader().RecordsAcknowledged());
            std::fflush(stdout);
        });
        if (!sim->Start()) {
            std::fprintf(stderr, "dunvel-sim: cannot open a pseudo-terminal or the UDP port\n");
            return 1;
        }
        std::printf("pty %d %s\n", k, sim->DevicePath().c_str());
        if (options.udpPort >= 0) std::printf("udp %d %u\n", k, static_cast<unsigned>(sim->UdpPort()));
        steered.push_back(raw);
        simulators.push_back(std::move(sim));
    }
    // "ready" comes only after every simulator has started and printed its lines, so a parent can
    // read up to it and then use the devices.
    std::printf("ready\n");
    std::fflush(stdout);

    std::string pending;
    bool stdinOpen = true;
    for (;;) {
        // Once standard input has ended its descriptor becomes -1, which poll ignores. From then
        // on only a stop signal wakes the loop.
        pollfd fds[2] = {{signals, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents) {
            char chunk[512];
            ssize_t n = ::read(STDIN_FILENO, chunk, sizeof(chunk));
            if (n <= 0) {
                stdinOpen = false; // keep running until told to stop
                continue;
            }
            pending.append(chunk, static_cast<size_t>(n));
            // Each complete line is handed on and erased together with its newline. A partial line
            // stays in pending until the rest arrives. Input "a\nb" applies "a" and keeps "b".
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                std::string error;
                bool ok = ApplySimCommand(pending.substr(0, end), steered, &error);
                // For success the format has no %s, so the error text is ignored. Each command
                // yields exactly one reply line.
                std::printf(ok ? "ok\n" : "error: %s\n", error.c_str());
                std::fflush(stdout);
            }
        }
    }
    // Every simulator is stopped before returning, including any whose callback may still be
    // running on its own thread.
    for (auto& sim : simulators)
        sim->Stop();
    return 0;
}
