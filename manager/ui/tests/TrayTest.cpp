// Talvomon's tray icon on a desktop with a tray: an X server and a session bus of the test's
// own, and tray-host-sim as the panel that shows StatusNotifierItem icons and clicks them as a
// panel does (one click, never a double click). The close box hides the window to the tray, a
// click on the icon shows or hides it, the logon start leaves only the icon, and an event
// brings a window hidden while maximised back maximised.
#include <QApplication>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "common/StartupUtils.h"
#include "common/qt/DesktopSession.h"
#include "common/qt/UiDriver.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/tests/ManagerTestHome.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo;
using namespace talvo::ui;
using testhome::Home;
using testhome::StartManager;

namespace {

void WriteSettings(const std::string& dataFolder, const std::string& text) {
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder + "talvomon.ini") << text;
}

}  // namespace

class TrayTest : public QObject {
    Q_OBJECT

    QProcess m_host;
    QStringList m_lines;

    // The next line of the tray host that starts with the text (bounded wait).
    bool HostSays(const QString& start) {
        return QTest::qWaitFor(
            [&] {
                m_lines += QString::fromUtf8(m_host.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
                for (int i = 0; i < m_lines.size(); ++i) {
                    if (!m_lines[i].startsWith(start)) continue;
                    m_lines = m_lines.mid(i + 1);
                    return true;
                }
                return false;
            },
            20000);
    }
    // The panel clicks the icon once.
    bool ClickIcon() {
        m_host.write("click\n");
        return HostSays("clicked");
    }
    std::unique_ptr<CMainApp> StartWithIcon(AppOptions options) {
        auto app = StartManager(std::move(options));
        if (app && !HostSays("registered ")) qWarning("the icon did not register with the tray host");
        return app;
    }

private slots:
    void initTestCase() {
        m_host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_host.start(QStringLiteral(TRAY_HOST_SIM), {});
        QVERIFY(m_host.waitForStarted(10000));
        QVERIFY2(HostSays("ready"), "the tray host took the watcher's name");
    }
    void cleanupTestCase() {
        m_host.closeWriteChannel();
        if (!m_host.waitForFinished(10000)) m_host.kill();
    }
    void cleanup() { SetCommandLine(std::vector<std::string>{}); }

    void theCloseBoxHidesToTheTrayAndAClickOnTheIconShowsOrHidesTheWindow() {
        Home home;
        auto app = StartWithIcon(home.options());
        QVERIFY(app);
        CMainFrm* frame = app->frame();
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QVERIFY2(frame->trayShown(), "the desktop has a tray");
        qt::PressCloseBox(frame);
        QVERIFY2(!frame->isVisible(), "the close box hides the window to the tray");
        QVERIFY(ClickIcon());
        QTRY_VERIFY_WITH_TIMEOUT(frame->isVisible(), 5000);
        QVERIFY(ClickIcon());
        QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 5000);
        QVERIFY(ClickIcon());
        QTRY_VERIFY_WITH_TIMEOUT(frame->isVisible(), 5000);
    }

    void theLogonStartWithATrayShowsOnlyTheIcon() {
        Home home;
        WriteSettings(home.data(), "[DEFAULT]\nAPP_STARTUP=1\nTRAY_STARTUP=1\n");
        SetCommandLine(std::vector<std::string>{"/startup"});
        auto app = StartWithIcon(home.options());
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        QVERIFY2(!app->frame()->isVisible(), "started by the logon entry: only the tray icon");
        QVERIFY(ClickIcon());
        QTRY_VERIFY_WITH_TIMEOUT(app->frame()->isVisible(), 5000);
    }

    void anEventBringsAWindowHiddenWhileMaximisedBackMaximised() {
        sim::KeldraSimOptions simOptions;
        sim::CKeldraSimulator rooms(simOptions);
        std::string error;
        QVERIFY2(rooms.Start(&error), error.c_str());
        Home home;
        const std::string project = home.dir.file("campus.xml");
        std::ofstream(project) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" "
                                  "name=\"North\">\n    <group name=\"Floor 1\">\n      <site name=\"101\" addr=\"127.0.0.1:"
                               << rooms.GetPort(0) << "\" link=\"\" desc=\"\"/>\n    </group>\n  </model>\n</root>\n";
        AppOptions options = home.options();
        options.projectPath = project;
        options.adjustSettings = [](ManagerSettings& s) { s.eventPopup = true; };
        auto app = StartWithIcon(options);
        QVERIFY(app);
        CMainFrm* frame = app->frame();
        QTRY_VERIFY_WITH_TIMEOUT(testhome::Grid(*app, "North"), 5000);
        CStatusGridView* view = testhome::Grid(*app, "North");
        QTRY_VERIFY_WITH_TIMEOUT(!view->GridModel()->data(view->GridModel()->FindRow(MakeSiteKey(0, 0, 0))
                                                               .siblingAtColumn(grid::kColSystem))
                                      .toString()
                                      .isEmpty(),
                                 10000);
        frame->showMaximized();  // the operator maximises the window (this desktop has no window manager)
        QTRY_VERIFY_WITH_TIMEOUT(frame->isMaximized(), 5000);
        QVERIFY(ClickIcon());
        QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 5000);

        sim::SimAction on;
        on.kind = sim::ActionKind::Power;
        on.value = 0x01;
        rooms.Apply(0, on);  // the room's system comes on: an event that pops the window up
        QTRY_VERIFY_WITH_TIMEOUT(frame->isVisible(), 10000);
        QVERIFY2(frame->isMaximized(), "it comes back as it was: maximised");
    }
};

int main(int argc, char** argv) {
    qt::CDesktopSession desktop;
    std::string error;
    if (!desktop.Start(&error)) {
        std::fprintf(stderr, "no desktop for the test: %s\n", error.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    TrayTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TrayTest.moc"
