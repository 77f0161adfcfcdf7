// What the manager's window tells the operator, driven through its widgets by mouse and keys:
// a command chosen from the grid's right-click menu says in the status bar what went where
// and the rows follow at once (against keldra-sim); the site dialog refuses addresses that
// cannot reach a controller; the options dialog takes digits and times as typed; Qt's own
// texts and the About box speak the window's language.
#include <arpa/inet.h>
#include <netdb.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "common/HostResolver.h"
#include "common/StartupUtils.h"
#include "common/qt/UiDriver.h"
#include "manager/frame/FrameCommands.h"
#include "manager/grid/GridCells.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/MainApp.h"
#include "manager/ui/grid/StatusGridView.h"
#include "manager/ui/grid/TabHost.h"
#include "manager/ui/tests/ManagerTestHome.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo;
using namespace talvo::ui;
using namespace talvo::qt;
using talvo::ui::testhome::CellText;
using talvo::ui::testhome::RowPoint;

namespace {

// Like the shared StartManager, but it also sizes and shows the window and returns null unless the
// window system reports it exposed. The mouse tests need this because they click at points
// computed from a laid-out viewport.
std::unique_ptr<CMainApp> Started(AppOptions options) {
    auto app = std::make_unique<CMainApp>(std::move(options));
    int code = -1;
    if (!app->Start(code)) return nullptr;
    app->frame()->resize(1200, 800);
    app->frame()->show();
    if (!QTest::qWaitForWindowExposed(app->frame())) return nullptr;
    return app;
}

// One tab "Hall A" with group "1F" holding the sites name=address given.
std::string WriteHall(const std::string& path, const std::vector<std::pair<std::string, std::string>>& sites) {
    // Names and addresses go into the XML attributes exactly as given, so callers pass only plain
    // text without quotes, ampersands or angle brackets.
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"Hall A\">\n"
           "    <group name=\"1F\">\n";
    for (const auto& [name, address] : sites)
        out << "      <site name=\"" << name << "\" addr=\"" << address << "\" link=\"\" desc=\"\"/>\n";
    out << "    </group>\n  </model>\n</root>\n";
    return path;
}

// True when any character lies in the Hangul syllables block, U+AC00 to U+D7A3. This tells that a
// button text is Korean without comparing it to one fixed translation. An English "Yes" has no
// such character and returns false.
bool HasHangul(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) return true;
    return false;
}

// The grid of the first tab, shown and laid out.
CStatusGridView* FirstGrid(CMainApp& app) {
    CTabHost* host = app.tabHost();
    // Null when there is no tab host or no tab. Callers QVERIFY the result, except the Korean
    // test, which uses it directly.
    if (!host || host->ViewCount() == 0) return nullptr;
    CStatusGridView* view = host->View(0);
    // The tab is made current and all its rows shown before RowPoint is used, so that RowPoint's
    // scrollTo and visualRect work on the grid that is on screen.
    host->setCurrentWidget(view);
    view->ShowAllRows();
    return view;
}

