// Talvomon's window laid out on a 1280 x 800 screen: every shown column of the grid fits the
// default window, the panes and their dock layout come back with the window's placement, the
// dark look's texts are readable, and a message with a path stays in a pane of its own while
// the version and path panes stay in view.
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <filesystem>
#include <fstream>

#include "common/qt/UiDriver.h"
#include "manager/frame/AppLook.h"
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

// Writes a project with one model, one group and one site whose address and description come from
// the arguments, and returns the path so the call can be assigned straight into
// options.projectPath. The note goes into the desc attribute without escaping, so the caller
// passes it already in attribute form. The temporary stream is destroyed at the end of the
// statement, so the file is flushed and closed before the path is returned.
std::string WriteProject(const std::string& path, const std::string& address, const std::string& note) {
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"North\">\n"
                           "    <group name=\"Floor 1\">\n      <site name=\"101\" addr=\""
                        << address << "\" link=\"\" desc=\"" << note << "\"/>\n    </group>\n  </model>\n</root>\n";
    return path;
}

// Drops the alpha byte so ContrastRatio receives only the 24 colour bits; for example, opaque
// white 0xffffffff becomes 0xffffff.
unsigned Rgb(const QColor& c) { return c.rgb() & 0xffffffu; }

// The colour each piece of the document is drawn in: its own, or the widget's text colour.
std::vector<std::pair<QString, QColor>> TextColours(QTextBrowser* browser) {
    std::vector<std::pair<QString, QColor>> out;
    // A fragment is a run of text with one character format, so a link and the plain text around
    // it arrive as separate pieces, each with its own colour.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Only a foreground set on the fragment itself counts; without one, the text is drawn
            // in the palette's Text colour, which is what a reader sees.
            const QColor colour = format.hasProperty(QTextFormat::ForegroundBrush)
                                      ? format.foreground().color()
                                      : browser->palette().color(QPalette::Text);
            out.push_back({fragment.text(), colour});
        }
    return out;
}

}  // namespace

// Each test gets a fresh Keldra simulator from init and loses it in cleanup, so every test talks
// to its own simulator.
class WindowLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::CKeldraSimulator> m_sim;

    // Loopback address of the simulator's first port; valid only between init and cleanup, while
    // m_sim is set.
    std::string Room() const { return "127.0.0.1:" + std::to_string(m_sim->GetPort(0)); }

