// A technician's first hour with Talvomon, as one journey through the real window with the
// mouse and the keyboard only: an empty start, a new project, its first tab, groups and rooms
// on keldra-sim (a refused address and a taken name told on the way), the rooms' states, a
// room's events on a click, a group's System Power Off that reaches exactly the group's
// controllers (read back from the simulator's own log), a room that falls silent and is found
// through the error pane, options and the shared server kept over a restart, a colleague's
// save reloading the project while the grid's menu is open, and the exit; the day's workbook,
// read by an independent reader, holds the events the window showed.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/qt/UiDriver.h"
#include "common/tests/TempFolder.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/link/SockKELDRA.h"
#include "manager/log/XlsLogReader.h"
#include "manager/log/tests/IndependentReaders.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/grid/ErrorPane.h"
#include "manager/ui/grid/LogPane.h"
#include "manager/ui/tests/ManagerTestHome.h"
#include "server/testing/PhpServer.h"
#include "sim/keldra/KeldraSimProcess.h"

using namespace talvo;
using namespace talvo::ui;
using namespace talvo::qt;
using namespace std::chrono_literals;
using testhome::CellText;
using testhome::Grid;
using testhome::RowPoint;

namespace {

const std::string kCode = "first-hour-code";
const QString kFileMenu = QStringLiteral("IDR_MAINFRM_MENU1");
const QString kGridMenu = QStringLiteral("IDR_VIEWLISTKELDRA_MENU");

// One line of keldra-sim's received log: "<sequence> <index> <port> <code> <answered>" and, for
// a memory write, "<address> <data>".
struct Received {
    int index = -1;
    int code = -1;
    uint32_t address = 0;
    int data = -1;
};

std::vector<Received> ReadReceivedLog(const std::string& path) {
    std::vector<Received> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        unsigned long long sequence = 0;
        unsigned port = 0, answered = 0;
        std::string code, address, data;
        Received r;
        if (!(words >> sequence >> r.index >> port >> code >> answered)) continue;
        r.code = std::stoi(code, nullptr, 16);
        if (words >> address >> data) {
            r.address = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
            r.data = std::stoi(data, nullptr, 16);
        }
        lines.push_back(r);
    }
    return lines;
}

// The memory writes a controller of the simulator received, as "address=data" in hex.
QStringList WritesTo(const std::string& log, int index) {
    QStringList writes;
    for (const Received& r : ReadReceivedLog(log))
        if (r.index == index && r.code == keldra::DEF_KELDRA_TCPMSG_DMA)
            writes << QString::asprintf("0x%08X=0x%02X", r.address, r.data);
    return writes;
}

// The rows of the log pane's event list: "time|text".
QStringList ShownEvents(CLogPane* pane) {
    QStringList rows;
    for (int i = 0; i < pane->EventList()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = pane->EventList()->topLevelItem(i);
        rows << item->text(0) + "|" + item->text(1);
    }
    return rows;
}

// Fills the site dialog and clicks OK.
void TypeSite(QWidget* dialog, const QString& name, const QString& address) {
    TypeInto(dialog, "IDC_PROPERTIES_EDIT_SITENAME", name);
    TypeInto(dialog, "IDC_PROPERTIES_EDIT_SITEADDR", address);
    ClickButton(dialog, "IDOK");
}

// A point in the middle of a row of the error pane.
QPoint ErrorRowPoint(CErrorPane* pane, uint32_t key) {
    QTreeWidgetItem* item = pane->Item(key);
    if (!item) return QPoint();
    pane->Tree()->scrollToItem(item);
    return pane->Tree()->visualItemRect(item).center();
}

}  // namespace