// The test's own names for hosts, so that no lookup leaves the machine; remembers the thread
// each name was last looked up on.
class CampusNames {
public:
    explicit CampusNames(std::vector<std::string> known) {
        // The lambda captures the shared state by value rather than capturing this. m_state is
        // already set by its member initializer when the constructor body runs, so the copy is
        // valid. Known names resolve to the loopback address, in network byte order through htonl;
        // any other name fails with EAI_NONAME.
        SetHostResolver([state = m_state, known](const std::string& host, in_addr& address) {
            {
                std::lock_guard<std::mutex> lock(state->lock);
                // The thread is recorded before the name is matched, so a failing lookup is
                // recorded too. The site-dialog test depends on this for room999.campus.test,
                // which never resolves.
                state->lookedUpOn[host] = std::this_thread::get_id();
            }
            for (const auto& name : known)
                if (host == name) {
                    address.s_addr = htonl(INADDR_LOOPBACK);
                    return 0;
                }
            return EAI_NONAME;
        });
    }
    // Removes the hook set in the constructor when the object goes out of scope, so names made up
    // for one test stop at its end.
    ~CampusNames() { SetHostResolver(nullptr); }
    // Returns a default-constructed id when the host was never looked up; that id compares unequal
    // to every running thread's id.
    std::thread::id LookedUpOn(const std::string& host) const {
        std::lock_guard<std::mutex> lock(m_state->lock);
        auto at = m_state->lookedUpOn.find(host);
        return at == m_state->lookedUpOn.end() ? std::thread::id() : at->second;
    }

private:
    struct State {
        std::mutex lock;
        std::map<std::string, std::thread::id> lookedUpOn;
    };
    // One mutex and map are shared by the object and the resolver lambda. The lock is needed
    // because lookups can run on a thread other than the test's, which the site-dialog test
    // asserts.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace

class OperatorFeedbackTest : public QObject {
    Q_OBJECT
private slots:
    void aGroupCommandFromTheRightClickMenuSaysWhatWentWhereAndTheRowsFollowAtOnce() {
        // Two rooms on the simulator, which send their status only when asked; a third whose
        // controller is not there.
        sim::KeldraSimOptions options;
        options.count = 2;
        sim::CKeldraSimulator sim(options);
        std::string error;
        QVERIFY2(sim.Start(&error), error.c_str());
        sim::SimAction quiet;
        quiet.kind = sim::ActionKind::Push;
        quiet.value = 0;
        sim::SimAction on;
        on.kind = sim::ActionKind::Power;
        on.value = keldra::kPwrSystem;
        sim.Apply(0, -1, quiet);
        sim.Apply(0, -1, on);

        testhome::Home home;
        AppOptions o = home.options();
        o.projectPath = WriteHall(home.dir.file("hall.xml"),
                                  {{"101", "127.0.0.1:" + std::to_string(sim.GetPort(0))},
                                   {"102", "127.0.0.1:" + std::to_string(sim.GetPort(1))},
                                   {"103", "127.0.0.1:9"}});
        auto app = Started(o);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        CStatusGridView* view = FirstGrid(*app);
        QVERIFY(view);
        // These keys are the first two sites of tab 0, group 0. MakeSiteKey(0, 0, -1) below is the
        // group row's key: RowIndex looks up a negative site part with a group as that group's row
        // under the tab row.
        const uint32_t room101 = MakeSiteKey(0, 0, 0), room102 = MakeSiteKey(0, 0, 1);
        // Both rows must first read On, so the later change to Off can only come from the command.
        QTRY_VERIFY_WITH_TIMEOUT(CellText(view, room101, grid::kColSystem) == "On" &&
                                     CellText(view, room102, grid::kColSystem) == "On",
                                 20000);

        // The group row is chosen with the mouse, then System Power Off from its menu.
        const QPoint group = RowPoint(view, MakeSiteKey(0, 0, -1));
        QVERIFY(!group.isNull());
        // A left click first selects the group, so the right-click menu offers group commands. The
        // selection kind is checked before the menu is used.
        Click(view->viewport(), group);
        QCOMPARE(view->Selection().kind, grid::GridSelection::Group);
        CModalScript script;
        script.then(CModalScript::Is<QMenu>(), ClickEntry("IDM_VIEWLISTKELDRA_SYSTEMOFF"));
        // run's result is compared with an empty string, so any text it returns fails the test and
        // is printed.
        QCOMPARE(script.run([&] { RightClick(view->viewport(), group); }), QString());

        // Read at once, with no wait. The count includes 103, which is then listed as not
        // connected.
        QCOMPARE(app->frame()->statusMessage(),
                 QStringLiteral("System Power Off: sent to 3 rooms. Not connected (1): 103"));
        // The wait is two seconds shorter than the status interval. For example, with a 10 s
        // interval it is 8 s. The Off state must therefore come from the command's own effect and
        // not from the next periodic status.
        QTRY_VERIFY_WITH_TIMEOUT(CellText(view, room101, grid::kColSystem) == "Off" &&
                                     CellText(view, room102, grid::kColSystem) == "Off",
                                 (CSockKELDRA::kStatusIntervalSeconds - 2) * 1000);
        // Each simulated controller must have received exactly one DMA write, to the system power
        // address, with value 0, so the group command reaches each room once.
        for (int controller = 0; controller < 2; ++controller) {
            int writes = 0;
            for (const sim::ReceivedMessage& m : sim.GetReceived(controller)) {
                if (m.code != keldra::DEF_KELDRA_TCPMSG_DMA) continue;
                ++writes;
                QCOMPARE(m.address, keldra::kAddrSystemPower);
                QCOMPARE(int(m.data), 0);
            }
            QCOMPARE(writes, 1);
        }
    }