private slots:
    void init() {
        m_sim = std::make_unique<sim::CKeldraSimulator>(sim::KeldraSimOptions{});
        std::string error;
        // A simulator that cannot start fails the test before its body runs, with the simulator's
        // own error as the message.
        QVERIFY2(m_sim->Start(&error), error.c_str());
    }
    void cleanup() { m_sim.reset(); }

    void theDefaultWindowShowsEveryShownColumnWholeOnA1280By800Screen() {
        // The whole check runs once per UI language, each with a fresh Home and manager, so a
        // column that fits in one language but not the other still fails, and the messages name
        // the language.
        for (const char* language : {"English", "Korean"}) {
            Home home;
            AppOptions options = home.options(language);
            options.projectPath = WriteProject(home.dir.file("campus.xml"), Room(), "");
            auto app = StartManager(options);
            QVERIFY(app);
            QVERIFY(QTest::qWaitForWindowExposed(app->frame()));
            // The default window must be exactly 1280 x 800; the width checks below are measured
            // against that size.
            QCOMPARE(app->frame()->size(), QSize(1280, 800));
            // The grid appears only after the project has been loaded, so its lookup is polled for
            // up to 5 s before it is used.
            QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North"), 5000);
            CStatusGridView* view = Grid(*app, "North");
            const QModelIndex row = view->GridModel()->FindRow(MakeSiteKey(0, 0, 0));
            QString info;
            // The assignment inside the polled condition keeps the last info text read, which the
            // width check below measures; the poll waits up to 10 s for the text to appear.
            QTRY_VERIFY_WITH_TIMEOUT(!(info = row.siblingAtColumn(grid::kColInfo).data().toString()).isEmpty(), 10000);
            // The header's length is the sum of its visible sections; if it exceeded the viewport,
            // the right-hand columns would be cut off or need scrolling.
            QVERIFY2(view->header()->length() <= view->viewport()->width(),
                     qPrintable(QString("%1: the columns need %2 pixels, the grid has %3")
                                    .arg(language)
                                    .arg(view->header()->length())
                                    .arg(view->viewport()->width())));
            QVERIFY2(!view->horizontalScrollBar()->isVisible(), language);
            // The info column must hold its current text plus 8 pixels; for example, text that is
            // 150 pixels wide needs a section of at least 158.
            const int needed = view->fontMetrics().horizontalAdvance(info) + 8;
            QVERIFY2(view->header()->sectionSize(grid::kColInfo) >= needed,
                     qPrintable(QString("%1: '%2' needs %3 pixels, its column has %4")
                                    .arg(language, info)
                                    .arg(needed)
                                    .arg(view->header()->sectionSize(grid::kColInfo))));
        }
    }

    // Two managers run on the same Home, one after the other: the first hides the error pane and
    // the status bar, floats the log pane and exits; the second must come up with the same layout.
    void thePanesAndTheirDockLayoutAreKeptWithTheWindowsPlacement() {
        Home home;
        {
            auto app = StartManager(home.options());
            QVERIFY(app);
            CMainFrm* frame = app->frame();
            QVERIFY(QTest::qWaitForWindowExposed(frame));
            // Each view command is followed by a check of its effect, so a command that did not
            // hide its pane fails here rather than after the restart.
            QVERIFY(ChooseFromMenuBar(frame->menuBar(), "IDR_MAINFRM_MENU2", "ID_VIEW_ERROR"));
            QVERIFY(frame->errorDock()->isHidden());
            QVERIFY(ChooseFromMenuBar(frame->menuBar(), "IDR_MAINFRM_MENU2", "ID_VIEW_STATUSBAR"));
            QVERIFY(frame->statusBar()->isHidden());
            // A double click on its title bar floats the log pane.
            DoubleClick(frame->logDock(), QPoint(frame->logDock()->width() / 2, 6));
            // The dock floats only after the event loop has handled the double click, so the state
            // is polled.
            QTRY_VERIFY_WITH_TIMEOUT(frame->logDock()->isFloating(), 5000);
            // Leaves through the menu's exit command instead of only letting app go out of scope
            // at the closing brace.
            QVERIFY(ChooseFromMenuBar(frame->menuBar(), "IDR_MAINFRM_MENU1", "ID_APP_EXIT"));
        }
        // Same options from the same Home, so this start sees whatever the first manager left
        // there.
        auto app = StartManager(home.options());
        QVERIFY(app);
        CMainFrm* frame = app->frame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QVERIFY2(frame->errorDock()->isHidden(), "the error pane stays hidden");
        QVERIFY2(frame->logDock()->isFloating(), "the log pane still floats");
        QVERIFY2(frame->statusBar()->isHidden(), "the status bar stays hidden");
    }

    void theDarkLooksNotesAndLinksAreReadable() {
        Home home;
        AppOptions options = home.options();
        options.projectPath =
            WriteProject(home.dir.file("campus.xml"), Room(), "Lamp replaced\\r\\nManual: https://support.example/keldra");
        auto app = StartManager(options);
        QVERIFY(app);
        CMainFrm* frame = app->frame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QVERIFY(ChooseFromMenuBar(frame->menuBar(), "IDR_MAINFRM_MENU2", "ID_VIEW_APPLOOK_OFF_2007_BLACK"));
        // Confirms that the menu command took effect before any colour is read.
        QCOMPARE(frame->lookId(), frame::kLookOffice2007Black);
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North"), 5000);
        CStatusGridView* view = Grid(*app, "North");
        Click(view->viewport(), RowPoint(view, MakeSiteKey(0, 0, 0)));
        CLogPane* pane = app->logPane();
        QTabBar* tabs = pane->Tabs()->tabBar();
        // Opens the log pane's second tab; the next lines check that the description view is then
        // visible.
        Click(tabs, tabs->tabRect(1).center());
        QTextBrowser* notes = pane->DescriptionView();
        QVERIFY(notes->isVisible());
        // The look reaches each widget from the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(notes->viewport()->palette().color(QPalette::Base),
                                  QApplication::palette().color(QPalette::Base), 5000);
        // Read only after the poll above has matched the application's palette, so a background
        // left over from the previous look is not measured.
        const QColor background = notes->viewport()->palette().color(QPalette::Base);
        const auto pieces = TextColours(notes);
        QVERIFY(pieces.size() >= 2);
        bool sawLink = false;
        for (const auto& [text, colour] : pieces) {
            // sawLink only accumulates; the loop still checks the contrast of every piece, plain
            // text and link alike.
            sawLink = sawLink || text.contains("https://");
            QVERIFY2(frame::ContrastRatio(Rgb(colour), Rgb(background)) >= frame::kReadableContrast,
                     qPrintable(QString("'%1' in %2 on %3").arg(text, colour.name(), background.name())));
        }
        QVERIFY(sawLink);
        // The hint of an empty view, too.
        QVERIFY(app->core()->Project().NewProject(home.dir.file("empty.xml")));
        QTRY_VERIFY_WITH_TIMEOUT(app->tabHost()->Hint(), 5000);
        QLabel* hint = app->tabHost()->Hint();
        // The hint's own foreground role is measured against the tab host's window colour, the
        // background it is drawn on.
        QVERIFY(frame::ContrastRatio(Rgb(hint->palette().color(hint->foregroundRole())),
                                     Rgb(app->tabHost()->palette().color(QPalette::Window))) >= frame::kReadableContrast);
    }

    // The first save over an unreadable project keeps its content aside and says where: the
    // message stays in its own pane, and the version and path panes stay in view.
    void aMessageWithAPathStaysInItsOwnPaneBesideTheVersionAndThePath() {
        Home home;
        const std::string project = home.dir.file("broken.xml");
        // A truncated document, so the project cannot be read and the first save goes over an
        // unreadable file.
        std::ofstream(project) << "<root><model";
        AppOptions options = home.options();
        options.projectPath = project;
        auto app = StartManager(options);
        QVERIFY(app);
        CMainFrm* frame = app->frame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // The manager must have finished opening and show the hint of an empty view before the
        // context menu is used.
        QTRY_VERIFY_WITH_TIMEOUT(app->opened() && app->tabHost()->Hint(), 5000);
        // Each then step waits for a modal window with the given object name and acts on it: the
        // view-list menu chooses the new-model entry, then the properties dialog gets a model name
        // and is confirmed.
        CModalScript tab;
        tab.then(CModalScript::Named("IDR_VIEWLIST_MENU"), ChooseEntry("IDM_VIEWLIST_NEWMODEL"))
            .then(CModalScript::Named("IDD_PROPERTIES"), [](QWidget* dlg) {
                TypeInto(dlg, "IDC_PROPERTIES_EDIT_MODELNAME", "North");
                ClickButton(dlg, "IDOK");
            });
        // The right click at the tab host's centre opens the first scripted window; an empty
        // string from run means every step was met.
        QCOMPARE(tab.run([&] { RightClick(app->tabHost(), app->tabHost()->rect().center()); }), QString());
        std::string kept;
        // rfind at position 0 is a prefix test: any file starting with "broken" other than the
        // project itself is the kept copy. If there are several, the last one listed wins.
        for (const auto& entry : std::filesystem::directory_iterator(home.dir.path()))
            if (entry.path().filename().string().rfind("broken", 0) == 0 && entry.path() != project) kept = entry.path();
        QVERIFY2(!kept.empty(), "the unreadable content was kept aside");
        QVERIFY2(frame->statusMessage().contains(QString::fromStdString(kept)), qPrintable(frame->statusMessage()));
        // The path must be in the frame's own message pane, not in a temporary message shown by
        // the status bar.
        QVERIFY2(frame->statusBar()->currentMessage().isEmpty(), "not a passing message of the bar");
        // All three labels, looked up by object name, must be visible together while the message
        // is shown.
        for (const char* pane : {"ID_INDICATOR_VER", "ID_INDICATOR_PATH", "MessagePane"})
            QVERIFY2(frame->findChild<QLabel*>(pane)->isVisible(), pane);
        // The path pane still names the project itself, not the copy kept aside.
        QCOMPARE(frame->pathPaneToolTip(), QString::fromStdString(project));
    }
};

// QTEST_MAIN supplies main, creates the application and runs each private slot between init and
// cleanup; the moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
