// The Talvomon window's start-up with a large project: from launching the program to the
// window shown, and to the opened project's view drawn, against as many simulated controllers.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. Prints figures only.
//   bench_window [--sites N (1000)] [--runs R (5)]
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/DemoPlan.h"
#include "demo/DemoProject.h"
#include "sim/keldra/KeldraSimulator.h"

namespace {

struct Launch {
    double shownMs = -1;
    double projectMs = -1;
};

Launch LaunchOnce(const QString& program, const QString& project, const QString& folder) {
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TALVO_USER_CONFIG_DIR", folder + "/config");
    env.insert("XDG_CONFIG_HOME", folder + "/xdg");
    window.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    window.start(program, {project, "--data", folder + "/data", "--log", folder + "/log", "/debug"});
    Launch out;
    QByteArray seen;
    while (out.projectMs < 0 && clock.elapsed() < 120000 && window.state() != QProcess::NotRunning) {
        window.waitForReadyRead(100);
        seen += window.readAllStandardError();
        if (out.shownMs < 0 && seen.contains("talvomon: window shown")) out.shownMs = clock.nsecsElapsed() / 1e6;
        if (seen.contains("talvomon: project shown")) out.projectMs = clock.nsecsElapsed() / 1e6;
    }
    window.terminate();
    if (!window.waitForFinished(10000)) window.kill();
    window.waitForFinished(5000);
    return out;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rooms = 1000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--sites") rooms = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "bench_window: unknown option %s\n", name.c_str());
            return 2;
        }
    }
    QTemporaryDir scratch;
    talvo::demo::DemoPlan plan = talvo::demo::BuildDemoPlan(rooms, 0, 0);
    talvo::sim::CKeldraSimulator simulator(plan.simulator);
    std::string error;
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "bench_window: simulator: %s\n", error.c_str());
        return 1;
    }
    const QString project = scratch.path() + "/campus.xml";
    if (!talvo::demo::WriteDemoProject(
            talvo::demo::BuildDemoModel(plan, [&](int i) { return simulator.GetPort(i); }), project.toStdString())) {
        std::fprintf(stderr, "bench_window: cannot write the project\n");
        return 1;
    }
    const QString program = QCoreApplication::applicationDirPath() + "/talvomon";
    std::vector<double> shown, opened;
    for (int i = 0; i < runs; ++i) {
        const QString folder = scratch.path() + "/run" + QString::number(i);
        Launch l = LaunchOnce(program, project, folder);
        if (l.shownMs < 0 || l.projectMs < 0) {
            std::fprintf(stderr, "bench_window: run %d did not report (shown %.0f, project %.0f)\n", i, l.shownMs,
                         l.projectMs);
            continue;
        }
        shown.push_back(l.shownMs);
        opened.push_back(l.projectMs);
    }
    simulator.Stop();
    std::printf("window start-up, %d-site project, %zu runs (offscreen unless QT_QPA_PLATFORM is set)\n", rooms,
                shown.size());
    std::printf("  launch to window shown:       median %7.1f ms\n", Median(shown));
    std::printf("  launch to project view drawn: median %7.1f ms\n", Median(opened));
    return shown.empty() ? 1 : 0;
}
