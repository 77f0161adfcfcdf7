/*
 * Drives one real CKELDRA per port on a single CEventLoop thread and measures the process while
 * the calling thread only sleeps through the window. Site creation, connection counting and
 * teardown are all handed to the loop through send, and CBenchRowView, the sites' row view,
 * records notices and link changes as the loop reports them. The order is: create and connect,
 * wait up to 60 s for every link, warm up, measure CPU, memory and threads, then destroy the sites
 * on the loop before stopping it.
 */
#include "LinkPhase.h"

#include <memory>
#include <thread>

#include "ProcessFigures.h"
#include "common/EventLoop.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/KELDRA.h"
#include "manager/link/LinkMarkers.h"

namespace linkbench {

using namespace talvo::keldra;
using Clock = std::chrono::steady_clock;

namespace {
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Counts link changes and stamps every status notice; runs on the loop thread.
class CBenchRowView : public IKeldraRowView {
public:
    // Compares the first byte of the previous and current records. A status record yields a notice
    // carrying the four bytes from kOffErr on and keeps the markers; any other change clears both
    // markers to kMarkerNone and is counted as a lost link or failed connection; NoRecord is
    // ignored.
    void RefreshRow(CKELDRA& site) override {
        int64_t at = NowNs();
        CSockKELDRA* link = site.GetLink();
        StatusRecord previous = link->GetPreviousRecord();
        StatusRecord current = link->GetCurrentRecord();
        LinkChange change = ClassifyLinkMarkers(previous[0], current[0]);
        if (change == LinkChange::StatusRecord) {
            NoticeSample sample;
            sample.site = site.GetRow();
            sample.atNs = at;
            for (int i = 0; i < 4; ++i)
                sample.flags[i] = current[kOffErr + i];
            notices.push_back(sample);
            return;
        }
        if (change == LinkChange::NoRecord) return;
        link->SetLinkMarkers(kMarkerNone, kMarkerNone);
        lost += change == LinkChange::LinkLost;
        failures += change == LinkChange::ConnectionFailed;
    }
    std::vector<NoticeSample> notices;
    int lost = 0;
    int failures = 0;
};
} // namespace

LinkResult RunLinkPhase(const std::vector<uint16_t>& ports, std::chrono::milliseconds warmUp,
                        std::chrono::milliseconds window) {
    LinkResult result;
    talvo::CEventLoop loop;
    loop.startThread();
    CErrorWatchSettings errorWatch;
    errorWatch.Set(true, true, true, true); // keep every bit, so notices match the simulator's changes
    CBenchRowView view;
    std::vector<std::unique_ptr<CKELDRA>> sites;
    loop.send([&] {
        for (size_t i = 0; i < ports.size(); ++i) {
            // Each site gets its position in ports, a loopback address with its port, and the
            // shared view and error-watch settings.
            auto site = std::make_unique<CKELDRA>(loop, view, static_cast<int>(i),
                                                  "127.0.0.1:" + std::to_string(ports[i]), errorWatch);
            site->Create();
            site->Connect();
            sites.push_back(std::move(site));
        }
    });
    auto connectedCount = [&] {
        int n = 0;
        loop.send([&] {
            for (auto& s : sites)
                n += s->GetLink()->IsConnected();
        });
        return n;
    };
    Clock::time_point giveUp = Clock::now() + std::chrono::seconds(60);
    // If not every link is up after 60 s the run goes on anyway; result.connected shows how many
    // were.
    while (connectedCount() < static_cast<int>(ports.size()) && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(warmUp);

    result.connected = connectedCount();
    // CPU time is for the whole process, so the loop thread's work is included.
    double cpu = ProcessCpuSeconds();
    Clock::time_point start = Clock::now();
    result.windowStartNs = NowNs();
    std::this_thread::sleep_for(window);
    result.cpuSeconds = ProcessCpuSeconds() - cpu;
    result.windowEndNs = NowNs();
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Memory and thread count are read while every site still exists.
    result.residentBytes = ResidentBytes();
    result.threads = ThreadCount();

    // Sites are destroyed on the loop thread, and the view's counts and notices are read there,
    // before the loop stops.
    loop.send([&] {
        sites.clear();
        result.lostLinks = view.lost;
        result.connectionFailures = view.failures;
        result.notices = std::move(view.notices);
    });
    loop.stop();
    loop.joinThread();
    return result;
}

} // namespace linkbench
