// The manager's window with a large project against keldra-sim: time to a painted grid and to
// every site connected, the user-interface thread's CPU share and longest stall, resident
// memory, and the latency from a controller's status change to its row's change and to the end
// of its row's repaint. Optionally other work on the machine (busy-loop children) and a
// building's power cut: N rooms silent at once, later back, timed into and out of the error pane.
//   bench_ui [--sites N] [--seconds S] [--activity CHANGES_PER_SITE_AND_MINUTE] [--runs R]
//            [--load CHILDREN] [--outage ROOMS]
// One line per figure; the last line is the worst of the runs: "ui p99 <ms> ms max <ms> ms", the
// highest p99 and maximum of change to row changed and to row repainted, the maximum also
// taking the longest stall of the outage.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/LanguageText.h"
#include "common/qt/QtDispatcher.h"
#include "links/ProcessFigures.h"
#include "manager/grid/GridCells.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/EventRecorder.h"
#include "manager/link/EventSettings.h"
#include "manager/model/Data.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/grid/ErrorPane.h"
#include "manager/ui/grid/LogPane.h"
#include "manager/ui/grid/StatusGridView.h"
#include "manager/ui/grid/TabHost.h"
#include "sim/keldra/KeldraSimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kGroupsPerTab = 10;
constexpr int kSitesPerGroup = 20;
// How long after a change its row may change and still count as its row change.
constexpr auto kMatchWindow = 2s;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// When each row's status cells were painted and when each row's model announced a change, and
// for each announced change when the links' thread handed over the notice that caused it.
struct Timings {
    std::unordered_map<uint32_t, std::vector<Clock::time_point>> painted, changed;
    std::unordered_map<uint32_t, std::vector<std::pair<Clock::time_point, Clock::time_point>>> handedOver;
    Clock::time_point firstPaint{};
};

// Notes the paint of a row's status cells (connection picture to information): a change
// repaints only the cells it changed, so any of them counts as the row's repaint. The cells of
// one pass are noted once.
class CTimingDelegate : public QStyledItemDelegate {
public:
    CTimingDelegate(Timings& timings, QObject* parent) : QStyledItemDelegate(parent), m_timings(timings) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() < talvo::grid::kColConnection || index.column() > talvo::grid::kColInfo) return;
        Clock::time_point now = Clock::now();
        if (m_timings.firstPaint == Clock::time_point{}) m_timings.firstPaint = now;
        auto& times = m_timings.painted[index.data(talvo::ui::CStatusGridModel::KeyRole).toUInt()];
        if (times.empty() || now - times.back() > 1ms) times.push_back(now);
    }

private:
    Timings& m_timings;
};

// The dispatcher the links hand their notices to, timing each handed-over call from its post to
// its run: while a call runs, PostedAt says when the link raised what is being handled.
class CTimedDispatcher : public talvo::IDispatcher {
public:
    explicit CTimedDispatcher(talvo::CQtDispatcher& inner) : m_inner(inner) {}
    bool post(std::function<void()> fn) override {
        return m_inner.post([this, at = Clock::now(), fn = std::move(fn)] {
            const Clock::time_point outer = m_postedAt;
            m_postedAt = at;
            m_waits.push_back(Ms(Clock::now() - at));
            fn();
            m_postedAt = outer;
        });
    }
    bool send(std::function<void()> fn) override { return m_inner.send(std::move(fn)); }
    talvo::TimerId startTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> fn) override {
        return m_inner.startTimer(interval, periodic, std::move(fn));
    }
    void stopTimer(talvo::TimerId id) override { m_inner.stopTimer(id); }
    bool isLoopThread() const override { return m_inner.isLoopThread(); }

    // When the call being run was posted (the time point's zero outside a posted call).
    Clock::time_point PostedAt() const { return m_postedAt; }
    std::vector<double> TakeWaits() { return std::exchange(m_waits, {}); }

private:
    talvo::CQtDispatcher& m_inner;
    Clock::time_point m_postedAt{};
    std::vector<double> m_waits;
};