    void theSiteDialogRefusesAnAddressWithoutAPortOrAHostThatIsNotFound() {
        // Installed before the manager starts and kept for the whole test. Only
        // room101.campus.test resolves.
        CampusNames names({"room101.campus.test"});
        testhome::Home home;
        AppOptions o = home.options();
        // One site "100" already exists, so the site added through the dialog becomes index 1 of
        // group 0, which the end of the test reads back.
        o.projectPath = WriteHall(home.dir.file("hall.xml"), {{"100", "127.0.0.1:9"}});
        auto app = Started(o);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        CStatusGridView* view = FirstGrid(*app);
        QVERIFY(view);
        const QPoint group = RowPoint(view, MakeSiteKey(0, 0, -1));
        QVERIFY(!group.isNull());
        Click(view->viewport(), group);

        QStringList told;
        bool lookingUpShown = false;
        // Builds one script step: type the address, press OK, and note whether the looking-up
        // label was visible just after OK. The flag only moves from false to true.
        auto tellAndTypeAgain = [&](const char* address) {
            // The address is captured by value because the outer lambda returns before the step
            // runs. told and lookingUpShown are captured by reference because they live in the
            // test body.
            return [&, address](QWidget* dlg) {
                TypeInto(dlg, "IDC_PROPERTIES_EDIT_SITEADDR", QString::fromLatin1(address));
                ClickButton(dlg, "IDOK");
                lookingUpShown = lookingUpShown || Control<QLabel>(dlg, "IDC_PROPERTIES_STATIC_LOOKUP")->isVisible();
            };
        };
        auto note = [&](QWidget* box) {
            told << box->objectName() + ": " + static_cast<QMessageBox*>(box)->text();
            AnswerBox()(box);
        };
        CModalScript script;
        // The addresses are tried in order. First comes port 70000, out of range, then a port that
        // is not a number, then a name the resolver cannot find, then the known name. After each
        // refusal the properties dialog comes back as the next modal step.
        script.then(CModalScript::Is<QMenu>(), ClickEntry("IDM_VIEWLISTKELDRA_NEWSITE"))
            .then(CModalScript::Named("IDD_PROPERTIES"),
                  [&](QWidget* dlg) {
                      TypeInto(dlg, "IDC_PROPERTIES_EDIT_SITENAME", "101");
                      tellAndTypeAgain("10.0.0.5:70000")(dlg);
                  })
            .then(CModalScript::Named("IDS_MSG_INVALID_SITEADDR"), note)
            .then(CModalScript::Named("IDD_PROPERTIES"), tellAndTypeAgain("room101.campus.test:abc"))
            .then(CModalScript::Named("IDS_MSG_INVALID_SITEADDR"), note)
            .then(CModalScript::Named("IDD_PROPERTIES"), tellAndTypeAgain("room999.campus.test:5000"))
            .then(CModalScript::Named("IDS_MSG_INVALID_SITEADDR_HOST"), note)
            .then(CModalScript::Named("IDD_PROPERTIES"), tellAndTypeAgain("room101.campus.test:5000"));
        QCOMPARE(script.run([&] { RightClick(view->viewport(), group); }), QString());
        QCOMPARE(told, (QStringList{
                           "IDS_MSG_INVALID_SITEADDR: Please enter the address as a host, or as host:port with a "
                           "port from 1 to 65535.",
                           "IDS_MSG_INVALID_SITEADDR: Please enter the address as a host, or as host:port with a "
                           "port from 1 to 65535.",
                           "IDS_MSG_INVALID_SITEADDR_HOST: room999.campus.test is neither an IPv4 address nor a "
                           "name this computer can find. Please check the address."}));
        QVERIFY2(lookingUpShown, "the dialog says while it looks a name up");
        const std::thread::id dialogLookup = names.LookedUpOn("room999.campus.test");
        // The lookup must have happened, and on a thread other than the test's, which runs the
        // window.
        QVERIFY2(dialogLookup != std::thread::id() && dialogLookup != std::this_thread::get_id(),
                 "the dialog looks names up off the window's thread");
        SITEINFO site;
        // The site added through the dialog sits at index 1, after the existing "100".
        QVERIFY(app->core()->Data().model.GetSite(0, 0, 1, site));
        QCOMPARE(QString::fromStdString(site.name), QStringLiteral("101"));
        QCOMPARE(QString::fromStdString(site.addr), QStringLiteral("room101.campus.test:5000"));
    }

