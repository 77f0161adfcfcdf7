// The shared-server dialogs and commands driven through their widgets, against the reference
// server under "php -S" (and Apache over HTTPS): the settings dialog (masked code, connect, the
// error box on a wrong code or on a server out of reach with the reason, disconnect), the file dialog opening and deleting the open project, and two managers
// in two processes on one project (a change shown at the next poll; two saves within one poll
// interval keep both edits). The access code never appears in clear in the settings file,
// the debug trace or the status bar.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <fstream>

#include "common/StartupUtils.h"
#include "common/qt/UiDriver.h"
#include "common/tests/TempFolder.h"
#include "manager/frame/FrameCommands.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/InetFilesDlg.h"
#include "manager/ui/InetSettingDlg.h"
#include "manager/ui/MainApp.h"
#include "manager/ui/tests/ManagerTestHome.h"
#include "server/testing/ApacheServer.h"
#include "server/testing/PhpServer.h"

using namespace talvo;
using namespace talvo::ui;

namespace {

// The access code is also the name of the server's storage folder for these files, as ServerFile
// shows. The tests search the settings file, the trace, the status texts and boxes for it to prove
// it never appears in clear.
const std::string kCode = "secret-hall-code";
const char kPlan[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"Main\">\n    <group name=\"A\">\n"
    "      <site name=\"101\" addr=\"127.0.0.1:9\" link=\"\" desc=\"\"/>\n    </group>\n  </model>\n</root>\n";

// A private home for one manager, with the poll period of the test.
struct Home : testhome::Home {
    // The default poll of 60000 ms is long enough that no poll comes during a test. Tests that
    // need the other process's save to arrive pass 300 ms.
    AppOptions options(std::chrono::milliseconds poll = std::chrono::milliseconds(60000)) const {
        AppOptions o = testhome::Home::options();
        o.pollInterval = poll;
        return o;
    }
    std::string settingsFile() const { return data() + "talvomon.ini"; }
};

// Unlike OperatorFeedbackTest's Started, this does not show the window. Tests that use the menu
// bar show it themselves.
std::unique_ptr<CMainApp> Started(AppOptions options) {
    auto app = std::make_unique<CMainApp>(std::move(options));
    int code = -1;
    if (!app->Start(code)) return nullptr;
    return app;
}

bool Idle(CMainApp& app) {
    // Walks every SharedRequest kind from 0 to Count - 1, so Count must stay the last enumerator.
    // Idle is true only when no request of any kind runs. Tests add it to their waits so that
    // checks are not made in the middle of a request.
    for (int kind = 0; kind < static_cast<int>(SharedRequest::Count); ++kind)
        if (app.core()->IsSharedRequestRunning(static_cast<SharedRequest>(kind))) return false;
    return true;
}

// Whether any item view of the window shows the text (the status grids of every tab).
bool ModelShows(const QAbstractItemModel* model, const QModelIndex& parent, const QString& text) {
    // Depth-first search for an exact display text, so "101" does not match "1010". It recurses
    // only through column 0, where the children of a tree model hang.
    for (int row = 0; row < model->rowCount(parent); ++row)
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            if (index.data().toString() == text) return true;
            if (column == 0 && ModelShows(model, index, text)) return true;
        }
    return false;
}
bool WindowShows(CMainApp& app, const QString& text) {
    // findChildren returns every item view under the frame whether visible or not. "Shows"
    // therefore means that a view's model holds the text.
    for (QAbstractItemView* view : app.frame()->findChildren<QAbstractItemView*>())
        if (view->model() && ModelShows(view->model(), QModelIndex(), text)) return true;
    return false;
}

// An open message box of the window with the key as its name (closed boxes delete themselves).
QMessageBox* Box(QWidget* owner, const QString& key) {
    // Only a visible box counts, and the first visible one found is returned.
    for (QMessageBox* box : owner->findChildren<QMessageBox*>(key))
        if (box->isVisible()) return box;
    return nullptr;
}

// Answers the next modal question box with the key by clicking the button.
void AnswerNextQuestion(const QString& key, QMessageBox::StandardButton answer, bool* asked) {
    // A modal box blocks in its own event loop, so the answer has to come from a timer that polls
    // every 20 ms. The timer belongs to qApp and deletes itself only after it answers. The flag
    // the pointer names must therefore stay alive until the box has come.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Any other modal widget is skipped, so a different dialog in front only delays the
        // answer.
        if (!box || box->objectName() != key) return;
        *asked = true;
        timer->deleteLater();
        // The flag is set and the timer's deletion scheduled before the click, because the click
        // ends the box's modal loop and control goes back to the code that opened it.
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
    });
    timer->start(20);
}

