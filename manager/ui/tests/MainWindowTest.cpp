// Talvomon's window driven as the operator drives it: start-up, single instance, menus and
// their rules, looks, the close box and the tray, the path pane of a shared project.
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "common/StartupUtils.h"
#include "common/qt/UiDriver.h"
#include "common/tests/TempFolder.h"
#include "manager/frame/AppLook.h"
#include "manager/frame/AutoStart.h"
#include "manager/frame/FrameCommands.h"
#include "manager/log/XlsLogReader.h"
#include "manager/ui/MainApp.h"
#include "manager/ui/TrayCtrl.h"
#include "manager/ui/tests/ManagerTestHome.h"
#include "server/testing/PhpServer.h"

using namespace talvo;
using namespace talvo::ui;
using talvo::ui::testhome::CountLogRows;
using talvo::ui::testhome::Home;

namespace {

// Builds the application from the options and runs Start. A false return becomes nullptr, so each
// test's QVERIFY(app) fails cleanly instead of dereferencing a half-started app. The int handed to
// Start is never read afterwards.
std::unique_ptr<CMainApp> Started(AppOptions options) {
    auto app = std::make_unique<CMainApp>(std::move(options));
    int code = -1;
    if (!app->Start(code)) return nullptr;
    return app;
}

// Creates the folder and its parents first, because ofstream does not create directories.
// dataFolder must already end with a separator, since the file name is appended directly. The
// temporary stream replaces the whole file and closes at the end of the statement, so the text is
// on disk before the next start reads it.
void WriteSettings(const std::string& dataFolder, const std::string& text) {
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder + "talvomon.ini") << text;
}

// Looks up the window's QAction for a command id. The result may be null for an id the window does
// not know, which MenuOf checks.
QAction* Action(CMainFrm* frame, int id) { return frame->commandAction(id); }

// Opens a menu the way the menu bar does before showing it.
void Open(QMenu* menu) { emit menu->aboutToShow(); }

// Finds the menu that owns a command through the action's parent. Yields nullptr when the id is
// unknown or the parent is not a QMenu.
QMenu* MenuOf(CMainFrm* frame, int id) {
    QAction* action = Action(frame, id);
    return action ? qobject_cast<QMenu*>(action->parent()) : nullptr;
}

}  // namespace

