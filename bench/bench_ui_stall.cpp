// How long the user-interface thread stands still while the manager polls a shared project on
// a server that does not answer: one that accepts and never replies, a closed port, and a slow
// one (each reply 3 s late). The dispatcher's loop runs a 5 ms heartbeat on this thread; the
// longest gap between two beats, less the 5 ms, is the longest stall. The poll runs every
// 250 ms (the program's period is 60 s; more polls only make a stall likelier), with the
// program's time-outs. For comparison the same poll is run once with the requests made on the
// user-interface thread itself, as the shared-server client did before. A run without polls
// shows what the machine's own scheduling adds to the gaps. Goal: under 100 ms.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "manager/app/ManagerCore.h"
#include "manager/shared/tests/CaptureHttpServer.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using talvo::testing::CCaptureHttpServer;

namespace {

constexpr auto kBeat = 5ms;
constexpr auto kPollEvery = 250ms;

class CQuietFrontEnd : public talvo::IManagerFrontEnd {
public:
    explicit CQuietFrontEnd(talvo::CManagerCore*& core) : m_core(core) {}
    void ClearView() override {}
    void RebuildView() override {}
    void ShowOpenPath(const std::string&) override {}
    void ShowErrorBox(const std::string&) override {}
    void UnreadableProjectKept(const std::string&, const std::string&) override {}
    int ShutDownAll() override { return 0; }
    void OnSitesWithoutLink(const std::string&) override {}
    void OnSharedStateChanged() override {
        bool running = m_core && m_core->IsSharedRequestRunning(talvo::SharedRequest::Check);
        if (m_checking && !running) ++checksDone;
        m_checking = running;
    }
    int checksDone = 0;

private:
    talvo::CManagerCore*& m_core;
    bool m_checking = false;
};

enum class Server { Silent, Closed, Slow, None };

struct Figures {
    double longestStallMs = 0;
    double p99GapMs = 0;
    double longestPollCallMs = 0;
    int pollsAsked = 0;
    int checksDone = 0;
    bool ok = false;
};

Figures Run(Server kind, bool onWorker, std::chrono::milliseconds duration, const std::string& folder) {
    Figures figures;
    std::filesystem::remove_all(folder);
    auto server = std::make_unique<CCaptureHttpServer>(CCaptureHttpServer::OkReply("1\nstamp-1\n"));
    talvo::CEventLoop loop;
    talvo::CManagerCore* corePointer = nullptr;
    CQuietFrontEnd frontEnd(corePointer);
    talvo::ManagerCoreOptions options;
    options.dataFolder = folder + "/data/";
    options.machineKeyPath = folder + "/data/machine.key";
    options.logFolder = folder + "/log";
    options.sharedRequestsOnWorker = onWorker;
    auto core = std::make_unique<talvo::CManagerCore>(loop, options, frontEnd);
    corePointer = core.get();
    if (!core->Start()) return figures;

    // Connected, with a shared project open and loaded whose stamp is known.
    bool connected = false;
    core->ConnectShared(server->Host(), "code", [&](bool ok) { connected = ok; });
    if (!loop.runUntil([&] { return connected; }, 10s)) return figures;
    core->Project().SetOpenFile("/plan.xml");
    talvo::CData& data = core->Data();
    if (!core->Project().WriteModelTo(data.openFile.tempCopyPath)) return figures;
    data.openFile.serverStamp = "stamp-1";

    switch (kind) {
    case Server::Silent:
        server->HoldReplyAfter(0); // reads each request and never answers
        break;
    case Server::Closed:
        server.reset(); // the port refuses connections
        break;
    case Server::Slow:
        server->SetReplyDelay(3s);
        break;
    case Server::None:
        break;
    }

    std::vector<double> gaps;
    auto last = Clock::now();
    talvo::TimerId beat = loop.startTimer(kBeat, true, [&] {
        auto now = Clock::now();
        gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    // With the worker the poll repeats; made on this thread, one poll shows the stall.
    talvo::TimerId poll = loop.startTimer(onWorker ? kPollEvery : 1ms, onWorker, [&] {
        if (kind == Server::None) return; // the machine's own scheduling, without polls
        ++figures.pollsAsked;
        const auto start = Clock::now();
        core->PollSharedProject();
        figures.longestPollCallMs = std::max(
            figures.longestPollCallMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    });
    loop.runFor(duration);
    loop.stopTimer(poll);
    // A stall that lasted to the end of the run counts as well.
    gaps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - last).count());
    loop.stopTimer(beat);
    figures.checksDone = frontEnd.checksDone;
    if (!gaps.empty()) {
        std::vector<double> sorted = gaps;
        std::sort(sorted.begin(), sorted.end());
        figures.longestStallMs = std::max(0.0, sorted.back() - std::chrono::duration<double, std::milli>(kBeat).count());
        figures.p99GapMs = sorted[sorted.size() * 99 / 100];
    }
    // Leaving must not wait for the silent server either.
    auto exitStart = Clock::now();
    core->Exit();
    core.reset();
    double exitMs = std::chrono::duration<double, std::milli>(Clock::now() - exitStart).count();
    std::printf("    exit took %.0f ms\n", exitMs);
    server.reset();
    figures.ok = true;
    return figures;
}

const char* Name(Server kind) {
    switch (kind) {
    case Server::Silent: return "accepts, never answers";
    case Server::Closed: return "closed port";
    case Server::Slow: return "slow (3 s per reply)";
    case Server::None: return "no polls (the machine's own scheduling)";
    }
    return "";
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 12; // longer than the 10 s request time-out
    if (argc > 1) seconds = std::max(1.0, std::atof(argv[1]));
    ::setenv("no_proxy", "127.0.0.1", 1);
    char pattern[] = "/tmp/bench-ui-stall-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    const auto duration = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));

    std::printf("UI-thread stall while polling a shared project (heartbeat %lld ms, poll every %lld ms, %.0f s "
                "per server)\n",
                static_cast<long long>(kBeat.count()), static_cast<long long>(kPollEvery.count()), seconds);
    bool goalMet = true;
    for (Server kind : {Server::None, Server::Silent, Server::Closed, Server::Slow}) {
        std::printf("  %s, requests on the worker:\n", Name(kind));
        Figures f = Run(kind, true, duration, folder + "/run");
        if (!f.ok) {
            std::printf("    set-up failed\n");
            goalMet = false;
            continue;
        }
        std::printf("    longest stall %.1f ms, 99th percentile beat gap %.1f ms; %d polls asked, %d checks "
                    "finished; longest poll call %.2f ms\n",
                    f.longestStallMs, f.p99GapMs, f.pollsAsked, f.checksDone, f.longestPollCallMs);
        goalMet = goalMet && f.longestStallMs < 100;
    }
    for (Server kind : {Server::Silent, Server::Closed}) {
        std::printf("  %s, one poll made on the user-interface thread (for comparison):\n", Name(kind));
        Figures f = Run(kind, false, duration, folder + "/run");
        if (f.ok) std::printf("    longest stall %.1f ms\n", f.longestStallMs);
    }
    std::filesystem::remove_all(folder);
    std::printf("goal (longest stall under 100 ms with the worker): %s\n", goalMet ? "met" : "NOT met");
    return 0;
}