double ThreadCpuSeconds();

// Runs the window's event loop for ms the way the program runs it: blocked until the next event
// and woken at once by work posted from the links' thread. (QTest::qWait sleeps 10 ms between its
// rounds of events without waking for posted work, which would add up to 10 ms to every latency
// measured under it and to every stall the stall watch sees.)
void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest time the user-interface thread did not come back to its event loop, seen by a
// timer that wants to run every few milliseconds, and how much of it the thread was working
// (the rest it waited for a core: other work on the machine).
class CStallWatch {
public:
    static constexpr int kIntervalMs = 5;
    struct Stall {
        double ms = 0, workingMs = 0;
    };
    CStallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            const double cpu = ThreadCpuSeconds();
            if (m_last != Clock::time_point{}) {
                const double ms = Ms(now - m_last) - kIntervalMs;
                if (ms > m_longest.ms) m_longest = {ms, (cpu - m_lastCpu) * 1000.0};
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        m_timer.start();
    }
    // The longest stall since the last call.
    Stall Take() { return std::exchange(m_longest, Stall{}); }

private:
    QTimer m_timer;
    Clock::time_point m_last{};
    double m_lastCpu = 0;
    Stall m_longest;
};

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    in >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "load average %.2f, %.2f, %.2f", one, five, fifteen);
    return text;
}

struct Percentiles {
    size_t count = 0;
    double p50 = 0, p99 = 0, max = 0;
};

Percentiles Summarize(std::vector<double> values) {
    Percentiles p;
    p.count = values.size();
    if (values.empty()) return p;
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[std::min(values.size() - 1, static_cast<size_t>(q * values.size()))]; };
    p.p50 = at(0.50);
    p.p99 = at(0.99);
    p.max = values.back();
    return p;
}

// One status change of a simulated controller, with what the row had to show before and after.
struct Change {
    Clock::time_point at;
    uint32_t key;
    bool rowShowsSame; // the row shows the same cells before and after
};

// Busy loops in child processes, one per core they are to load; ended by their process ids.
class CLoad {
public:
    explicit CLoad(int children) {
        for (int i = 0; i < children; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (;;)
                    __asm__ __volatile__("");
            }
            if (pid > 0) m_children.push_back(pid);
        }
    }
    ~CLoad() {
        for (pid_t pid : m_children) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    int Count() const { return static_cast<int>(m_children.size()); }

private:
    std::vector<pid_t> m_children;
};

struct Options {
    int sites = 1000;
    double seconds = 60;
    double activity = 1;
    int runs = 1;
    int load = 0;
    int outage = 0;
};

