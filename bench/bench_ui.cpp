// The manager's window with a large project against keldra-sim: time to a painted grid, the
// user-interface thread's CPU share, resident memory and the latency from a controller's
// status change to the end of its row's repaint.
//   bench_ui [--sites N] [--seconds S] [--activity CHANGES_PER_SITE_AND_MINUTE]
#include <sys/resource.h>

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStyledItemDelegate>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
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

// When each row's last cell was painted and when each row's model announced a change.
struct Timings {
    std::unordered_map<uint32_t, std::vector<Clock::time_point>> painted, changed;
    Clock::time_point firstPaint{};
};

class CTimingDelegate : public QStyledItemDelegate {
public:
    CTimingDelegate(Timings& timings, int lastColumn, QObject* parent)
        : QStyledItemDelegate(parent), m_timings(timings), m_lastColumn(lastColumn) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != m_lastColumn) return;
        Clock::time_point now = Clock::now();
        if (m_timings.firstPaint == Clock::time_point{}) m_timings.firstPaint = now;
        m_timings.painted[index.data(talvo::ui::CStatusGridModel::KeyRole).toUInt()].push_back(now);
    }

private:
    Timings& m_timings;
    int m_lastColumn;
};

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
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

// For each change in the window, the first time at or after it (within 2 s) from times.
std::vector<double> Match(const std::vector<std::pair<Clock::time_point, uint32_t>>& changes,
                          const std::unordered_map<uint32_t, std::vector<Clock::time_point>>& times,
                          const std::unordered_map<uint32_t, bool>* only, size_t& unmatched) {
    std::vector<double> out;
    for (const auto& [at, key] : changes) {
        if (only && !only->count(key)) continue;
        auto found = times.find(key);
        bool matched = false;
        if (found != times.end()) {
            auto it = std::lower_bound(found->second.begin(), found->second.end(), at);
            if (it != found->second.end() && *it - at < 2s) {
                out.push_back(std::chrono::duration<double, std::milli>(*it - at).count());
                matched = true;
            }
        }
        unmatched += !matched;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int sites = 1000;
    double seconds = 60;
    double activity = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--sites") sites = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (name == "--activity") activity = std::atof(argv[i + 1]);
    }
    QApplication app(argc, argv);
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("talvo-bench-ui-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string changeLog = (folder / "changes.txt").string();

    talvo::sim::CKeldraSimProcess sim;
    std::string error;
    std::ostringstream rate;
    rate << activity;
    if (!sim.Start(talvo::sim::CKeldraSimProcess::DefaultProgram(),
                   {"--count", std::to_string(sites), "--base-port", "0", "--activity", rate.str(), "--change-log",
                    changeLog},
                   30s, &error)) {
        std::fprintf(stderr, "keldra-sim: %s\n", error.c_str());
        return 1;
    }

    talvo::LanguageSource source;
    talvo::SetLanguageSource(source);
    talvo::SetLanguage("English");

    talvo::CData data(folder.string() + "/", "talvomon", (folder / "key").string());
    // Buildings of ten floors with twenty rooms each.
    std::unordered_map<int, uint32_t> keyOfController;
    const int perTab = kGroupsPerTab * kSitesPerGroup;
    for (int i = 0; i < sites; ++i) {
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

    talvo::CQtDispatcher dispatcher;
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
    QTest::qWait(100);

    Timings timings;
    QElapsedTimer open;
    open.start();
    const Clock::time_point openStart = Clock::now();
    host->CreateAllTabs();
    const double createMs = open.elapsed();
    for (int i = 0; i < host->ViewCount(); ++i) {
        auto* view = host->View(i);
        view->setItemDelegate(new CTimingDelegate(timings, talvo::grid::kColInfo, view));
        QObject::connect(view->GridModel(), &QAbstractItemModel::dataChanged, view,
                         [&timings, model = view->GridModel()](const QModelIndex& from) {
                             timings.changed[model->Key(from)].push_back(Clock::now());
                         });
    }
    while (timings.firstPaint == Clock::time_point{} && open.elapsed() < 30000)
        QTest::qWait(1);
    const double paintedMs = std::chrono::duration<double, std::milli>(timings.firstPaint - openStart).count();

    // Let every link come up before measuring.
    QElapsedTimer settle;
    settle.start();
    auto connectedCount = [&] {
        int n = 0;
        for (int v = 0; v < host->ViewCount(); ++v)
            for (const auto& row : host->View(v)->GridModel()->CommandRows())
                n += row.link && row.link->IsConnected();
        return n;
    };
    while (connectedCount() < sites && settle.elapsed() < 60000)
        QTest::qWait(50);
    const int connected = connectedCount();

    std::unordered_map<uint32_t, bool> visible;
    for (const auto& row : host->ActiveView()->GridModel()->CommandRows())
        visible[row.key] = true;

    const Clock::time_point measureStart = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    QTest::qWait(static_cast<int>(seconds * 1000));
    const double cpuSeconds = ThreadCpuSeconds() - cpuStart;
    const Clock::time_point measureEnd = Clock::now();
    const uint64_t rss = linkbench::ResidentBytes();
    const int threads = linkbench::ThreadCount();
    sim.Stop();

    std::vector<std::pair<Clock::time_point, uint32_t>> changes;
    std::ifstream in(changeLog);
    long long ns;
    int index;
    unsigned err, pwr, ms, mc;
    while (in >> ns >> index >> err >> pwr >> ms >> mc) {
        Clock::time_point at{std::chrono::nanoseconds(ns)};
        if (at < measureStart || at > measureEnd - 2s) continue;
        changes.push_back({at, keyOfController[index]});
    }
    for (auto* map : {&timings.painted, &timings.changed})
        for (auto& [key, list] : *map)
            std::sort(list.begin(), list.end());
    size_t unmatchedModel = 0, unmatchedPaint = 0;
    Percentiles model = Summarize(Match(changes, timings.changed, nullptr, unmatchedModel));
    Percentiles paint = Summarize(Match(changes, timings.painted, &visible, unmatchedPaint));
    const double measured = std::chrono::duration<double>(measureEnd - measureStart).count();

    std::printf("sites %d (%d connected), activity %.2f changes per site and minute, %.0f s measured\n", sites,
                connected, activity, measured);
    std::printf("open to painted grid %.0f ms (tabs, rows and links created in %.0f ms)\n", paintedMs, createMs);
    std::printf("ui thread cpu %.2f %% of one core\n", 100.0 * cpuSeconds / measured);
    std::printf("resident memory %.1f MiB, %d threads\n", rss / 1048576.0, threads);
    std::printf("status change to row changed (all rows): %zu changes, p50 %.2f ms, p99 %.2f ms, max %.2f ms, "
                "%zu without a row change\n",
                model.count, model.p50, model.p99, model.max, unmatchedModel);
    std::printf("status change to row repainted (rows on screen): %zu changes, p50 %.2f ms, p99 %.2f ms, max %.2f ms, "
                "%zu without a repaint\n",
                paint.count, paint.p50, paint.p99, paint.max, unmatchedPaint);
    std::printf("ui p99 %.2f ms\n", paint.p99);
    window.close();
    fs::remove_all(folder);
    return 0;
}