// Standard error into a file while the object lives (the debug trace).
class StderrCapture {
public:
    explicit StderrCapture(const std::string& path) {
        // Buffered output is flushed before descriptor 2 is swapped, so it goes to the old
        // destination and does not end up in the trace. If the open fails, dup2 gets -1 and fails,
        // and standard error stays where it was.
        fflush(stderr);
        m_saved = dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() {
        // Flushes what went into the file, then puts the saved descriptor back on 2 and closes the
        // copy.
        fflush(stderr);
        dup2(m_saved, 2);
        ::close(m_saved);
    }

private:
    int m_saved = -1;
};

}  // namespace

class SharedDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::CPhpServer> m_server;

    // The test reads and writes the server's storage directly, in the folder named after the code.
    std::string ServerFile(const std::string& name) const { return m_server->StorageDir() + "/" + kCode + "/" + name; }
    void PutOnServer(const std::string& name, const std::string& content) const {
        // Creates the code's folder first, so files can be put before any manager has connected.
        // Binary mode writes the bytes unchanged.
        std::filesystem::create_directories(m_server->StorageDir() + "/" + kCode);
        std::ofstream(ServerFile(name), std::ios::binary) << content;
    }
    // Another manager, in a process of its own, adds a site to the project and saves.
    bool EditInAnotherProcess(const std::string& slashName, const std::string& site) {
        // The other process gets a data folder of its own, so it shares no local files with the
        // manager under test.
        TempFolder other;
        QProcess tool;
        // The tool gets the server host, the code, its data folder, the project's slash path and
        // the site name to add.
        tool.start(QStringLiteral(SHARED_EDIT_TOOL),
                   {QString::fromStdString(m_server->Host()), QString::fromStdString(kCode),
                    QString::fromStdString(other.file("data")), QString::fromStdString(slashName),
                    QString::fromStdString(site)});
        // False on a 30 s timeout, a crash or a non-zero exit. The exit code is also logged as a
        // warning.
        if (!tool.waitForFinished(30000)) return false;
        if (tool.exitCode() != 0) qWarning("shared-edit-tool ended with %d", tool.exitCode());
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    // A started manager connected to the server.
    std::unique_ptr<CMainApp> ConnectedManager(const Home& home, std::chrono::milliseconds poll) {
        AppOptions options = home.options(poll);
        const std::string host = m_server->Host();
        // Host and code go into the settings as if stored earlier, so the manager connects while
        // starting. Null after 20 s without a connection.
        options.adjustSettings = [host](ManagerSettings& s) {
            s.cloudHost = host;
            s.cloudCode = kCode;
        };
        auto app = Started(options);
        if (!app) return nullptr;
        if (!QTest::qWaitFor([&] { return app->core()->IsSharedConnected(); }, 20000)) return nullptr;
        return app;
    }
    // Opens "/name" through the file dialog as the operator does: type the name, click Open.
    bool OpenThroughDialog(CMainApp& app, const QString& name) {
        // The dialog is built directly and shown without modality, so the test can drive it
        // without a modal script.
        CDlgInetFiles dialog(*app.core(), frame::kCmdInetOpen, app.frame());
        dialog.show();
        auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("IDC_INETFILES_LIST_FILES"));
        // A first row shows that the server's list has arrived.
        if (!QTest::qWaitFor([&] { return list->rowCount() > 0; }, 20000)) return false;
        // Clicking the row with the name must fill the name field. When no row has that name the
        // field check below returns false.
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->item(row, 0)->text() == name)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 0)).center());
        if (dialog.findChild<QLineEdit*>(QStringLiteral("IDC_INETFILES_EDIT_FILENAME"))->text() != name) return false;
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("IDC_INETFILES_BUTTON_OK")), Qt::LeftButton);
        // The dialog closes once the project is open.
        if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000)) return false;
        // A server stamp on the open file, with no request running, shows that the download
        // finished and was taken in.
        return QTest::qWaitFor([&] { return !app.core()->Data().openFile.serverStamp.empty() && Idle(app); }, 20000);
    }