// The rows' figures over one measured window.
struct RunFigures {
    Percentiles model, paint;
    double cpuPercent = 0, waitP99 = 0, waitMax = 0;
    CStallWatch::Stall stall;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--sites") o.sites = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--seconds") o.seconds = std::atof(argv[i + 1]);
        else if (name == "--activity") o.activity = std::atof(argv[i + 1]);
        else if (name == "--runs") o.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--load") o.load = std::max(0, std::atoi(argv[i + 1]));
        else if (name == "--outage") o.outage = std::max(0, std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "bench_ui: unknown option %s\n", name.c_str());
            return 2;
        }
    }
    o.outage = std::min(o.outage, o.sites);
    // Before any thread starts: the children only spin.
    CLoad load(o.load);
    std::printf("machine at start: %s; %d busy-loop children\n", LoadAverage().c_str(), load.Count());

    QApplication app(argc, argv);
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("talvo-bench-ui-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string changeLog = (folder / "changes.txt").string();

    talvo::sim::CKeldraSimProcess sim;
    std::string error;
    std::ostringstream rate;
    rate << o.activity;
    if (!sim.Start(talvo::sim::CKeldraSimProcess::DefaultProgram(),
                   {"--count", std::to_string(o.sites), "--base-port", "0", "--activity", rate.str(), "--change-log",
                    changeLog, "--stdin"},
                   30s, &error)) {
        std::fprintf(stderr, "keldra-sim: %s\n", error.c_str());
        return 1;
    }

    talvo::LanguageSource source;
    talvo::SetLanguageSource(source);
    talvo::SetLanguage("English");

    talvo::CData data(folder.string() + "/", "talvomon", (folder / "key").string());
    // Buildings of ten floors with twenty rooms each.
    std::vector<uint32_t> keyOfController(o.sites);
    const int perTab = kGroupsPerTab * kSitesPerGroup;
    for (int i = 0; i < o.sites; ++i) {
        int tab = i / perTab, group = (i % perTab) / kSitesPerGroup, site = i % kSitesPerGroup;
        char name[32];
        if (i % perTab == 0) {
            std::snprintf(name, sizeof name, "Building %02d", tab + 1);
            data.model.AddModel(name);
        }
        if (i % kSitesPerGroup == 0) {
            std::snprintf(name, sizeof name, "Floor %02d", group + 1);
            data.model.AddGroup(tab, name);
        }
        std::snprintf(name, sizeof name, "Room %02d%02d", group + 1, site + 1);
        data.model.AddSite(tab, group, name, "127.0.0.1:" + std::to_string(sim.GetPorts()[i]), "", "");
        keyOfController[i] = talvo::MakeSiteKey(tab, group, site);
    }
    data.openFile.openPath = (folder / "campus.xml").string();

    talvo::CQtDispatcher qtDispatcher;
    CTimedDispatcher dispatcher(qtDispatcher);
    talvo::keldra::CErrorWatchSettings errorWatch;
    talvo::keldra::CManagerEventSettings eventSettings(data.settings);
    talvo::keldra::CEventRecorder recorder(eventSettings, errorWatch);
    talvo::grid::GridTexts texts = talvo::grid::LoadGridTexts();

    QMainWindow window;
    auto* errorPane = new talvo::ui::CErrorPane(data.model);
    auto* logPane = new talvo::ui::CLogPane();
    recorder.SetErrorPane(errorPane);
    auto* errorDock = new QDockWidget(&window);
    errorDock->setWidget(errorPane);
    window.addDockWidget(Qt::LeftDockWidgetArea, errorDock);
    auto* logDock = new QDockWidget(&window);
    logDock->setWidget(logPane);
    window.addDockWidget(Qt::BottomDockWidgetArea, logDock);
    auto* host = new talvo::ui::CTabHost(
        talvo::ui::TabHostContext{talvo::ui::GridServices{dispatcher, recorder, errorWatch, texts}, data, {}, nullptr, {}},
        errorPane, logPane);
    window.setCentralWidget(host);
    // Tall enough that a whole building's rows are on screen.
    window.resize(1600, 200 + 22 * (perTab + kGroupsPerTab + 1) + 200);
    window.show();
    RunEventLoopFor(100);
    CStallWatch stalls;

    // Sites as their links report them: up or down, and when the notice that said so was raised.
    struct LinkSeen {
        bool up = false;
        Clock::time_point lostRaised{}, upRaised{};
    };
    std::unordered_map<const CSockKELDRA*, LinkSeen> links;
    int sitesUp = 0;
    Clock::time_point allUpAt{};
    // The error pane's site items as they come and go.
    std::unordered_map<uint32_t, std::vector<Clock::time_point>> listedAt, unlistedAt;
    std::unordered_set<uint32_t> listed;
    QAbstractItemModel* paneModel = errorPane->Tree()->model();
    auto siteKeyAt = [&](const QModelIndex& parent, int row) {
        return paneModel->index(row, 0, parent).data(Qt::UserRole + 1).toUInt();
    };
    QObject::connect(paneModel, &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int first, int last) {
        if (!parent.isValid() || !parent.parent().isValid()) return; // tab and group items
        for (int r = first; r <= last; ++r) {
            uint32_t key = siteKeyAt(parent, r);
            listed.insert(key);
            listedAt[key].push_back(Clock::now());
        }
    });
    // Removing a group or tab item takes its sites with it.
    std::function<void(const QModelIndex&)> unlist = [&](const QModelIndex& item) {
        if (paneModel->rowCount(item) == 0) {
            uint32_t key = item.data(Qt::UserRole + 1).toUInt();
            if (listed.erase(key)) unlistedAt[key].push_back(Clock::now());
            return;
        }
        for (int r = 0; r < paneModel->rowCount(item); ++r)
            unlist(paneModel->index(r, 0, item));
    };
    QObject::connect(paneModel, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex& parent, int first, int last) {
                         for (int r = first; r <= last; ++r)
                             unlist(paneModel->index(r, 0, parent));
                     });
    QObject::connect(paneModel, &QAbstractItemModel::modelAboutToBeReset, [&] {
        for (int r = 0; r < paneModel->rowCount(); ++r)
            unlist(paneModel->index(r, 0));
    });

    Timings timings;
    QElapsedTimer open;
    open.start();
    const Clock::time_point openStart = Clock::now();
    host->CreateAllTabs();
    const double createMs = open.elapsed();
    for (int i = 0; i < host->ViewCount(); ++i) {
        auto* view = host->View(i);
        auto* model = view->GridModel();
        view->setItemDelegate(new CTimingDelegate(timings, view));
        QObject::connect(model, &QAbstractItemModel::dataChanged, view, [&timings, &dispatcher, model](const QModelIndex& from) {
            const Clock::time_point now = Clock::now();
            timings.changed[model->Key(from)].push_back(now);
            if (dispatcher.PostedAt() != Clock::time_point{})
                timings.handedOver[model->Key(from)].push_back({now, dispatcher.PostedAt()});
        });
        QObject::connect(model, &talvo::ui::CStatusGridModel::siteRefreshed, view, [&](CSockKELDRA* link) {
            // Runs inside the notice's handling: the link shows the state it raised it with.
            LinkSeen& seen = links[link];
            const bool up = link->IsConnected();
            if (up == seen.up) return;
            seen.up = up;
            const Clock::time_point raised = dispatcher.PostedAt() != Clock::time_point{} ? dispatcher.PostedAt()
                                                                                         : Clock::now();
            (up ? seen.upRaised : seen.lostRaised) = raised;
            sitesUp += up ? 1 : -1;
            if (sitesUp == o.sites && allUpAt == Clock::time_point{}) allUpAt = Clock::now();
        });
    }
    while (timings.firstPaint == Clock::time_point{} && open.elapsed() < 30000)
        RunEventLoopFor(1);
    const double paintedMs = Ms(timings.firstPaint - openStart);

    // Let every link come up before measuring.
    QElapsedTimer settle;
    settle.start();
    while (sitesUp < o.sites && settle.elapsed() < 60000)
        RunEventLoopFor(20);
    const int connected = sitesUp;
    const CStallWatch::Stall connectStall = stalls.Take();
    const std::vector<double> connectWaits = dispatcher.TakeWaits();

    std::printf("sites %d, activity %.2f changes per site and minute, %d runs of %.0f s\n", o.sites, o.activity, o.runs,
                o.seconds);
    std::printf("open to painted grid %.0f ms (tabs, rows and links created in %.0f ms)\n", paintedMs, createMs);
    if (allUpAt != Clock::time_point{})
        std::printf("painted grid to all %d sites connected %.0f ms\n", o.sites, Ms(allUpAt - timings.firstPaint));
    else
        std::printf("painted grid to all sites connected: only %d of %d connected after %.0f s\n", connected, o.sites,
                    settle.elapsed() / 1000.0);
    const Percentiles connectWait = Summarize(connectWaits);
    std::printf("while connecting: longest ui stall %.1f ms (%.1f ms of it working); notice handed over to handled "
                "p99 %.1f ms, max %.1f ms\n",
                connectStall.ms, connectStall.workingMs, connectWait.p99, connectWait.max);

    std::unordered_map<uint32_t, bool> visible;
    for (const auto& row : host->ActiveView()->GridModel()->CommandRows())
        visible[row.key] = true;

    std::vector<std::pair<Clock::time_point, Clock::time_point>> windows;
    std::vector<RunFigures> runs;
    for (int run = 0; run < o.runs; ++run) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = ThreadCpuSeconds();
        stalls.Take();
        dispatcher.TakeWaits();
        RunEventLoopFor(static_cast<int>(o.seconds * 1000));
        RunFigures figures;
        const Clock::time_point end = Clock::now();
        figures.cpuPercent = 100.0 * (ThreadCpuSeconds() - cpuStart) / std::chrono::duration<double>(end - start).count();
        figures.stall = stalls.Take();
        const Percentiles waits = Summarize(dispatcher.TakeWaits());
        figures.waitP99 = waits.p99;
        figures.waitMax = waits.max;
        windows.push_back({start, end});
        runs.push_back(figures);
    }
    const uint64_t rss = linkbench::ResidentBytes();
    const int threads = linkbench::ThreadCount();

    // A building's power cut: the first rooms go silent at once, and come back later.
    struct Outage {
        Clock::time_point silentAt{}, speakAt{};
        double allListedMs = -1, allClearedMs = -1, cpuPercent = 0;
        CStallWatch::Stall stall;
        Percentiles waits;
        Percentiles in, out;
        size_t lostSeen = 0, neverListed = 0, upSeen = 0, neverCleared = 0;
    } outage;
    if (o.outage > 0) {
        // The rooms of the building start without errors and make no changes of their own, so
        // that each leaves the error pane when it is back.
        const std::string building = "0-" + std::to_string(o.outage - 1);
        sim.Tell("0 " + building + " activity 0");
        sim.Tell("0 " + building + " error 0");
        QElapsedTimer calm;
        calm.start();
        auto anyListed = [&] {
            for (int i = 0; i < o.outage; ++i)
                if (listed.count(keyOfController[i])) return true;
            return false;
        };
        while ((calm.elapsed() < 1000 || anyListed()) && calm.elapsed() < 30000)
            RunEventLoopFor(20);
        stalls.Take();
        dispatcher.TakeWaits();
        const double cpuStart = ThreadCpuSeconds();
        outage.silentAt = Clock::now();
        sim.Tell("0 " + building + " silent");
        auto allListed = [&] {
            for (int i = 0; i < o.outage; ++i)
                if (!listed.count(keyOfController[i])) return false;
            return true;
        };
        while (!allListed() && Clock::now() - outage.silentAt < 90s)
            RunEventLoopFor(20);
        if (allListed()) outage.allListedMs = Ms(Clock::now() - outage.silentAt);
        RunEventLoopFor(1000);
        outage.speakAt = Clock::now();
        sim.Tell("0 " + building + " speak");
        while (anyListed() && Clock::now() - outage.speakAt < 90s)
            RunEventLoopFor(20);
        if (!anyListed()) outage.allClearedMs = Ms(Clock::now() - outage.speakAt);
        RunEventLoopFor(500);
        outage.stall = stalls.Take();
        outage.cpuPercent = 100.0 * (ThreadCpuSeconds() - cpuStart) / (Ms(Clock::now() - outage.silentAt) / 1000.0);
        outage.waits = Summarize(dispatcher.TakeWaits());
    }
    sim.Stop();

    // Which links belong to which rooms.
    std::unordered_map<uint32_t, LinkSeen> seenByKey;
    for (int v = 0; v < host->ViewCount(); ++v)
        for (const auto& row : host->View(v)->GridModel()->CommandRows())
            if (row.link && links.count(row.link)) seenByKey[row.key] = links[row.link];
    if (o.outage > 0) {
        std::vector<double> in, out;
        for (int i = 0; i < o.outage; ++i) {
            const uint32_t key = keyOfController[i];
            const LinkSeen& seen = seenByKey[key];
            // The first time the room came into (or left) the pane after the notice.
            auto firstAt = [](const std::vector<Clock::time_point>* times, Clock::time_point from, double& ms) {
                if (!times) return false;
                auto it = std::lower_bound(times->begin(), times->end(), from);
                if (it == times->end()) return false;
                ms = Ms(*it - from);
                return true;
            };
            auto timesOf = [](auto& map, uint32_t key) { return map.count(key) ? &map[key] : nullptr; };
            double ms;
            if (seen.lostRaised >= outage.silentAt) {
                ++outage.lostSeen;
                if (firstAt(timesOf(listedAt, key), seen.lostRaised, ms)) in.push_back(ms);
                else ++outage.neverListed;
            }
            if (seen.upRaised >= outage.speakAt) {
                ++outage.upSeen;
                if (firstAt(timesOf(unlistedAt, key), seen.upRaised, ms)) out.push_back(ms);
                else ++outage.neverCleared;
            }
        }
        outage.in = Summarize(in);
        outage.out = Summarize(out);
    }

    // The simulator's changes, each with the cells its row showed before and after it.
    std::vector<Change> changes;
    {
        std::ifstream in(changeLog);
        long long ns;
        int index;
        unsigned err, pwr, ms, mc;
        std::vector<talvo::keldra::StatusRecord> shown(o.sites);
        const std::array<uint8_t, talvo::keldra::kSystemTypeBytes> noType{};
        auto cells = [&](const talvo::keldra::StatusRecord& record) {
            return talvo::grid::ComputeStatusCells(true, record, noType, errorWatch.WatchedErrorBits(), texts);
        };
        for (auto& record : shown)
            record[0] = talvo::keldra::kStartMark;
        while (in >> ns >> index >> err >> pwr >> ms >> mc) {
            if (index < 0 || index >= o.sites) continue;
            talvo::keldra::StatusRecord next = shown[index];
            next[talvo::keldra::kOffErr] = static_cast<uint8_t>(err & errorWatch.WatchedErrorBits());
            next[talvo::keldra::kOffPwr] = static_cast<uint8_t>(pwr);
            next[talvo::keldra::kOffMs] = static_cast<uint8_t>(ms);
            next[talvo::keldra::kOffMc] = static_cast<uint8_t>(mc);
            Clock::time_point at{std::chrono::nanoseconds(ns)};
            changes.push_back({at, keyOfController[index], cells(next) == cells(shown[index])});
            shown[index] = next;
        }
    }
    for (auto* map : {&timings.painted, &timings.changed})
        for (auto& [key, list] : *map)
            std::sort(list.begin(), list.end());
    // The first time at or after the change (within the match window) from times, or null.
    auto firstAfter = [](const std::unordered_map<uint32_t, std::vector<Clock::time_point>>& times,
                         const Change& c) -> const Clock::time_point* {
        auto found = times.find(c.key);
        if (found == times.end()) return nullptr;
        auto it = std::lower_bound(found->second.begin(), found->second.end(), c.at);
        if (it == found->second.end() || *it - c.at >= kMatchWindow) return nullptr;
        return &*it;
    };
    // When the links' thread handed over the notice behind the row change at changedAt: the part
    // of the change's way that the simulator, the network and the links' thread account for.
    auto handedOverFor = [&](const Change& c, Clock::time_point changedAt) -> const Clock::time_point* {
        auto found = timings.handedOver.find(c.key);
        if (found == timings.handedOver.end()) return nullptr;
        auto it = std::lower_bound(found->second.begin(), found->second.end(),
                                   std::make_pair(changedAt, Clock::time_point{}));
        if (it == found->second.end() || it->first != changedAt || it->second < c.at) return nullptr;
        return &it->second;
    };

    std::printf("machine after the runs: %s\n", LoadAverage().c_str());
    std::printf("resident memory %.1f MiB, %d threads\n", rss / 1048576.0, threads);
    double worstP99 = 0, worstMax = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        RunFigures& f = runs[r];
        const auto [start, end] = windows[r];
        std::vector<double> model, paint, links;
        size_t sameCells = 0, lostModel = 0, lostPaint = 0, paintCounted = 0;
        for (const Change& c : changes) {
            if (c.at < start || c.at > end - kMatchWindow) continue;
            // A change that needs no row change is not timed: the row's next change belongs to
            // another one.
            if (c.rowShowsSame) {
                ++sameCells;
            } else if (const Clock::time_point* changedAt = firstAfter(timings.changed, c)) {
                model.push_back(Ms(*changedAt - c.at));
                if (const Clock::time_point* handedAt = handedOverFor(c, *changedAt))
                    links.push_back(Ms(*handedAt - c.at));
            } else {
                ++lostModel;
            }
            if (!visible.count(c.key) || c.rowShowsSame) continue;
            ++paintCounted;
            if (const Clock::time_point* paintedAt = firstAfter(timings.painted, c)) paint.push_back(Ms(*paintedAt - c.at));
            else ++lostPaint;
        }
        f.model = Summarize(model);
        f.paint = Summarize(paint);
        const Percentiles linksPart = Summarize(links);
        std::printf("run %zu: ui thread cpu %.2f %% of one core\n", r + 1, f.cpuPercent);
        std::printf("run %zu: longest ui stall %.1f ms (%.1f ms of it working); notice handed over to handled p99 "
                    "%.1f ms, max %.1f ms\n",
                    r + 1, f.stall.ms, f.stall.workingMs, f.waitP99, f.waitMax);
        std::printf("run %zu: status change to row changed (all rows): %zu changes, p50 %.2f ms, p99 %.2f ms, "
                    "max %.2f ms\n",
                    r + 1, f.model.count, f.model.p50, f.model.p99, f.model.max);
        std::printf("run %zu: of which status change to notice handed over to the window (simulator, network, links' "
                    "thread): p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    r + 1, linksPart.p50, linksPart.p99, linksPart.max);
        std::printf("run %zu: changes without a row change: %zu because the row shows the same cells, %zu lost\n",
                    r + 1, sameCells, lostModel);
        std::printf("run %zu: status change to row repainted (rows on screen): %zu changes, p50 %.2f ms, p99 %.2f ms, "
                    "max %.2f ms, %zu of %zu without a repaint\n",
                    r + 1, f.paint.count, f.paint.p50, f.paint.p99, f.paint.max, lostPaint, paintCounted);
        worstP99 = std::max({worstP99, f.model.p99, f.paint.p99});
        worstMax = std::max({worstMax, f.model.max, f.paint.max});
    }
    if (o.outage > 0) {
        std::printf("outage of %d rooms: %zu lost notices, into the error pane p50 %.1f ms, p99 %.1f ms, max %.1f ms, "
                    "%zu never listed; all listed %.0f ms after the cut\n",
                    o.outage, outage.lostSeen, outage.in.p50, outage.in.p99, outage.in.max, outage.neverListed,
                    outage.allListedMs);
        std::printf("outage of %d rooms: %zu reconnections, out of the error pane p50 %.1f ms, p99 %.1f ms, "
                    "max %.1f ms, %zu never cleared; all cleared %.0f ms after power came back\n",
                    o.outage, outage.upSeen, outage.out.p50, outage.out.p99, outage.out.max, outage.neverCleared,
                    outage.allClearedMs);
        std::printf("outage of %d rooms: longest ui stall %.1f ms (%.1f ms of it working); notice handed over to "
                    "handled p99 %.1f ms, max %.1f ms; ui thread cpu %.2f %% of one core\n",
                    o.outage, outage.stall.ms, outage.stall.workingMs, outage.waits.p99, outage.waits.max,
                    outage.cpuPercent);
        worstMax = std::max(worstMax, outage.stall.ms);
    }
    std::printf("ui p99 %.2f ms max %.2f ms\n", worstP99, worstMax);
    QObject::disconnect(paneModel, nullptr, nullptr, nullptr);
    window.close();
    fs::remove_all(folder);
    return 0;
}