// Each slot builds its own Home, so settings, log and logon entry never leak between tests. QtTest
// runs the private slots in declaration order.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startUpCreatesSettingsLogsTheStartAndShowsTheWindow() {
        Home home;
        auto app = Started(home.options());
        QVERIFY(app);
        QVERIFY2(std::filesystem::exists(home.data() + "talvomon.ini"), "settings created from the default");
        QVERIFY(std::filesystem::is_directory(home.data() + "temp"));
        QVERIFY2(app->frame()->isVisible(), "an ordinary start shows the window");
        QVERIFY2(!std::filesystem::exists(home.autostart()), "APP_STARTUP is off by default");
        QVERIFY2(!app->core()->LogFilePath().empty(), "the event log is open");
        // Polled rather than read once, because the row may be written after Start returns.
        // Expecting exactly 1 also rules out a duplicated start row.
        QTRY_COMPARE_WITH_TIMEOUT(CountLogRows(home.log(), "Program started"), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        QCOMPARE(app->frame()->windowTitle(), QStringLiteral("Talvomon"));
        QCOMPARE(app->frame()->versionPaneText(), QStringLiteral("Version 1.0.0.0"));
        QCOMPARE(app->frame()->pathPaneText(), QStringLiteral("No project open"));
    }

    // This desktop (the offscreen platform) has no tray: the icon could not bring a hidden
    // window back, so even the logon start shows it.
    void withoutATrayTheLogonStartShowsTheWindowAndTheEntryFollowsTheSetting() {
        Home home;
        // Both switches are on, so the logon entry must be written and the /STARTUP switch would
        // ask for a hidden start.
        WriteSettings(home.data(), "[DEFAULT]\nAPP_STARTUP=1\nTRAY_STARTUP=1\n");
        SetCommandLine(std::vector<std::string>{"/STARTUP"});
        {
            auto app = Started(home.options());
            QVERIFY(app);
            QVERIFY2(!app->frame()->trayShown(), "no tray on this desktop");
            QVERIFY2(app->frame()->isVisible(), "started by the logon entry without a tray: the window shows");
            std::ifstream entry(home.autostart());
            std::string text((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
            // The entry must run this very executable with the lowercase switch and a newline; the
            // failure message prints the entry text.
            QVERIFY2(text.find(" /startup\n") != std::string::npos, text.c_str());
            QVERIFY(text.find(QCoreApplication::applicationFilePath().toStdString()) != std::string::npos);
        }
        // The first app was destroyed at the end of its block. Without that, this start would meet
        // a running instance and end at once.
        WriteSettings(home.data(), "[DEFAULT]\nAPP_STARTUP=0\nTRAY_STARTUP=1\n");
        SetCommandLine(std::vector<std::string>{"/startup"});
        {
            auto app = Started(home.options());
            QVERIFY(app);
            QVERIFY2(app->frame()->isVisible(), "without APP_STARTUP the logon switch does not hide");
            QVERIFY2(!std::filesystem::exists(home.autostart()), "the entry goes when APP_STARTUP is off");
        }
        // Clears the command line so later slots do not start as if launched at logon.
        SetCommandLine(std::vector<std::string>{});
    }

    void aSecondStartEndsAtOnceAndBringsTheFirstForward() {
        Home home;
        auto app = Started(home.options());
        QVERIFY(app);
        // The window must be hidden first, so that the visibility check below can only pass
        // because the second start brought it forward.
        app->frame()->runCommand(frame::kCmdShowWindow);  // hidden to the tray
        QVERIFY(!app->frame()->isVisible());
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The second process gets a data folder of its own. The check at the end proves it stopped
        // before creating settings there.
        env.insert("TALVO_DATA_DIR", QString::fromStdString(home.dir.file("other-data")));
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(TALVOMON_PATH), {});
        QVERIFY(second.waitForStarted(10000));
        // The first one answers while the second waits, so keep this loop turning.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The second start must end silently, with exit code 0 and nothing on standard output.
        QVERIFY2(second.readAllStandardOutput().isEmpty(), "no message from the second start");
        QTRY_VERIFY_WITH_TIMEOUT(app->frame()->isVisible(), 5000);
        QVERIFY2(!std::filesystem::exists(home.dir.file("other-data") + "/talvomon/talvomon.ini"),
                 "the second start ended before reading any settings");
    }

    void saveAsNeedsAProjectAndTheSharedCommandsAConnection() {
        testing::CPhpServer server(testing::CPhpServer::Options{{"hall-code"}});
        QVERIFY2(server.Start(), server.Log().c_str());
        Home home;
        AppOptions options = home.options();
        auto app = Started(options);
        QVERIFY(app);
        CMainFrm* frame = app->frame();
        // Any command of the File menu leads to its QMenu; Save As is used here. Each Open below
        // emits aboutToShow, which refreshes the enabled states. Reading them without reopening
        // would test stale values.
        QMenu* file = MenuOf(frame, frame::kCmdFileSaveAs);
        QVERIFY(file);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        Open(file);
        QVERIFY(!Action(frame, frame::kCmdFileSaveAs)->isEnabled());
        // Without a connection, all four shared commands are off whether or not a project is open.
        for (int id : {frame::kCmdInetNew, frame::kCmdInetOpen, frame::kCmdInetSaveAs, frame::kCmdInetDelete})
            QVERIFY2(!Action(frame, id)->isEnabled(), "not connected");
        // These commands stay available with no project and no connection.
        for (int id : {frame::kCmdFileClose, frame::kCmdFileNew, frame::kCmdFileOpen, frame::kCmdInetSetting,
                       frame::kCmdLogOpenPath, frame::kCmdAppOptions, frame::kCmdAppExit})
            QVERIFY(Action(frame, id)->isEnabled());

        const std::string project = home.dir.file("campus.xml");
        // Creating a project is enough to enable local Save As. Shared Save As still needs a
        // connection.
        QVERIFY(app->core()->Project().NewProject(project));
        Open(file);
        QVERIFY2(Action(frame, frame::kCmdFileSaveAs)->isEnabled(), "a project is open");
        QVERIFY(!Action(frame, frame::kCmdInetSaveAs)->isEnabled());

        // The start-up connection attempt (no host stored) has ended before the next one.
        QTRY_VERIFY_WITH_TIMEOUT(!app->core()->IsSharedRequestRunning(SharedRequest::Connect), 10000);
        // answered tells "no reply yet" apart from a failed reply. The callback runs only while
        // the event loop turns, which QTRY does.
        bool connected = false, answered = false;
        QVERIFY(app->core()->ConnectShared(server.Host(), "hall-code", [&](bool ok) {
            connected = ok;
            answered = true;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        QVERIFY(connected);
        Open(file);
        for (int id : {frame::kCmdInetNew, frame::kCmdInetOpen, frame::kCmdInetSaveAs, frame::kCmdInetDelete})
            QVERIFY2(Action(frame, id)->isEnabled(), "connected with a project");
        // After closing the project, shared Open stays enabled because it needs only the
        // connection. Both Save As commands go dark.
        app->core()->Project().CloseProject();
        Open(file);
        QVERIFY(!Action(frame, frame::kCmdFileSaveAs)->isEnabled());
        QVERIFY2(!Action(frame, frame::kCmdInetSaveAs)->isEnabled(), "shared save-as needs a project too");
        QVERIFY(Action(frame, frame::kCmdInetOpen)->isEnabled());
        // A disabled command chosen anyway (a stale menu) does nothing.
        frame->runCommand(frame::kCmdFileSaveAs);
    }

    void aSharedProjectsPathPaneShowsItsServerNameAndNeverTheCode() {
        testing::CPhpServer server(testing::CPhpServer::Options{{"secret-hall-code"}});
        QVERIFY2(server.Start(), server.Log().c_str());
        Home home;
        AppOptions options = home.options();
        const std::string host = server.Host();
        // The lambda copies the host and fills in the settings before start-up, so the app
        // connects by itself with no call from the test.
        options.adjustSettings = [host](ManagerSettings& s) {
            s.cloudHost = host;
            s.cloudCode = "secret-hall-code";
        };
        auto app = Started(options);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->core()->IsSharedConnected(), 20000);
        QVERIFY(app->core()->Project().NewProject(home.dir.file("local.xml")));
        // Saved under a rooted name while connected. The pane is expected to show only that name
        // plus the server label.
        QVERIFY(app->core()->Project().SaveProject("/campus.xml"));
        QTRY_COMPARE_WITH_TIMEOUT(app->frame()->pathPaneText(), QStringLiteral("Project: campus.xml (shared server)"),
                                  20000);
        // For a shared project the tooltip repeats the text. For a local one it is the full path,
        // as the last check shows.
        QCOMPARE(app->frame()->pathPaneToolTip(), app->frame()->pathPaneText());
        // Both strings are checked, because the tooltip could carry the code, the host or a
        // built-up path even when the text does not.
        for (const QString& shown : {app->frame()->pathPaneText(), app->frame()->pathPaneToolTip()}) {
            QVERIFY(!shown.contains(QStringLiteral("secret-hall-code")));
            QVERIFY(!shown.contains(QString::fromStdString(host)));
            QVERIFY2(!shown.contains(QStringLiteral("#CLOUD#")), "no made-up path");
        }
        // A local project shows its path as it is.
        QVERIFY(app->core()->Project().OpenProject(home.dir.file("local.xml")));
        QCOMPARE(app->frame()->pathPaneToolTip(), QString::fromStdString(home.dir.file("local.xml")));
    }

    void aChosenLookSurvivesARestartAndAnUnknownOneShowsNoMark() {
        Home home;
        {
            auto app = Started(home.options());
            QVERIFY(app);
            // The test expects 224 on a first start with no stored look.
            QCOMPARE(app->frame()->lookId(), 224);
            Open(MenuOf(app->frame(), 224));
            QVERIFY(Action(app->frame(), 224)->isChecked());
            Action(app->frame(), 227)->trigger();
            QCOMPARE(app->frame()->lookId(), 227);
            // Triggering the item both switches the look and changes the application palette at
            // once.
            QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0x53, 0x53, 0x53));
        }
        {
            auto app = Started(home.options());
            QVERIFY(app);
            QCOMPARE(app->frame()->lookId(), 227);
            // Both owning menus are opened so that every item from 221 to 229 gets its check state
            // refreshed. Exactly one item, the stored one, may be checked.
            Open(MenuOf(app->frame(), 224));
            Open(MenuOf(app->frame(), 227));
            for (int id = 221; id <= 229; ++id) QCOMPARE(Action(app->frame(), id)->isChecked(), id == 227);
        }
        // Stores an id outside the menu's range. The next start must fall back to 226 while
        // marking no item at all.
        QVERIFY(frame::CFrameProfile::StoreLook(1234));
        {
            auto app = Started(home.options());
            QVERIFY(app);
            QCOMPARE(app->frame()->lookId(), 226);
            QCOMPARE(app->frame()->markedLookId(), 0);
            Open(MenuOf(app->frame(), 224));
            Open(MenuOf(app->frame(), 227));
            for (int id = 221; id <= 229; ++id) QVERIFY2(!Action(app->frame(), id)->isChecked(), "no mark");
        }
    }

    // Without a tray the close box minimises (hidden, the window could not come back); only
    // File > Exit ends the program, once, with one exit event.
    void withoutATrayTheCloseBoxMinimisesAndFileExitEndsOnceWithOneExitEvent() {
        Home home;
        auto app = Started(home.options());
        QVERIFY(app);
        CMainFrm* frame = app->frame();
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        // Waits for the window to be exposed, so the simulated close box acts on a window that is
        // really shown.
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QVERIFY(!frame->trayShown());
        qt::PressCloseBox(frame);
        QVERIFY2(frame->isVisible(), "the close box does not hide the window without a tray");
        QVERIFY2(frame->isMinimized(), "it minimises it");
        // Restored from minimised before the menu is used.
        frame->showNormal();

        QSignalSpy exits(frame, &CMainFrm::exitRequested);
        // Chosen through the menu bar by its resource names, as the operator would choose it.
        QVERIFY(qt::ChooseFromMenuBar(frame->menuBar(), "IDR_MAINFRM_MENU1", "ID_APP_EXIT"));
        QCOMPARE(exits.count(), 1);
        QVERIFY2(!frame->isVisible(), "the exit closes the window for real");
        // Once the window is closed, a repeated Exit must not emit a second request.
        frame->runCommand(frame::kCmdAppExit);
        QCOMPARE(exits.count(), 1);
        const std::string log = home.log();
        // The log is counted after destruction, because the end row is written while the app shuts
        // down.
        app.reset();  // the application goes as at the end of the process
        QTRY_COMPARE_WITH_TIMEOUT(CountLogRows(log, "Program ended"), 1, 10000);
        QCOMPARE(CountLogRows(log, "Program started"), 1);
    }

    void menuTextsComeFromTheLanguageFile() {
        Home home;
        // "Korean" selects the language file, from which all the texts checked below must come.
        auto app = Started(home.options("Korean"));
        QVERIFY(app);
        CMainFrm* frame = app->frame();
        QCOMPARE(frame->topMenus().size(), 3);
        QCOMPARE(frame->topMenus()[0]->title(), QStringLiteral("파일(&F)"));
        Open(MenuOf(frame, frame::kCmdAppExit));
        QCOMPARE(Action(frame, frame::kCmdAppExit)->text(), QStringLiteral("종료"));
        QCOMPARE(frame->errorDock()->windowTitle(), QStringLiteral("오류 목록"));
        QVERIFY(frame->languageNames().size() >= 2);
        QVERIFY(frame->findChild<QDockWidget*>("ErrorPane"));
        QVERIFY(frame->findChild<QDockWidget*>("LogPane"));
        // The View menu's commands hide and show the panes and the status bar.
        Action(frame, frame::kCmdViewError)->trigger();
        QVERIFY(frame->errorDock()->isHidden());
        Open(MenuOf(frame, frame::kCmdViewError));
        QVERIFY(!Action(frame, frame::kCmdViewError)->isChecked());
        Action(frame, frame::kCmdViewStatusBar)->trigger();
        QVERIFY(frame->statusBar()->isHidden());
        Action(frame, frame::kCmdViewError)->trigger();
        QVERIFY(!frame->errorDock()->isHidden());
    }
};

// QTEST_MAIN creates the QApplication and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
