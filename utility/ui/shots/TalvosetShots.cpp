// talvoset-shots: renders Talvoset's window to PNG files, idle, searching and connected, in
// Korean and English, against simulated controllers on pseudo-terminals and UDP loopback.
//   talvoset-shots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

#include "common/RegistryFunc.h"
#include "common/StartupUtils.h"
#include "sim/dunvel/DunvelSimulator.h"
#include "utility/form/UtilityLanguage.h"
#include "utility/link/PortRegistry.h"
#include "utility/ui/MainApp.h"
#include "utility/ui/MainForm.h"
#include "utility/ui/MainFrm.h"

using namespace talvo;

namespace {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

bool StoreLanguage(const std::string& name) {
    CRegistryFunc machine(RegistryRoot::LocalMachine, false);
    return machine.CreateKey(kUtilityLanguageKey) && machine.WriteString(kUtilityLanguageValue, name);
}

bool Save(CMainApp& app, const QString& folder, const QString& name) {
    QCoreApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool saved = app.Frame()->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toLocal8Bit().constData());
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: talvoset-shots OUTPUT_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString out = QString::fromLocal8Bit(argv[1]);
    QApplication application(argc, argv);
    QDir().mkpath(out);
    // A registry and data folder of our own, so the user's language choice stays untouched.
    const QString state = out + QStringLiteral("/.talvoset-state");
    QDir(state).removeRecursively();
    qputenv("TALVO_MACHINE_DIR", (state + QStringLiteral("/machine")).toLocal8Bit());
    qputenv("TALVO_USER_CONFIG_DIR", (state + QStringLiteral("/user")).toLocal8Bit());
    qputenv("TALVO_DATA_DIR", (state + QStringLiteral("/data")).toLocal8Bit());
    CPortRegistry::Instance().SetSystemFolders((state + QStringLiteral("/no-sysfs")).toStdString(), "/dev");

    sim::SimulatorOptions silentOptions;
    silentOptions.silent = true;
    sim::CDunvelSimulator silent(silentOptions);
    sim::CDunvelSimulator controller;
    if (!silent.Start() || !controller.Start()) {
        std::fprintf(stderr, "talvoset-shots: no pseudo-terminals for the simulated controllers\n");
        return 1;
    }
    int failures = 0;
    for (const char* language : {"Korean", "English"}) {
        StoreLanguage(language);
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(language).toLower();
        SetCommandLine(std::vector<std::string>{});
        {
            // Idle, then searching on a port that never answers.
            CPortRegistry::Instance().SetConfiguredDevices({silent.DevicePath()});
            CMainApp app;
            app.InitInstance();
            QTest::qWaitForWindowExposed(app.Frame());
            failures += !Save(app, out, QStringLiteral("talvoset-form-idle") + suffix);
            auto* connect = app.Frame()->Form()->findChild<QPushButton*>(QStringLiteral("IDC_BUTTON_CONNECT"));
            QTest::mouseClick(connect, Qt::LeftButton);
            WaitFor([&] { return silent.Controller().Counters().readAlls > 0; }, 10000);
            failures += !Save(app, out, QStringLiteral("talvoset-form-searching") + suffix);
        }
        {
            // Connected over the serial line, behind the silent port.
            CPortRegistry::Instance().SetConfiguredDevices({silent.DevicePath(), controller.DevicePath()});
            CMainApp app;
            app.InitInstance();
            QTest::qWaitForWindowExposed(app.Frame());
            auto* connect = app.Frame()->Form()->findChild<QPushButton*>(QStringLiteral("IDC_BUTTON_CONNECT"));
            QTest::mouseClick(connect, Qt::LeftButton);
            if (!WaitFor([&] { return app.Frame()->Form()->Session().IsConnected(); }, 30000)) {
                std::fprintf(stderr, "talvoset-shots: the simulated controller did not answer\n");
                ++failures;
            }
            failures += !Save(app, out, QStringLiteral("talvoset-form-connected") + suffix);
        }
    }
    silent.Stop();
    controller.Stop();
    QDir(state).removeRecursively();
    return failures == 0 ? 0 : 1;
}
