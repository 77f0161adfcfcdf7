// Talvomon's window as an operator meets it, through mouse and keys only: the first tab of a
// new project and its groups and sites from the menus, a room's events on a mouse click, the
// keys of the edit commands, a double click that cannot start the setup program, and project
// reloads that come while a menu, a question or a dialog is open.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "common/qt/UiDriver.h"
#include "manager/link/SockKELDRA.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/grid/LogPane.h"
#include "manager/ui/tests/ManagerTestHome.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo;
using namespace talvo::ui;
using namespace talvo::qt;
using testhome::Grid;
using testhome::Home;
using testhome::RowPoint;
using testhome::StartManager;

namespace {

// Reads the whole file in binary mode, so the tests compare exactly the bytes the manager or
// WriteProject left on disk, line ends included.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A project of one tab "North" with group "Floor 1" holding the sites, each "name=address".
std::string WriteProject(const std::string& path, const std::vector<std::pair<std::string, std::string>>& sites) {
    // std::ofstream truncates, so each call replaces the whole project. The stream is closed when
    // out leaves scope on return, so a caller that opens or reads the path next sees the complete
    // file.
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"North\">\n"
           "    <group name=\"Floor 1\">\n";
    // Writes one site element per pair, with the values put in unescaped, so the tests pass only
    // plain names and addresses. An empty list writes the group with no sites.
    for (const auto& [name, address] : sites)
        out << "      <site name=\"" << name << "\" addr=\"" << address << "\" link=\"\" desc=\"\"/>\n";
    out << "    </group>\n  </model>\n</root>\n";
    // Returns the path, so a caller can write the project and keep its path in one expression, as
    // OpenCampus and the options setups do.
    return path;
}

// The file dialog's name field.
QLineEdit* NameField(QWidget* files) { return files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Escape on the dialog dismisses it without choosing a file, so a script step using it leaves the
// project and its path untouched.
CModalScript::Act Cancel() {
    return [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
}

// A substring test, used to look for a site's attributes in the saved project XML.
bool Has(const std::string& file, const std::string& text) { return file.find(text) != std::string::npos; }

}  // namespace

// init gives each test a fresh two-room simulator and cleanup drops it, so room ports can change
// from test to test and Room must be read only after init.
class WindowInputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::CKeldraSimulator> m_sim;

    std::string Room(int index) const { return "127.0.0.1:" + std::to_string(m_sim->GetPort(index)); }

    // A manager on the project "North" > "Floor 1" with rooms 101 and 102, its grid shown.
    struct Campus {
        // Members are destroyed in reverse order, so app goes before project and home, and the
        // manager is torn down before the home whose files it uses.
        Home home;
        std::string project;
        std::unique_ptr<CMainApp> app;
        // Points into app's window without owning it. A reload may rebuild the grid, so the reload
        // tests look the grid up again through Grid instead of trusting view afterwards.
        CStatusGridView* view = nullptr;
        // Another version of the project arrives, as the shared-server poll reloads it.
        std::string Reload(const std::vector<std::pair<std::string, std::string>>& sites) {
            // Rewrites the file, then opens it in-process as a reload would, and returns the text
            // on disk just after the open, so a test can later prove nothing else was written.
            WriteProject(project, sites);
            app->core()->Project().OpenProject(project);
            return ReadFile(project);
        }
    };
    // Returns null when the manager does not start or the North grid does not appear within 5 s;
    // callers check this with QVERIFY before unpacking the members.
    std::unique_ptr<Campus> OpenCampus() {
        auto c = std::make_unique<Campus>();
        AppOptions options = c->home.options();
        // Rooms 0 and 1 become sites 101 and 102, which the tests below reach as MakeSiteKey(0, 0,
        // 0) and MakeSiteKey(0, 0, 1).
        c->project = WriteProject(c->home.dir.file("campus.xml"), {{"101", Room(0)}, {"102", Room(1)}});
        options.projectPath = c->project;
        c->app = StartManager(options);
        // The grid appears only once the project has loaded, so it is polled instead of being
        // taken right after StartManager.
        if (!c->app || !WaitFor([&] { return Grid(*c->app, "North") != nullptr; }, 5000)) return nullptr;
        c->view = Grid(*c->app, "North");
        return c;
    }

private slots:
    void init() {
        // count 2 gives the two rooms that OpenCampus and the other projects point at. A failed
        // Start reports its error text and stops the test before any manager runs.
        sim::KeldraSimOptions options;
        options.count = 2;
        m_sim = std::make_unique<sim::CKeldraSimulator>(options);
        std::string error;
        QVERIFY2(m_sim->Start(&error), error.c_str());
    }
    void cleanup() { m_sim.reset(); }

    // Builds a project from nothing: File New by its key, the first tab from the empty area's
    // menu, a group from below the rows, then a site from the group's row. Each step is checked in
    // the model or the saved file.
    void aNewProjectGetsItsFirstTabGroupAndSiteFromRightClicks() {
        Home home;
        auto app = StartManager(home.options());
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        QVERIFY(QTest::qWaitForWindowActive(app->frame()));
        CTabHost* host = app->tabHost();
        QVERIFY2(host->Hint(), "the empty start says what to do");
        QCOMPARE(host->Hint()->text(), QStringLiteral("No project is open.\nCreate one or open one from the File menu."));

        // File > New with its key: the dialog starts in the home folder, the name is typed.
        const std::string project = home.home() + "/campus.xml";
        // The dialog gets only the name "campus". The expected path, home + "/campus.xml", shows
        // that the dialog started in the home folder and that the saved name ends in .xml.
        CModalScript newProject;
        newProject.then(CModalScript::Is<QFileDialog>(), ChooseFileName("campus"));
        // An empty string from run means every step found its window in order and none stayed open
        // afterwards.
        QCOMPARE(newProject.run([&] { PressKey(app->frame(), Qt::Key_N, Qt::ControlModifier); }), QString());
        QCOMPARE(app->core()->Data().openFile.openPath, project);
        // The hint switches from the no-project text to the no-tabs text after the open, so it is
        // polled until the new text arrives.
        QTRY_VERIFY_WITH_TIMEOUT(host->Hint() && host->Hint()->text().startsWith("This project has no tabs yet."), 5000);
        QVERIFY2(host->Hint()->isVisible(), "the hint shows where the tabs would be");

        // A right-click on the empty area offers the first tab.
        CModalScript firstTab;
        // Two windows come in order: the tab list's context menu, then the properties dialog that
        // its new-tab command opens.
        firstTab.then(CModalScript::Named("IDR_VIEWLIST_MENU"), ChooseEntry("IDM_VIEWLIST_NEWMODEL"))
            .then(CModalScript::Named("IDD_PROPERTIES"), [](QWidget* dlg) {
                TypeInto(dlg, "IDC_PROPERTIES_EDIT_MODELNAME", "North");
                ClickButton(dlg, "IDOK");
            });
        // With no tab yet, the centre of the host is empty area, whose menu is the tab list's.
        QCOMPARE(firstTab.run([&] { RightClick(host, host->rect().center()); }), QString());
        QCOMPARE(host->ViewCount(), 1);
        QVERIFY2(!host->Hint(), "the hint goes with the first tab");
        // The name typed in the dialog becomes the name Grid looks the new grid up by.
        CStatusGridView* north = Grid(*app, "North");
        QVERIFY(north);

        // Below the rows: a new group; a new site needs a group first.
        bool newSiteOffered = true;
        CModalScript group;
        group
            .then(CModalScript::Named("IDR_VIEWLISTKELDRA_MENU"),
                  [&](QWidget* w) {
                      auto* site = w->findChild<QAction*>(QStringLiteral("IDM_VIEWLISTKELDRA_NEWSITE"));
                      newSiteOffered = !site || site->isEnabled();
                      ChooseWithKeys(qobject_cast<QMenu*>(w), QStringLiteral("IDM_VIEWLISTKELDRA_NEWGROUP"));
                  })
            .then(CModalScript::Named("IDD_PROPERTIES"), [](QWidget* dlg) {
                TypeInto(dlg, "IDC_PROPERTIES_EDIT_GROUPNAME", "Floor 1");
                ClickButton(dlg, "IDOK");
            });
        // BelowRows points at viewport space that holds no row, so no group is current when the
        // menu opens.
        QCOMPARE(group.run([&] { RightClick(north->viewport(), testhome::BelowRows(north)); }), QString());
        QVERIFY2(!newSiteOffered, "no group is chosen below the rows");
        // Tab 0's group count is read from the core model, not from the grid, so it checks what
        // was stored.
        QCOMPARE(app->core()->Data().model.GetGroupCount(0), 1);

        // On the group's row: a new site, which connects.
        CModalScript site;
        site.then(CModalScript::Named("IDR_VIEWLISTKELDRA_MENU"), ChooseEntry("IDM_VIEWLISTKELDRA_NEWSITE"))
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) {
                TypeInto(dlg, "IDC_PROPERTIES_EDIT_SITENAME", "101");
                TypeInto(dlg, "IDC_PROPERTIES_EDIT_SITEADDR", QString::fromStdString(Room(0)));
                ClickButton(dlg, "IDOK");
            });
        // Row 0 under the tab's row is the Floor 1 group. The centre of its site cell is where the
        // right-click lands, so the new site goes into that group.
        const QPoint groupRow = north->visualRect(north->GridModel()->index(0, grid::kColSite,
                                                                            north->GridModel()->TabIndexRow()))
                                    .center();
        QCOMPARE(site.run([&] { RightClick(north->viewport(), groupRow); }), QString());
        QVERIFY(Has(ReadFile(project), "<site name=\"101\" addr=\"" + Room(0) + "\""));
        // Bytes arriving at room 0 show that the manager connected to the address typed in the
        // dialog.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->GetReceived(0).size() > 0, 10000);