private slots:
    void init() {
        // Each test function gets a fresh server that accepts kCode, with the server's log as the
        // failure message.
        m_server = std::make_unique<testing::CPhpServer>(testing::CPhpServer::Options{{kCode}});
        QVERIFY2(m_server->Start(), m_server->Log().c_str());
    }
    void cleanup() {
        m_server.reset();
        // The first test sets "/debug". Clearing the command line keeps it out of later tests.
        SetCommandLine(std::vector<std::string>{});
    }

    void theSettingsDialogConnectsRefusesAWrongCodeAndNeverShowsTheCode() {
        Home home;
        // The trace file lives in the test's home and is read only after the block below has
        // ended.
        const std::string trace = home.dir.file("trace.txt");
        std::unique_ptr<CMainApp> app;
        {
            StderrCapture capture(trace);
            // "/debug" is set before the manager starts. The end of the test expects "index.php"
            // in the trace.
            SetCommandLine(std::vector<std::string>{"/debug"});
            app = Started(home.options());
            QVERIFY(app);
            QTRY_VERIFY_WITH_TIMEOUT(app->opened() && Idle(*app), 10000);

            // The command opens the dialog modally.
            bool seen = false;
            // A zero-time single shot runs inside the modal loop that runCommand enters. It
            // records the dialog's name and closes it so that runCommand returns. When no modal
            // widget is up, seen stays false.
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                seen = modal && modal->objectName() == QStringLiteral("IDD_INETSETTING");
                if (modal) modal->close();
            });
            app->frame()->runCommand(frame::kCmdInetSetting);
            QVERIFY2(seen, "command 155 shows the settings dialog");

            // A second, modeless instance is driven through its widgets.
            CDlgInetSetting dialog(*app->core(), app->frame());
            dialog.show();
            auto* host = dialog.findChild<QLineEdit*>(QStringLiteral("IDC_INETSETTING_EDIT_HOST"));
            auto* code = dialog.findChild<QLineEdit*>(QStringLiteral("IDC_INETSETTING_EDIT_CODE"));
            auto* connectButton = dialog.findChild<QPushButton*>(QStringLiteral("IDC_INETSETTING_BUTTON_CONNECT"));
            auto* disconnectButton = dialog.findChild<QPushButton*>(QStringLiteral("IDC_INETSETTING_BUTTON_DISCONNECT"));
            QVERIFY(host && code && connectButton && disconnectButton);
            QCOMPARE(code->echoMode(), QLineEdit::Password);
            QVERIFY(connectButton->isEnabled() && !disconnectButton->isEnabled());

            QTest::keyClicks(host, QString::fromStdString(m_server->Host()));
            QTest::keyClicks(code, QString::fromStdString(kCode));
            QTest::mouseClick(connectButton, Qt::LeftButton);
            // The disconnect button becoming enabled is the sign of a connection. Host, code and
            // connect must then be locked.
            QTRY_VERIFY_WITH_TIMEOUT(disconnectButton->isEnabled(), 20000);
            QVERIFY(!host->isEnabled() && !code->isEnabled() && !connectButton->isEnabled());
            QVERIFY(app->core()->IsSharedConnected());
            // The file must name the host but must not hold the code in clear.
            const std::string stored = TempFolder::read(home.settingsFile());
            QVERIFY(stored.find("HOST=" + m_server->Host()) != std::string::npos);
            QVERIFY2(stored.find(kCode) == std::string::npos, "the code is sealed in the settings file");

            // Disconnect, then a wrong code: the error box, and the stored code stays.
            QTest::mouseClick(disconnectButton, Qt::LeftButton);
            // Checked with no wait: disconnecting takes effect before the click returns.
            QVERIFY(!app->core()->IsSharedConnected());
            QVERIFY(host->isEnabled() && code->isEnabled() && connectButton->isEnabled());
            QVERIFY(!disconnectButton->isEnabled());
            code->clear();
            QTest::keyClicks(code, QStringLiteral("wrong-code"));
            QTest::mouseClick(connectButton, Qt::LeftButton);
            // The box is a child of the dialog, so it is looked for under the dialog and not the
            // frame.
            QTRY_VERIFY_WITH_TIMEOUT(Box(&dialog, QStringLiteral("IDS_MSG_INET_AUTHFAILED")), 20000);
            QMessageBox* box = Box(&dialog, QStringLiteral("IDS_MSG_INET_AUTHFAILED"));
            QCOMPARE(box->icon(), QMessageBox::Critical);
            QVERIFY(box->text().contains(QStringLiteral("access code")));
            box->close();
            // After a failed connect the settings file is byte for byte the same, and the code in
            // memory is still the right one.
            QCOMPARE(TempFolder::read(home.settingsFile()), stored);
            QCOMPARE(app->core()->Data().settings.cloudCode, kCode);
            QVERIFY(!app->core()->IsSharedConnected());

            // Connected again with the right code: a shared project's status bar shows no code.
            code->clear();
            QTest::keyClicks(code, QString::fromStdString(kCode));
            QTest::mouseClick(connectButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(app->core()->IsSharedConnected() && Idle(*app), 20000);
            PutOnServer("plan.xml", kPlan);
            QVERIFY(OpenThroughDialog(*app, QStringLiteral("plan.xml")));
            QTRY_VERIFY_WITH_TIMEOUT(WindowShows(*app, QStringLiteral("101")), 10000);
            // The path pane text, its tooltip and the status message are each checked for the
            // code.
            for (const QString& shown : {app->frame()->pathPaneText(), app->frame()->pathPaneToolTip(),
                                         app->frame()->statusMessage()}) {
                QVERIFY2(!shown.contains(QString::fromStdString(kCode)), qPrintable(shown));
            }
            QCOMPARE(app->frame()->pathPaneToolTip(), QStringLiteral("Project: plan.xml (shared server)"));
        }
        const std::string traced = TempFolder::read(trace);
        QVERIFY2(traced.find("index.php") != std::string::npos, "the trace shows the requests");
        QVERIFY2(traced.find(kCode) == std::string::npos, "the trace never holds the code");
        QVERIFY2(traced.find("wrong-code") == std::string::npos, "nor a wrong one");
    }

    void atStartUpAWrongCodeOrADeadServerShowsNoMessage() {
        PutOnServer("plan.xml", kPlan);
        for (const std::string& host : {m_server->Host(), std::string("127.0.0.1:1")}) {
            Home home;
            AppOptions options = home.options();
            options.adjustSettings = [host](ManagerSettings& s) {
                s.cloudHost = host;
                s.cloudCode = "not-the-code";
                s.openFile = "/plan.xml";
            };
            auto app = Started(options);
            QVERIFY(app);
            QTRY_VERIFY_WITH_TIMEOUT(app->opened() && Idle(*app), 20000);
            QVERIFY(!app->core()->IsSharedConnected());
            QVERIFY2(!QApplication::activeModalWidget(), "no message box");
            QVERIFY(app->frame()->findChildren<QMessageBox*>().isEmpty());
            // The stored project path is kept after the failed start.
            QCOMPARE(app->core()->Data().settings.openFile, std::string("/plan.xml"));
        }
    }

    void aChangeSavedByAnotherProcessIsShownAfterThePoll() {
        PutOnServer("plan.xml", kPlan);
        Home home;
        // A 300 ms poll lets the other process's save arrive quickly. The wait for it is up to 20
        // s.
        auto app = ConnectedManager(home, std::chrono::milliseconds(300));
        QVERIFY(app);
        QVERIFY(OpenThroughDialog(*app, QStringLiteral("plan.xml")));
        QTRY_VERIFY_WITH_TIMEOUT(WindowShows(*app, QStringLiteral("101")), 10000);
        QVERIFY(!WindowShows(*app, QStringLiteral("102")));
        QVERIFY(EditInAnotherProcess("/plan.xml", "102"));
        QTRY_VERIFY_WITH_TIMEOUT(WindowShows(*app, QStringLiteral("102")), 20000);
        QVERIFY(WindowShows(*app, QStringLiteral("101")));
    }

    // A colleague's save reloads the project while this operator's site dialog is open: the
    // grid stays until the dialog closes, and OK changes the site the operator chose (another
    // site now sits at its place) on the server.
    void aReloadByThePollWhileTheSiteDialogIsOpenKeepsTheEditOnTheChosenSite() {
        PutOnServer("plan.xml", kPlan);
        Home home;
        auto app = ConnectedManager(home, std::chrono::milliseconds(300));
        QVERIFY(app);
        QVERIFY(OpenThroughDialog(*app, QStringLiteral("plan.xml")));
        // Waits for the "Main" tab's grid to exist after the project opens.
        QTRY_VERIFY_WITH_TIMEOUT(testhome::Grid(*app, "Main"), 10000);
        CStatusGridView* view = testhome::Grid(*app, "Main");
        // Selects site 101 (key 0,0,0). F2 below then opens its properties dialog.
        qt::Click(view->viewport(), testhome::RowPoint(view, MakeSiteKey(0, 0, 0)));
        bool reloaded = false;
        qt::CModalScript script;
        script.then(qt::CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) {
            // Site 100 comes before 101: the chosen site's place now holds another one.
            reloaded = EditInAnotherProcess("/plan.xml", "100") &&
                       QTest::qWaitFor([&] { return app->core()->Data().model.GetSiteCount(0, 0) == 2 && Idle(*app); },
                                       20000);
            auto* note = dlg->findChild<QPlainTextEdit*>(QStringLiteral("IDC_PROPERTIES_EDIT_SITEDESC"));
            note->setFocus();
            QTest::keyClicks(note, "cable checked");
            qt::ClickButton(dlg, QStringLiteral("IDOK"));
        });
        QCOMPARE(script.run([&] { qt::PressKey(view, Qt::Key_F2); }), QString());
        QVERIFY2(reloaded, "the colleague's version arrived while the dialog was open");
        // First waits until the server's file holds the description. It then checks that the
        // description sits on 101 and not on 100, which now takes the first place.
        QTRY_VERIFY_WITH_TIMEOUT(TempFolder::read(ServerFile("plan.xml")).find("desc=\"cable checked\"") != std::string::npos,
                                 20000);
        const std::string plan = TempFolder::read(ServerFile("plan.xml"));
        QVERIFY2(plan.find("name=\"101\" addr=\"127.0.0.1:9\" link=\"\" desc=\"cable checked\"") != std::string::npos,
                 plan.c_str());
        QVERIFY2(plan.find("name=\"100\" addr=\"127.0.0.1:9\" link=\"\" desc=\"\"") != std::string::npos, plan.c_str());
        QTRY_VERIFY_WITH_TIMEOUT(WindowShows(*app, QStringLiteral("100")) && WindowShows(*app, QStringLiteral("101")), 10000);
    }

    void twoSavesWithinOnePollIntervalKeepBothEdits() {
        PutOnServer("plan.xml", kPlan);
        Home home;
        // A 60 s poll makes sure this manager does not see the other save before saving its own.
        auto app = ConnectedManager(home, std::chrono::milliseconds(60000));
        QVERIFY(app);
        QVERIFY(OpenThroughDialog(*app, QStringLiteral("plan.xml")));
        QVERIFY(EditInAnotherProcess("/plan.xml", "102"));

        // This manager has not polled yet: its edit is made on the version without 102.
        QVERIFY(app->core()->Data().model.AddSite(0, 0, "104", "127.0.0.1:9", "", "") >= 0);
        QVERIFY(app->core()->Project().SaveProject() == 1);
        QTRY_VERIFY_WITH_TIMEOUT(Box(app->frame(), QStringLiteral("IDS_MSG_INET_CONFLICT")), 20000);
        QMessageBox* box = Box(app->frame(), QStringLiteral("IDS_MSG_INET_CONFLICT"));
        std::string conflict;
        // Finds the file whose name starts with "plan-conflict-": rfind at position 0 is a prefix
        // test. If several match, the last listed wins.
        for (const auto& entry : std::filesystem::directory_iterator(m_server->StorageDir() + "/" + kCode))
            if (entry.path().filename().string().rfind("plan-conflict-", 0) == 0) conflict = entry.path().filename();
        QVERIFY2(!conflict.empty(), "the edit went up under a conflict name");
        QVERIFY2(box->text().contains(QString::fromStdString(conflict)), qPrintable(box->text()));
        QVERIFY(app->frame()->statusMessage().contains(QString::fromStdString(conflict)));
        QVERIFY(TempFolder::read(ServerFile(conflict)).find("name=\"104\"") != std::string::npos);
        const std::string plan = TempFolder::read(ServerFile("plan.xml"));
        QVERIFY(plan.find("name=\"102\"") != std::string::npos);
        QVERIFY2(plan.find("name=\"104\"") == std::string::npos, "the colleague's save was not overwritten");
        // The colleague's version is reloaded and shown.
        QTRY_VERIFY_WITH_TIMEOUT(WindowShows(*app, QStringLiteral("102")) && Idle(*app), 20000);
        // 104 is gone from the view because the colleague's version replaced the local model.
        QVERIFY(!WindowShows(*app, QStringLiteral("104")));
        box->close();
    }

    void deletingTheOpenProjectAsksEmptiesTheViewAndKeepsThePath() {
        PutOnServer("plan.xml", kPlan);
        PutOnServer("other.xml", kPlan);
        Home home;
        auto app = ConnectedManager(home, std::chrono::milliseconds(60000));
        QVERIFY(app);
        QVERIFY(OpenThroughDialog(*app, QStringLiteral("plan.xml")));
        QTRY_VERIFY_WITH_TIMEOUT(WindowShows(*app, QStringLiteral("101")), 10000);

        // In delete mode the OK button reads "Delete".
        CDlgInetFiles dialog(*app->core(), frame::kCmdInetDelete, app->frame());
        dialog.show();
        auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("IDC_INETFILES_LIST_FILES"));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("IDC_INETFILES_EDIT_FILENAME"));
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("IDC_INETFILES_BUTTON_OK"));
        QCOMPARE(button->text(), QStringLiteral("Delete"));
        // Two rows sorted by name, other.xml before plan.xml. Column 2 is the size in bytes.
        QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(), 2, 20000);
        QCOMPARE(list->item(0, 0)->text(), QStringLiteral("other.xml"));
        QCOMPARE(list->item(1, 0)->text(), QStringLiteral("plan.xml"));
        QCOMPARE(list->item(1, 2)->text(), QString::number(sizeof kPlan - 1));

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1, 0)).center());
        QCOMPARE(name->text(), QStringLiteral("plan.xml"));
        bool asked = false;
        // The answer is set up before the click, because the question's modal loop would block the
        // test from clicking anything afterwards.
        AnswerNextQuestion(QStringLiteral("IDS_MSG_INET_DELETE0"), QMessageBox::Yes, &asked);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(asked, "deleting the open project asks first", 10000);
        // The dialog stays open with one row and an empty name. The server file is gone, the view
        // is emptied, and the open path and pane are kept while the poll timer stops.
        QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(), 1, 20000);
        QVERIFY(dialog.isVisible());
        QCOMPARE(name->text(), QString());
        QVERIFY(!std::filesystem::exists(ServerFile("plan.xml")));
        QVERIFY2(!WindowShows(*app, QStringLiteral("101")), "the view is empty");
        QCOMPARE(app->core()->Data().openFile.openPath, std::string("/plan.xml"));
        QCOMPARE(app->frame()->pathPaneToolTip(), QStringLiteral("Project: plan.xml (shared server)"));
        QVERIFY(!app->core()->IsPollTimerRunning());
    }

    void whenTheDownloadFailsTheOperatorIsToldAndEditsAreKeptInAShownFile() {
        PutOnServer("plan.xml", "not a project at all");
        Home home;
        auto app = ConnectedManager(home, std::chrono::milliseconds(60000));
        QVERIFY(app);
        // 1 is the value these tests take as success from OpenProject and SaveProject. The failing
        // download is told afterwards, from the event loop.
        QVERIFY(app->core()->Project().OpenProject("/plan.xml") == 1);
        // The download error box is the frame's modal one; answer it when it comes.
        bool told = false;
        AnswerNextQuestion(QStringLiteral("IDS_MSG_INET_DOWNFAILED"), QMessageBox::Ok, &told);
        QTRY_VERIFY_WITH_TIMEOUT(told, 20000);
        // An edit made after the failed download is saved. It must go to a kept file that the box
        // and the status bar name, and the server's file must stay as it was.
        QVERIFY(app->core()->Data().model.AddModel("Typed anyway") >= 0);
        QVERIFY(app->core()->Project().SaveProject() == 1);
        // Looked up with no wait: the box must already be up when SaveProject returns.
        QMessageBox* box = Box(app->frame(), QStringLiteral("IDS_MSG_INET_EDITKEPT"));
        QVERIFY(box);
        const std::string kept = app->core()->SharedStore().KeptEditPath();
        QVERIFY(!kept.empty());
        QVERIFY(box->text().contains(QString::fromStdString(kept)));
        QCOMPARE(app->frame()->statusMessage(), QString::fromStdString(kept));
        QVERIFY(TempFolder::read(kept).find("Typed anyway") != std::string::npos);
        QCOMPARE(TempFolder::read(ServerFile("plan.xml")), std::string("not a project at all"));
        box->close();
    }

    void anOpenOrSaveAsThatFailsIsToldOverTheOpenDialogAndTheOpenProjectStays() {
        PutOnServer("colleague.xml", kPlan);
        PutOnServer("notes.xml", "these are no project");
        Home home;
        auto app = ConnectedManager(home, std::chrono::milliseconds(60000));
        QVERIFY(app);
        // A local project is open first, so the test can show that the failed open and the refused
        // save as leave it in place.
        const std::string local = home.dir.file("hall.xml");
        std::ofstream(local) << kPlan;
        QVERIFY(app->core()->Project().OpenProject(local) == 1);
        QTRY_VERIFY_WITH_TIMEOUT(WindowShows(*app, QStringLiteral("101")) && Idle(*app), 10000);
        app->frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->frame()));
        QMenu* file = app->frame()->topMenus().value(0);

        // Open: a file that is no project. The box shows over the dialog, which stays open.
        bool overTheDialog = false;
        qt::CModalScript open;
        // The script types a name that is not a project and presses OK. It then answers the
        // failure box, whose parent must be the still-visible dialog, and finally cancels the
        // dialog when it comes back.
        open.then(qt::CModalScript::Named("IDD_INETFILES"),
                  [&](QWidget* dialog) {
                      qt::TypeInto(dialog, "IDC_INETFILES_EDIT_FILENAME", QStringLiteral("notes.xml"));
                      qt::ClickButton(dialog, "IDC_INETFILES_BUTTON_OK");
                  })
            .then(qt::CModalScript::Named("IDS_MSG_INET_DOWNFAILED"),
                  [&](QWidget* box) {
                      QWidget* dialog = box->parentWidget();
                      overTheDialog = dialog && dialog->objectName() == "IDD_INETFILES" && dialog->isVisible();
                      qt::AnswerBox()(box);
                  })
            .then(qt::CModalScript::Named("IDD_INETFILES"),
                  [&](QWidget* dialog) { qt::ClickButton(dialog, "IDC_INETFILES_BUTTON_CANCEL"); });
        QCOMPARE(open.run([&] {
            QVERIFY(qt::ChooseFromMenuBar(app->frame()->menuBar(), file->objectName(),
                                          app->frame()->commandAction(frame::kCmdInetOpen)->objectName()));
        }),
                 QString());
        QVERIFY2(overTheDialog, "the failure is told while the dialog is still open");
        QCOMPARE(app->core()->Data().openFile.openPath, local);
        QVERIFY2(WindowShows(*app, QStringLiteral("101")), "the open project's sites are still shown");

        // Save as onto a colleague's file asks first; No keeps the dialog and the file.
        QString question;
        qt::CModalScript saveAs;
        saveAs
            .then(qt::CModalScript::Named("IDD_INETFILES"),
                  [&](QWidget* dialog) {
                      // Typed without ".xml". The question must still name colleague.xml.
                      qt::TypeInto(dialog, "IDC_INETFILES_EDIT_FILENAME", QStringLiteral("colleague"));
                      qt::ClickButton(dialog, "IDC_INETFILES_BUTTON_OK");
                  })
            .then(qt::CModalScript::Named("IDS_MSG_INET_REPLACE"),
                  [&](QWidget* box) {
                      question = static_cast<QMessageBox*>(box)->text();
                      qt::AnswerBox(QMessageBox::No)(box);
                  })
            .then(qt::CModalScript::Named("IDD_INETFILES"),
                  [&](QWidget* dialog) { qt::ClickButton(dialog, "IDC_INETFILES_BUTTON_CANCEL"); });
        QCOMPARE(saveAs.run([&] {
            QVERIFY(qt::ChooseFromMenuBar(app->frame()->menuBar(), file->objectName(),
                                          app->frame()->commandAction(frame::kCmdInetSaveAs)->objectName()));
        }),
                 QString());
        QVERIFY2(question.contains(QStringLiteral("colleague.xml")), qPrintable(question));
        // Answering No leaves the colleague's file byte for byte as it was and keeps the local
        // project open.
        QCOMPARE(TempFolder::read(ServerFile("colleague.xml")), std::string(kPlan));
        QCOMPARE(app->core()->Data().openFile.openPath, local);
    }

    // Over HTTPS to a server whose certificate the computer cannot verify (Apache with mod_php
    // and a certificate authority made for the run): the box names the reason, not a wrong
    // code, and nothing is stored.
    void aServerWhoseCertificateDoesNotVerifyIsNamedInTheBoxAndNothingIsStored() {
        // Missing returns a reason when the HTTPS server cannot run on this machine. The test is
        // then skipped instead of failed.
        const std::string missing = testing::CApacheServer::Missing();
        if (!missing.empty()) QSKIP(missing.c_str());
        testing::CApacheServer server(testing::CApacheServer::Options{{kCode}, 8 << 20, ""});
        std::string error;
        QVERIFY2(server.Start(&error), error.c_str());
        Home home;
        auto app = Started(home.options());
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened() && Idle(*app), 10000);
        // A snapshot of the settings file before connecting. It must be unchanged after the
        // refusal.
        const std::string stored = TempFolder::read(home.settingsFile());

        CDlgInetSetting dialog(*app->core(), app->frame());
        dialog.show();
        auto* host = dialog.findChild<QLineEdit*>(QStringLiteral("IDC_INETSETTING_EDIT_HOST"));
        auto* code = dialog.findChild<QLineEdit*>(QStringLiteral("IDC_INETSETTING_EDIT_CODE"));
        auto* connectButton = dialog.findChild<QPushButton*>(QStringLiteral("IDC_INETSETTING_BUTTON_CONNECT"));
        QVERIFY(host && code && connectButton);
        QTest::keyClicks(host, QString::fromStdString(server.Host()));
        QTest::keyClicks(code, QString::fromStdString(kCode));
        QTest::mouseClick(connectButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Box(&dialog, QStringLiteral("IDS_MSG_INET_UNREACHABLE")), 20000);
        QMessageBox* box = Box(&dialog, QStringLiteral("IDS_MSG_INET_UNREACHABLE"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QVERIFY2(box->text().contains(QStringLiteral("SSL certificate problem: unable to get local issuer certificate")),
                 qPrintable(box->text()));
        QVERIFY(!box->text().contains(QString::fromStdString(kCode)));
        // The certificate failure must not be reported as a wrong code.
        QVERIFY(!Box(&dialog, QStringLiteral("IDS_MSG_INET_AUTHFAILED")));
        box->close();
        QVERIFY(!app->core()->IsSharedConnected());
        QVERIFY(connectButton->isEnabled());
        QCOMPARE(TempFolder::read(home.settingsFile()), stored);
    }
};

QTEST_MAIN(SharedDialogsTest)
#include "SharedDialogsTest.moc"