    void theRetryPeriodAndTheTimesTakeWhatIsTyped() {
        testhome::Home home;
        auto app = Started(home.options());
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        app->frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->frame()));
        // Starts true. The dialog step then sets it from qWaitForWindowActive, and each ClickInto
        // result is ANDed in.
        bool focused = true;
        auto clickInto = [&](QAbstractSpinBox* box) {
            // ClickInto is called before the &&, so every field is still clicked even when focused
            // is already false.
            focused = testhome::ClickInto(box) && focused;
            return box;
        };
        QString shown;
        CModalScript script;
        script.then(CModalScript::Named("IDD_OPTIONS"), [&](QWidget* dlg) {
            focused = QTest::qWaitForWindowActive(dlg);
            ClickButton(dlg, "IDC_OPTIONS_CHECK_SHUTDOWNUSED");
            QWidget* term = clickInto(Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SHUTDOWNTERM"));
            // Ctrl+A selects the spin box's current value so that the typed "120" replaces it
            // instead of being appended.
            QTest::keyClick(term, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(term, "120");
            QTest::keyClicks(clickInto(Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_SHUTDOWNSTART")), "22:00:00");
            QTest::keyClicks(clickInto(Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_SHUTDOWNEND")), "23:30:00");
            // The texts are read before OK. The check compares what the fields showed with what
            // was stored.
            shown = Control<QSpinBox>(dlg, "IDC_OPTIONS_SPIN_SHUTDOWNTERM")->text() + "|" +
                    Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_SHUTDOWNSTART")->text() + "|" +
                    Control<QTimeEdit>(dlg, "IDC_OPTIONS_TIME_SHUTDOWNEND")->text();
            ClickButton(dlg, "IDOK");
        });
        QCOMPARE(script.run([&] {
            // Opens the options through the menu bar by object names: the first top menu, then the
            // action bound to the options command.
            QVERIFY(ChooseFromMenuBar(app->frame()->menuBar(), app->frame()->topMenus().value(0)->objectName(),
                                      app->frame()->commandAction(frame::kCmdAppOptions)->objectName()));
        }),
                 QString());
        QVERIFY2(focused, "each field took the focus when clicked");
        QCOMPARE(shown, QStringLiteral("120|22:00:00|23:30:00"));
        // Both the settings in memory and talvomon.ini must hold the typed values. Start and end
        // are joined as "start ~ end".
        const ManagerSettings& s = app->core()->Data().settings;
        QCOMPARE(s.shutdownTerm, 120);
        QCOMPARE(QString::fromStdString(s.shutdownTime), QStringLiteral("22:00:00 ~ 23:30:00"));
        const std::string ini = TempFolder::read(home.data() + "talvomon.ini");
        QVERIFY2(ini.find("TERM=120") != std::string::npos && ini.find("TIME=22:00:00 ~ 23:30:00") != std::string::npos,
                 ini.c_str());
    }

    void aKoreanWindowAsksWithKoreanButtons() {
        testhome::Home home;
        AppOptions o = home.options("Korean");
        o.projectPath = WriteHall(home.dir.file("hall.xml"), {{"101", "127.0.0.1:9"}});
        auto app = Started(o);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        CStatusGridView* view = FirstGrid(*app);
        // Key 0,0,0 is the hall's only site, "101".
        const QPoint site = RowPoint(view, MakeSiteKey(0, 0, 0));
        Click(view->viewport(), site);
        QStringList buttons;
        CModalScript script;
        script.then(CModalScript::Is<QMenu>(), ClickEntry("IDM_VIEWLISTKELDRA_REMOVE"))
            .then(CModalScript::Is<QMessageBox>(), [&](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                for (QAbstractButton* button : box->buttons()) buttons << button->text();
                // Answering No must leave the site in place, which the site count checks below.
                AnswerBox(QMessageBox::No)(w);
            });
        QCOMPARE(script.run([&] { RightClick(view->viewport(), site); }), QString());
        QCOMPARE(buttons.size(), 2);
        for (const QString& text : buttons) QVERIFY2(HasHangul(text), qPrintable(buttons.join('|')));
        QCOMPARE(app->core()->Data().model.GetSiteCount(0, 0), 1);
    }

    void theAboutBoxAndMenusFollowTheLanguageAndALanguageWithoutAFileShowsEnglish() {
        // Each row gives a language, the expected About title and the expected File menu title. An
        // empty File title means the menu title is not checked. "Klingon" stands for a language
        // without a translation file and expects English.
        const struct {
            const char* language;
            QString title;
            QString fileMenu;
        } rows[] = {
            {"English", QStringLiteral("About Talvomon"), QStringLiteral("&File")},
            {"Korean", QStringLiteral("Talvomon 정보"), QString()},
            {"Klingon", QStringLiteral("About Talvomon"), QStringLiteral("&File")},
        };
        for (const auto& row : rows) {
            testhome::Home home;
            auto app = Started(home.options(row.language));
            QVERIFY(app);
            QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
            app->frame()->show();
            QVERIFY(QTest::qWaitForWindowExposed(app->frame()));
            // The third top menu holds About. QList::value returns null when there are fewer
            // menus.
            QMenu* help = app->frame()->topMenus().value(2);
            if (!row.fileMenu.isEmpty()) QCOMPARE(app->frame()->topMenus().value(0)->title(), row.fileMenu);
            // No action text in any top menu may start with "ID", which would be a resource key
            // shown instead of a translation.
            for (QMenu* menu : app->frame()->topMenus())
                for (QAction* action : menu->actions())
                    QVERIFY2(!action->text().startsWith("ID"), qPrintable(row.language + (": " + action->text())));
            QString title, line1;
            CModalScript script;
            script.then(CModalScript::Named("IDD_ABOUTBOX"), [&](QWidget* about) {
                title = about->windowTitle();
                line1 = Control<QLabel>(about, "IDC_ABOUT_LINE1")->text();
                ClickButton(about, "IDOK");
            });
            QCOMPARE(script.run([&] {
                QVERIFY(ChooseFromMenuBar(app->frame()->menuBar(), help->objectName(),
                                          app->frame()->commandAction(frame::kCmdAppAbout)->objectName()));
            }),
                     QString());
            QCOMPARE(title, row.title);
            // The About box's first line must carry the version text for every language.
            QVERIFY2(line1.contains(QString::fromStdString(GetVersionText())), qPrintable(line1));
        }
    }
};

QTEST_MAIN(OperatorFeedbackTest)
#include "OperatorFeedbackTest.moc"