        // With the site chosen, a right-click below the rows is still about the tab.
        Click(north->viewport(), RowPoint(north, MakeSiteKey(0, 0, 0)));
        // Reset so that the check below reflects this menu alone, not the group step's earlier
        // value.
        newSiteOffered = true;
        CModalScript below;
        below.then(CModalScript::Named("IDR_VIEWLISTKELDRA_MENU"), [&](QWidget* w) {
            auto* site = w->findChild<QAction*>(QStringLiteral("IDM_VIEWLISTKELDRA_NEWSITE"));
            newSiteOffered = !site || site->isEnabled();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QCOMPARE(below.run([&] { RightClick(north->viewport(), testhome::BelowRows(north)); }), QString());
        QVERIFY2(!newSiteOffered, "the menu below the rows is the tab's, not the chosen site's");
    }

    void theFileMenuOffersANewTabOnceAProjectIsOpen() {
        Home home;
        auto app = StartManager(home.options());
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        QMenuBar* bar = app->frame()->menuBar();
        // Without a project the tab command cannot be chosen, so this returns false. The next line
        // then waits until no popup is left before the project is opened.
        QVERIFY2(!ChooseFromMenuBar(bar, "IDR_MAINFRM_MENU1", "IDM_VIEWLIST_NEWMODEL"), "no project: no tab");
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 5000);

        // An empty site list gives a project with tab North and an empty group. It is opened
        // in-process, with no file dialog.
        const std::string project = WriteProject(home.dir.file("campus.xml"), {});
        QVERIFY(app->core()->Project().OpenProject(project));
        CModalScript tab;
        tab.then(CModalScript::Named("IDD_PROPERTIES"), [](QWidget* dlg) {
            TypeInto(dlg, "IDC_PROPERTIES_EDIT_MODELNAME", "South");
            ClickButton(dlg, "IDOK");
        });
        // The dialog runs modally inside the menu choice, so the result is kept in chosen and
        // checked only after run has answered the dialog.
        bool chosen = false;
        QCOMPARE(tab.run([&] { chosen = ChooseFromMenuBar(bar, "IDR_MAINFRM_MENU1", "IDM_VIEWLIST_NEWMODEL"); }),
                 QString());
        QVERIFY(chosen);
        QVERIFY(Grid(*app, "South"));
        QVERIFY(Has(ReadFile(project), "name=\"South\""));
    }