class FirstHourTest : public QObject {
    Q_OBJECT

private slots:
    void theFirstHourThroughTheWindow() {
        // The peers: the shared server, and two simulator programs (rooms 101 and 102 on the
        // first, 201 on the second), every controller with its system on.
        testing::CPhpServer server(testing::CPhpServer::Options{{kCode}});
        QVERIFY2(server.Start(), server.Log().c_str());
        testhome::Home home;
        const std::string logA = home.dir.file("keldra-a.log"), logB = home.dir.file("keldra-b.log");
        sim::CKeldraSimProcess simA, simB;
        std::string error;
        QVERIFY2(simA.Start(sim::CKeldraSimProcess::DefaultProgram(),
                            {"--count", "2", "--base-port", "0", "--quiet", "--log", logA, "--at", "0 * power 1"},
                            20000ms, &error),
                 error.c_str());
        QVERIFY2(simB.Start(sim::CKeldraSimProcess::DefaultProgram(),
                            {"--count", "1", "--base-port", "0", "--quiet", "--log", logB, "--at", "0 * power 1"},
                            20000ms, &error),
                 error.c_str());
        auto room = [](const sim::CKeldraSimProcess& sim, int index) {
            return QStringLiteral("127.0.0.1:%1").arg(sim.GetPorts().at(index));
        };
        AppOptions options = home.options();
        options.pollInterval = 500ms;  // the shared server is asked for news twice a second

        // An empty start says what to do.
        auto app = testhome::StartManager(options);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        QVERIFY(QTest::qWaitForWindowActive(app->frame()));
        CTabHost* host = app->tabHost();
        QVERIFY(host->Hint() && host->Hint()->isVisible());
        QCOMPARE(host->Hint()->text(), QStringLiteral("No project is open.\nCreate one or open one from the File menu."));

        // File > New by the mouse; the name is typed into the file dialog.
        bool chosen = false;
        CModalScript newProject;
        newProject.then(CModalScript::Is<QFileDialog>(), ChooseFileName("campus"));
        QCOMPARE(newProject.run([&] { chosen = ChooseFromMenuBar(app->frame()->menuBar(), kFileMenu, "ID_FILE_FILENEW"); }),
                 QString());
        QVERIFY(chosen);
        QTRY_VERIFY_WITH_TIMEOUT(app->frame()->pathPaneText().contains("campus.xml"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(host->Hint() && host->Hint()->text().startsWith("This project has no tabs yet."), 5000);

        // The first tab from a right-click on the empty area.
        CModalScript firstTab;
        firstTab.then(CModalScript::Named("IDR_VIEWLIST_MENU"), ClickEntry("IDM_VIEWLIST_NEWMODEL"))
            .then(CModalScript::Named("IDD_PROPERTIES"), [](QWidget* dlg) {
                TypeInto(dlg, "IDC_PROPERTIES_EDIT_MODELNAME", "North");
                ClickButton(dlg, "IDOK");
            });
        QCOMPARE(firstTab.run([&] { RightClick(host, host->rect().center()); }), QString());
        QCOMPARE(host->count(), 1);
        QCOMPARE(host->tabText(0), QStringLiteral("North"));
        CStatusGridView* view = Grid(*app, "North");
        QVERIFY(view);

        // Two groups from the menu below the rows.
        for (const char* name : {"1F", "2F"}) {
            CModalScript group;
            group.then(CModalScript::Named(kGridMenu), ChooseEntry("IDM_VIEWLISTKELDRA_NEWGROUP"))
                .then(CModalScript::Named("IDD_PROPERTIES"), [name](QWidget* dlg) {
                    TypeInto(dlg, "IDC_PROPERTIES_EDIT_GROUPNAME", name);
                    ClickButton(dlg, "IDOK");
                });
            QCOMPARE(group.run([&] { RightClick(view->viewport(), testhome::BelowRows(view)); }), QString());
        }
        const uint32_t floor1 = MakeSiteKey(0, 0, -1), floor2 = MakeSiteKey(0, 1, -1);
        QCOMPARE(CellText(view, floor1, grid::kColGroup), QStringLiteral("1F"));
        QCOMPARE(CellText(view, floor2, grid::kColGroup), QStringLiteral("2F"));

        // The rooms, each from its group's menu. The second room is first given a name the group
        // already has, then an address without a valid port: both refused with their message.
        QStringList told;
        auto note = [&](QWidget* box) {
            told << box->objectName() + ": " + static_cast<QMessageBox*>(box)->text();
            AnswerBox()(box);
        };
        const uint32_t room101 = MakeSiteKey(0, 0, 0), room102 = MakeSiteKey(0, 0, 1), room201 = MakeSiteKey(0, 1, 0);
        CModalScript first;
        first.then(CModalScript::Named(kGridMenu), ClickEntry("IDM_VIEWLISTKELDRA_NEWSITE"))
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) { TypeSite(dlg, "101", room(simA, 0)); });
        QCOMPARE(first.run([&] { RightClick(view->viewport(), RowPoint(view, floor1)); }), QString());
        CModalScript second;
        second.then(CModalScript::Named(kGridMenu), ClickEntry("IDM_VIEWLISTKELDRA_NEWSITE"))
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) { TypeSite(dlg, "101", room(simA, 1)); })
            .then(CModalScript::Named("IDS_MSG_INVALID_SITENAME"), note)
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) { TypeSite(dlg, "102", "127.0.0.1:70000"); })
            .then(CModalScript::Named("IDS_MSG_INVALID_SITEADDR"), note)
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) { TypeSite(dlg, "102", room(simA, 1)); });
        QCOMPARE(second.run([&] { RightClick(view->viewport(), RowPoint(view, floor1)); }), QString());
        QCOMPARE(told, (QStringList{
                           "IDS_MSG_INVALID_SITENAME: This group already has a site with this name. Please enter "
                           "another name.",
                           "IDS_MSG_INVALID_SITEADDR: Please enter the address as a host, or as host:port with a "
                           "port from 1 to 65535."}));
        CModalScript third;
        third.then(CModalScript::Named(kGridMenu), ClickEntry("IDM_VIEWLISTKELDRA_NEWSITE"))
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) { TypeSite(dlg, "201", room(simB, 0)); });
        QCOMPARE(third.run([&] { RightClick(view->viewport(), RowPoint(view, floor2)); }), QString());
        QCOMPARE(view->GridModel()->SiteRowCount(), 3);
        QCOMPARE(CellText(view, room101, grid::kColSite), QStringLiteral("101"));
        QCOMPARE(CellText(view, room102, grid::kColSite), QStringLiteral("102"));
        QCOMPARE(CellText(view, room201, grid::kColSite), QStringLiteral("201"));
        QCOMPARE(CellText(view, room102, grid::kColAddress), room(simA, 1));

        // The rooms' states arrive.
        QTRY_VERIFY_WITH_TIMEOUT(CellText(view, room101, grid::kColSystem) == "On" &&
                                     CellText(view, room102, grid::kColSystem) == "On" &&
                                     CellText(view, room201, grid::kColSystem) == "On",
                                 20000);

        // A click on a room shows its events.
        CLogPane* pane = app->logPane();
        Click(view->viewport(), RowPoint(view, room101));
        QCOMPARE(pane->Title(), QStringLiteral("North :: 1F - 101"));
        const QStringList events101 = ShownEvents(pane);
        QVERIFY2(!events101.isEmpty(), "the room's events show");

        // System Power Off from the first group's menu: the status bar says where it went, the
        // group's rooms follow, and the simulators received the write at exactly those rooms.
        Click(view->viewport(), RowPoint(view, floor1));
        CModalScript off;
        off.then(CModalScript::Named(kGridMenu), ClickEntry("IDM_VIEWLISTKELDRA_SYSTEMOFF"));
        QCOMPARE(off.run([&] { RightClick(view->viewport(), RowPoint(view, floor1)); }), QString());
        QCOMPARE(app->frame()->statusMessage(), QStringLiteral("System Power Off: sent to 2 rooms."));
        QTRY_VERIFY_WITH_TIMEOUT(CellText(view, room101, grid::kColSystem) == "Off" &&
                                     CellText(view, room102, grid::kColSystem) == "Off",
                                 (CSockKELDRA::kStatusIntervalSeconds - 2) * 1000);
        QCOMPARE(CellText(view, room201, grid::kColSystem), QStringLiteral("On"));
        const QString systemOff = QString::asprintf("0x%08X=0x00", keldra::kAddrSystemPower);
        QCOMPARE(WritesTo(logA, 0), QStringList{systemOff});
        QCOMPARE(WritesTo(logA, 1), QStringList{systemOff});
        QCOMPARE(WritesTo(logB, 0), QStringList());

        // Room 201's controller goes away: the room enters the error pane, and a double click
        // there shows it in the grid.
        QVERIFY(simB.Stop());
        CErrorPane* errors = app->errorPane();
        QTRY_VERIFY_WITH_TIMEOUT(errors->Item(room201) && errors->Item(room201)->isHidden() == false, 30000);
        QVERIFY(errors->isVisible());
        QVERIFY2(errors->Item(room201)->text(0).contains("201"), qPrintable(errors->Item(room201)->text(0)));
        QVERIFY2(!errors->Item(room101), "the rooms that answer are not in the error pane");
        DoubleClick(errors->Tree()->viewport(), ErrorRowPoint(errors, room201));
        QTRY_COMPARE_WITH_TIMEOUT(pane->Title(), QStringLiteral("North :: 2F - 201"), 5000);
        QCOMPARE(view->GridModel()->Key(view->currentIndex()), room201);
        const QStringList events201 = ShownEvents(pane);
        QVERIFY2(!events201.isEmpty(), "the lost room's events show");

        // Options: the amplifier's error watch and the motor log turned the other way.
        bool ampWatched = false, motorLogged = false;
        CModalScript changeOptions;
        changeOptions.then(CModalScript::Named("IDD_OPTIONS"), [&](QWidget* dlg) {
            ampWatched = !Control<QAbstractButton>(dlg, "IDC_OPTIONS_CHECK_ERRORAMP")->isChecked();
            motorLogged = !Control<QAbstractButton>(dlg, "IDC_OPTIONS_CHECK_MOTORLOG")->isChecked();
            ClickButton(dlg, "IDC_OPTIONS_CHECK_ERRORAMP");
            ClickButton(dlg, "IDC_OPTIONS_CHECK_MOTORLOG");
            ClickButton(dlg, "IDOK");
        });
        QCOMPARE(changeOptions.run([&] {
            QVERIFY(ChooseFromMenuBar(app->frame()->menuBar(), kFileMenu, "ID_FILE_APPOPTIONS"));
        }),
                 QString());

        // The shared server: its address and code typed into its dialog, then the project saved
        // there under its name.
        CModalScript connect;
        connect
            .then(CModalScript::Named("IDD_INETSETTING"),
                  [&](QWidget* dlg) {
                      TypeInto(dlg, "IDC_INETSETTING_EDIT_HOST", QString::fromStdString(server.Host()));
                      TypeInto(dlg, "IDC_INETSETTING_EDIT_CODE", QString::fromStdString(kCode));
                      ClickButton(dlg, "IDC_INETSETTING_BUTTON_CONNECT");
                  })
            .then(
                [](QWidget* dlg) {
                    auto* disconnect = dlg->findChild<QPushButton*>("IDC_INETSETTING_BUTTON_DISCONNECT");
                    return dlg->objectName() == "IDD_INETSETTING" && disconnect && disconnect->isEnabled();
                },
                [](QWidget* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); }, 30000);
        QCOMPARE(connect.run([&] {
            QVERIFY(ChooseFromMenuBar(app->frame()->menuBar(), kFileMenu, "ID_FILE_INETSETTING"));
        }),
                 QString());
        CModalScript saveAs;
        saveAs.then(CModalScript::Named("IDD_INETFILES"), [](QWidget* dlg) {
            TypeInto(dlg, "IDC_INETFILES_EDIT_FILENAME", "campus");
            ClickButton(dlg, "IDC_INETFILES_BUTTON_OK");
        });
        QCOMPARE(saveAs.run([&] {
            QVERIFY(ChooseFromMenuBar(app->frame()->menuBar(), kFileMenu, "ID_FILE_INETSAVEAS"));
        }),
                 QString());
        QTRY_COMPARE_WITH_TIMEOUT(app->frame()->pathPaneToolTip(), QStringLiteral("Project: campus.xml (shared server)"),
                                  20000);
        const std::string onServer = server.StorageDir() + "/" + kCode + "/campus.xml";
        QTRY_VERIFY_WITH_TIMEOUT(TempFolder::read(onServer).find("name=\"201\"") != std::string::npos, 20000);

        // File > Exit, and the manager started again: the shared project, its rooms and the
        // options are back.
        QVERIFY(ChooseFromMenuBar(app->frame()->menuBar(), kFileMenu, "ID_APP_EXIT"));
        QVERIFY2(!app->frame()->isVisible(), "the exit closes the window");
        app.reset();
        app = testhome::StartManager(options);
        QVERIFY(app);
        QVERIFY(QTest::qWaitForWindowActive(app->frame()));
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North") && Grid(*app, "North")->GridModel()->SiteRowCount() == 3, 20000);
        view = Grid(*app, "North");
        pane = app->logPane();
        QCOMPARE(app->frame()->pathPaneToolTip(), QStringLiteral("Project: campus.xml (shared server)"));
        QTRY_VERIFY_WITH_TIMEOUT(CellText(view, room101, grid::kColSystem) == "Off" &&
                                     CellText(view, room102, grid::kColSystem) == "Off",
                                 20000);
        bool ampShown = !ampWatched, motorShown = !motorLogged;
        CModalScript options2;
        options2.then(CModalScript::Named("IDD_OPTIONS"), [&](QWidget* dlg) {
            ampShown = Control<QAbstractButton>(dlg, "IDC_OPTIONS_CHECK_ERRORAMP")->isChecked();
            motorShown = Control<QAbstractButton>(dlg, "IDC_OPTIONS_CHECK_MOTORLOG")->isChecked();
            ClickButton(dlg, "IDCANCEL");
        });
        QCOMPARE(options2.run([&] {
            QVERIFY(ChooseFromMenuBar(app->frame()->menuBar(), kFileMenu, "ID_FILE_APPOPTIONS"));
        }),
                 QString());
        QCOMPARE(ampShown, ampWatched);
        QCOMPARE(motorShown, motorLogged);

        // A colleague saves the project (another manager, in a process of its own, adds room 104)
        // while this operator has the grid's menu open on room 101: the reload comes under the
        // open menu, which stays up and usable; its Properties show room 101.
        QProcess colleague;
        bool menuKeptThroughReload = false;
        QString shownName;
        Click(view->viewport(), RowPoint(view, room101));
        QPointer<CStatusGridView> underTheMenu = view;
        CModalScript reload;
        reload
            .then(CModalScript::Named(kGridMenu),
                  [&](QWidget*) {
                      colleague.start(QStringLiteral(SHARED_EDIT_TOOL),
                                      {QString::fromStdString(server.Host()), QString::fromStdString(kCode),
                                       QString::fromStdString(home.dir.file("colleague")), "/campus.xml", "104"});
                  })
            .then(
                [&](QWidget* w) {
                    // The menu, still up once this manager has the colleague's version.
                    return w->objectName() == kGridMenu && app->core()->Data().model.GetSiteCount(0, 0) == 3;
                },
                [&](QWidget* w) {
                    auto* menu = qobject_cast<QMenu*>(w);
                    auto* properties = menu->findChild<QAction*>("IDM_VIEWLISTKELDRA_PROPERTIES");
                    // The grid under the menu is still there, as it was, until the menu closes.
                    menuKeptThroughReload = menu->isVisible() && properties && properties->isEnabled() &&
                                            underTheMenu && CellText(underTheMenu, room101, grid::kColSite) == "101";
                    ChooseWithMouse(menu, "IDM_VIEWLISTKELDRA_PROPERTIES");
                },
                60000)
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) {
                shownName = Control<QLineEdit>(dlg, "IDC_PROPERTIES_EDIT_SITENAME")->text();
                ClickButton(dlg, "IDCANCEL");
            });
        QCOMPARE(reload.run([&] { RightClick(view->viewport(), RowPoint(view, room101)); }), QString());
        QVERIFY(colleague.state() == QProcess::NotRunning || colleague.waitForFinished(30000));
        QCOMPARE(colleague.exitStatus(), QProcess::NormalExit);
        QCOMPARE(colleague.exitCode(), 0);
        QVERIFY2(menuKeptThroughReload, "the menu and the grid under it stayed through the reload, usable");
        QCOMPARE(shownName, QStringLiteral("101"));
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North") && CellText(Grid(*app, "North"), MakeSiteKey(0, 0, 2),
                                                                 grid::kColSite) == "104",
                                 10000);

        // File > Exit.
        QVERIFY(ChooseFromMenuBar(app->frame()->menuBar(), kFileMenu, "ID_APP_EXIT"));
        app.reset();

        // The day's workbook, read by our reader and checked by another that shares no code with
        // it, holds the events the log pane showed, under their rooms.
        const std::string day = QDate::currentDate().toString("yyyyMMdd").toStdString();
        const std::string workbook = home.log() + "/" + day + ".xls";
        std::vector<LogRow> rows;
        QVERIFY2(ReadLogWorkbook(TempFolder::read(workbook), rows), workbook.c_str());
        std::filesystem::create_directories(home.dir.file("xlrd"));
        const std::string checked = test::CheckWithXlrd(workbook, test::ExpectedFor(rows), home.dir.file("xlrd"));
        QVERIFY2(checked.empty(), checked.c_str());
        auto logged = [&](const QString& site, const QString& shown) {
            const QString time = shown.section('|', 0, 0), text = shown.section('|', 1);
            for (const LogRow& row : rows)
                if (QString::fromStdString(row[4]) == site && QString::fromStdString(row[0]).mid(2) == time &&
                    QString::fromStdString(row[7]) == text)
                    return true;
            return false;
        };
        for (const QString& shown : events101) QVERIFY2(logged("101", shown), qPrintable("101: " + shown));
        for (const QString& shown : events201) QVERIFY2(logged("201", shown), qPrintable("201: " + shown));
        QCOMPARE(testhome::CountLogRows(home.log(), "Program started"), 2);
        QCOMPARE(testhome::CountLogRows(home.log(), "Program ended"), 2);
    }
};

QTEST_MAIN(FirstHourTest)
#include "FirstHourTest.moc"