    void aMouseClickOnARoomShowsItsRecentEvents() {
        Home home;
        AppOptions options = home.options();
        options.projectPath = WriteProject(home.dir.file("campus.xml"), {{"101", Room(0)}, {"102", Room(1)}});
        auto app = StartManager(options);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North"), 5000);
        CStatusGridView* view = Grid(*app, "North");
        // The second site of group 0 in tab 0, which is room 102.
        const uint32_t key = MakeSiteKey(0, 0, 1);
        CKELDRA* site = nullptr;
        // Waits until the row exists, its link is connected and it holds events, so the pane has
        // something to list. site is assigned inside the condition for the checks that follow.
        QTRY_VERIFY_WITH_TIMEOUT((site = view->GridModel()->Site(view->GridModel()->FindRow(key))) && site->GetLink() &&
                                     site->GetLink()->IsConnected() && !site->GetLink()->RecentEvents().empty(),
                                 10000);
        Click(view->viewport(), RowPoint(view, key));
        CLogPane* pane = app->logPane();
        // The title joins tab, group and site, as in "North :: Floor 1 - 102".
        QCOMPARE(pane->Title(), QStringLiteral("North :: Floor 1 - 102"));
        QCOMPARE(pane->ShownLink(), site->GetLink());
        // The list is expected to hold one row per two entries of RecentEvents: for example, 6
        // entries give 3 rows.
        QCOMPARE(pane->EventList()->topLevelItemCount(), int(site->GetLink()->RecentEvents().size() / 2));
        QVERIFY(pane->EventList()->topLevelItemCount() > 0);
        // Below the rows: nothing chosen, nothing shown.
        Click(view->viewport(), testhome::BelowRows(view));
        QCOMPARE(pane->Title(), QString());
    }

    void deleteF2AndEnterRunTheEditCommandsOfTheChosenRow() {
        auto campus = OpenCampus();
        QVERIFY(campus);
        auto& [home, project, app, view] = *campus;
        Click(view->viewport(), RowPoint(view, MakeSiteKey(0, 0, 0)));

        QString shownName;
        // Each key must open the dialog anew. The name is cleared before each one, so a key that
        // opens nothing leaves it empty and the comparison fails.
        for (int key : {int(Qt::Key_F2), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            shownName.clear();
            CModalScript properties;
            properties.then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) {
                shownName = qobject_cast<QLineEdit*>(Control(dlg, "IDC_PROPERTIES_EDIT_SITENAME"))->text();
                ClickButton(dlg, "IDCANCEL");
            });
            QCOMPARE(properties.run([&] { PressKey(view, key); }), QString());
            QCOMPARE(shownName, QStringLiteral("101"));
        }

        QString asked;
        CModalScript no;
        // The first Delete is answered No; the file must still hold 101 afterwards.
        no.then(CModalScript::Named("IDS_MSG_REMOVE_SITE"), [&](QWidget* box) {
            asked = qobject_cast<QMessageBox*>(box)->text();
            AnswerBox(QMessageBox::No)(box);
        });
        QCOMPARE(no.run([&] { PressKey(view, Qt::Key_Delete); }), QString());
        QCOMPARE(asked, QStringLiteral("Remove the site '101'?"));
        QVERIFY(Has(ReadFile(project), "name=\"101\""));
        CModalScript yes;
        // The second Delete is answered Yes and must remove only 101, leaving 102 in the file.
        yes.then(CModalScript::Named("IDS_MSG_REMOVE_SITE"), AnswerBox(QMessageBox::Yes));
        QCOMPARE(yes.run([&] { PressKey(view, Qt::Key_Delete); }), QString());
        QVERIFY(!Has(ReadFile(project), "name=\"101\""));
        QVERIFY(Has(ReadFile(project), "name=\"102\""));
    }

    void theLocalFileDialogsStartAtTheOpenProject() {
        Home home;
        std::filesystem::create_directories(home.dir.file("plans"));
        AppOptions options = home.options();
        options.projectPath = WriteProject(home.dir.file("plans/campus.xml"), {});
        auto app = StartManager(options);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->opened(), 5000);
        QVERIFY(QTest::qWaitForWindowActive(app->frame()));
        QString openFolder, saveFolder, saveName;
        CModalScript open;
        // The open dialog's folder is read and the dialog cancelled, so nothing is opened.
        open.then(CModalScript::Is<QFileDialog>(), [&](QWidget* w) {
            openFolder = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
            Cancel()(w);
        });
        QCOMPARE(open.run([&] { PressKey(app->frame(), Qt::Key_O, Qt::ControlModifier); }), QString());
        QCOMPARE(openFolder, QString::fromStdString(home.dir.file("plans")));
        app->frame()->activateWindow();  // as the window manager does when a dialog closes
        QVERIFY(QTest::qWaitForWindowActive(app->frame()));
        CModalScript save;
        save.then(CModalScript::Is<QFileDialog>(), [&](QWidget* w) {
            saveFolder = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
            // Guarded, since the object-name lookup may find no name field in the dialog.
            saveName = NameField(w) ? NameField(w)->text() : QString();
            Cancel()(w);
        });
        QCOMPARE(save.run([&] { PressKey(app->frame(), Qt::Key_S, Qt::ControlModifier); }), QString());
        QCOMPARE(saveFolder, QString::fromStdString(home.dir.file("plans")));
        // The save dialog proposes the open project's own file name in its folder.
        QCOMPARE(saveName, QStringLiteral("campus.xml"));
    }

    void aDoubleClickThatCannotStartTheSetupProgramSaysWhy() {
        Home home;
        AppOptions options = home.options();
        // Nothing answers on the discard port: the site stays unconnected.
        options.projectPath = WriteProject(home.dir.file("campus.xml"), {{"101", "127.0.0.1:9"}, {"102", ""}});
        auto app = StartManager(options);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North"), 5000);
        CStatusGridView* view = Grid(*app, "North");
        // The two cases cover both refusals: an address that never connects and an empty address.
        struct Case {
            uint32_t key;
            const char* box;
            QString text;
        } cases[] = {
            {MakeSiteKey(0, 0, 0), "IDS_MSG_SETUP_NOTCONNECTED",
             "The setup program cannot be started for '101': the site is not connected."},
            {MakeSiteKey(0, 0, 1), "IDS_MSG_SETUP_NOADDRESS",
             "The setup program cannot be started for '102': the site has no address."},
        };
        for (const Case& c : cases) {
            // Declared inside the loop, so each case starts with an empty answer.
            QString told;
            CModalScript script;
            script.then(CModalScript::Named(c.box), [&](QWidget* box) {
                told = qobject_cast<QMessageBox*>(box)->text();
                AnswerBox()(box);
            });
            // Double-clicking each row's point attempts the start; the message box is matched by
            // its object name.
            QCOMPARE(script.run([&] { DoubleClick(view->viewport(), RowPoint(view, c.key)); }), QString());
            QCOMPARE(told, c.text);
        }
    }

    // A reload arrives while the grid's menu is open (the sites shifted: 100 came before 102);
    // the properties chosen afterwards are 102's, and the edit lands on it.
    void aReloadUnderTheOpenGridMenuKeepsTheGridAndEditsTheChosenSite() {
        auto campus = OpenCampus();
        QVERIFY(campus);
        auto& [home, project, app, view] = *campus;
        QString shownName;
        CModalScript script;
        script
            .then(CModalScript::Named("IDR_VIEWLISTKELDRA_MENU"),
                  [&](QWidget* menu) {
                      // The reload runs while the menu is still open. It inserts 100 first, so 102
                      // moves from row 1 to row 2, and the menu choice must follow 102 rather than
                      // the old row position.
                      campus->Reload({{"100", "127.0.0.1:9"}, {"101", Room(0)}, {"102", Room(1)}});
                      ChooseWithKeys(qobject_cast<QMenu*>(menu), QStringLiteral("IDM_VIEWLISTKELDRA_PROPERTIES"));
                  })
            .then(CModalScript::Named("IDD_PROPERTIES"), [&](QWidget* dlg) {
                shownName = qobject_cast<QLineEdit*>(Control(dlg, "IDC_PROPERTIES_EDIT_SITENAME"))->text();
                auto* note = qobject_cast<QPlainTextEdit*>(Control(dlg, "IDC_PROPERTIES_EDIT_SITEDESC"));
                note->setFocus();
                QTest::keyClicks(note, "lamp replaced");
                ClickButton(dlg, "IDOK");
            });
        QCOMPARE(script.run([&] { RightClick(view->viewport(), RowPoint(view, MakeSiteKey(0, 0, 1))); }), QString());
        // Row 1 now holds 101, so seeing 102 shows that the dialog followed the site and not the
        // row.
        QCOMPARE(shownName, QStringLiteral("102"));
        const std::string file = ReadFile(project);
        // The note lands on 102 while 101's description stays empty, so the edit did not go to the
        // site now at the clicked position.
        QVERIFY2(Has(file, "name=\"102\" addr=\"" + Room(1) + "\" link=\"\" desc=\"lamp replaced\""), file.c_str());
        QVERIFY2(Has(file, "name=\"101\" addr=\"" + Room(0) + "\" link=\"\" desc=\"\""), file.c_str());
        // The grid shows the project as it is now.
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North") && Grid(*app, "North")->GridModel()->SiteRowCount() == 3, 5000);
    }

    // The column titles' menu is open when a reload comes: the grid stays until the menu is
    // done, and the chosen column is shown in the rebuilt grid.
    void aReloadUnderTheOpenColumnTitlesMenuKeepsTheGridAndTheChoice() {
        auto campus = OpenCampus();
        QVERIFY(campus);
        auto& [home, project, app, view] = *campus;
        // A QPointer turns null when the widget is destroyed, so it tells whether the old grid
        // still existed while the menu was open.
        QPointer<CStatusGridView> before(view);
        bool viewStayedWhileOpen = false;
        CModalScript script;
        script.then(CModalScript::Named("LinkHealthHeaderMenu"), [&](QWidget* menu) {
            campus->Reload({{"100", "127.0.0.1:9"}, {"101", Room(0)}, {"102", Room(1)}});
            QTest::qWait(200);  // the reload's posted work runs while the menu is open
            viewStayedWhileOpen = !before.isNull();
            ChooseWithKeys(qobject_cast<QMenu*>(menu), QStringLiteral("IDM_VIEWLIST_KELDRA_LINKHEALTH"));
        });
        QHeaderView* titles = view->header();
        // Five pixels into the site column's title, halfway down the header, so the right-click
        // hits the titles and not the rows.
        const QPoint onTitles(titles->sectionViewportPosition(grid::kColSite) + 5, titles->height() / 2);
        QCOMPARE(script.run([&] { RightClick(titles->viewport(), onTitles); }), QString());
        QVERIFY2(viewStayedWhileOpen, "the reload took the grid away under its open menu");
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North") && Grid(*app, "North")->GridModel()->SiteRowCount() == 3, 5000);
        // The chosen column is shown in the grid rebuilt after the menu closed, so the choice
        // outlived the rebuild.
        QVERIFY(Grid(*app, "North")->IsLinkHealthColumnShown());
    }

    // The remove question is open when a reload puts another site where the chosen one was:
    // yes removes the chosen site, by name.
    void aReloadUnderTheRemoveQuestionRemovesTheChosenSite() {
        auto campus = OpenCampus();
        QVERIFY(campus);
        auto& [home, project, app, view] = *campus;
        CModalScript script;
        script
            .then(CModalScript::Named("IDR_VIEWLISTKELDRA_MENU"), ChooseEntry("IDM_VIEWLISTKELDRA_REMOVE"))
            .then(CModalScript::Named("IDS_MSG_REMOVE_SITE"), [&](QWidget* box) {
                // The reload runs while the question is open and puts 100 at row 0, where 101 was.
                // Yes must still remove 101 by its name.
                campus->Reload({{"100", "127.0.0.1:9"}, {"101", Room(0)}, {"102", Room(1)}});
                AnswerBox(QMessageBox::Yes)(box);
            });
        QCOMPARE(script.run([&] { RightClick(view->viewport(), RowPoint(view, MakeSiteKey(0, 0, 0))); }), QString());
        const std::string file = ReadFile(project);
        QVERIFY2(!Has(file, "name=\"101\""), file.c_str());
        // 100 and 102 remain, so the grid is expected to settle at two rows.
        QVERIFY2(Has(file, "name=\"100\"") && Has(file, "name=\"102\""), file.c_str());
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North") && Grid(*app, "North")->GridModel()->SiteRowCount() == 2, 5000);
    }

    // The site's dialog is open when a reload takes the site away: OK tells the operator and
    // changes nothing.
    void aReloadUnderThePropertyDialogThatRemovedTheSiteIsToldAndChangesNothing() {
        auto campus = OpenCampus();
        QVERIFY(campus);
        auto& [home, project, app, view] = *campus;
        // 102 is chosen so that F2 opens its dialog.
        Click(view->viewport(), RowPoint(view, MakeSiteKey(0, 0, 1)));
        std::string reloaded;
        QString told;
        CModalScript script;
        script
            .then(CModalScript::Named("IDD_PROPERTIES"),
                  [&](QWidget* dlg) {
                      // The reload keeps only 101, so 102 is gone before OK is pressed. reloaded
                      // stores the file text right after the reload.
                      reloaded = campus->Reload({{"101", Room(0)}});
                      // The rename would change the file if OK went through on the vanished site.
                      TypeInto(dlg, "IDC_PROPERTIES_EDIT_SITENAME", "102b");
                      ClickButton(dlg, "IDOK");
                  })
            .then(CModalScript::Named("IDS_MSG_TARGET_GONE"), [&](QWidget* box) {
                told = qobject_cast<QMessageBox*>(box)->text();
                AnswerBox()(box);
            });
        QCOMPARE(script.run([&] { PressKey(view, Qt::Key_F2); }), QString());
        QCOMPARE(told, QStringLiteral("'102' is no longer in the project: the project was reloaded while this "
                                      "window was open. Nothing was changed."));
        // The file is byte for byte what the reload wrote, so the OK wrote nothing.
        QCOMPARE(ReadFile(project), reloaded);
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North") && Grid(*app, "North")->GridModel()->SiteRowCount() == 1, 5000);
    }
};

// QTEST_MAIN creates the application and runs each private slot in order, with init before each
// test and cleanup after it.
QTEST_MAIN(WindowInputTest)
#include "WindowInputTest.moc"
