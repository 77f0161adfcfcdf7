// Alarms in Talvomon's window through mouse and keys: a right-click on a room that cannot be
// reached acknowledges it with a note, the grid, the error pane and the tray show it, the pane
// can hide known rooms, and maintenance is planned for a group from its row.
#include <QAction>
#include <QSystemTrayIcon>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "common/qt/UiDriver.h"
#include "manager/alerts/CompanionFile.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/MainFrm.h"
#include "manager/ui/TrayCtrl.h"
#include "manager/ui/grid/ErrorPane.h"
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

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A project of the hall "North" whose floor "Floor 1" holds the rooms (name, address).
std::string WriteNorth(const std::string& path, const std::vector<std::pair<std::string, std::string>>& rooms) {
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"North\">\n"
           "    <group name=\"Floor 1\">\n";
    for (const auto& [name, addr] : rooms)
        out << "      <site name=\"" << name << "\" addr=\"" << addr << "\" link=\"\" desc=\"\"/>\n";
    out << "    </group>\n  </model>\n</root>\n";
    return path;
}

QTreeWidgetItem* PaneItem(CErrorPane* pane, const QString& startsWith) {
    for (QTreeWidgetItem* item : pane->Tree()->findItems(startsWith, Qt::MatchStartsWith | Qt::MatchRecursive))
        return item;
    return nullptr;
}

} // namespace

class AlertWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::CKeldraSimulator> m_sim;
    std::string Room(int index) const { return "127.0.0.1:" + std::to_string(m_sim->GetPort(index)); }

private slots:
    void init() {
        sim::KeldraSimOptions options;
        options.count = 2;
        m_sim = std::make_unique<sim::CKeldraSimulator>(options);
        std::string error;
        QVERIFY2(m_sim->Start(&error), error.c_str());
        sim::SimAction silent;
        silent.kind = sim::ActionKind::Silent;
        m_sim->Apply(1, silent);
    }
    void cleanup() { m_sim.reset(); }

    void aRoomIsAcknowledgedFromItsRowAndTheWindowShowsIt() {
        Home home;
        AppOptions options = home.options();
        options.projectPath = WriteNorth(home.dir.file("campus.xml"), {{"101", Room(0)}, {"102", Room(1)}});
        auto app = StartManager(options);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North"), 5000);
        CStatusGridView* view = Grid(*app, "North");
        alerts::CAlertCenter& center = app->core()->Alerts();
        const alerts::RoomName room102{"North", "Floor 1", "102"};
        QTRY_VERIFY_WITH_TIMEOUT(center.Mark(room102) == alerts::RoomMark::Alarm, 15000);
        CErrorPane* pane = app->errorPane();
        QTRY_VERIFY_WITH_TIMEOUT(PaneItem(pane, "102"), 5000);
        QVERIFY2(PaneItem(pane, "102")->text(0).contains(QStringLiteral("unreachable, since ")),
                 qPrintable(PaneItem(pane, "102")->text(0)));
        QCOMPARE(app->frame()->tray()->colour(), int(alerts::TrayColour::Red));

        // The menu of the healthy room offers no acknowledgement; that of the silent one does.
        bool offeredOnHealthy = true;
        CModalScript healthy;
        healthy.then(CModalScript::Named("IDR_VIEWLISTKELDRA_MENU"), [&](QWidget* w) {
            auto* ack = w->findChild<QAction*>(QStringLiteral("IDM_ALERT_ACKNOWLEDGE"));
            offeredOnHealthy = !ack || ack->isEnabled();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        QTRY_VERIFY_WITH_TIMEOUT(center.Mark(alerts::RoomName{"North", "Floor 1", "101"}) ==
                                     alerts::RoomMark::Healthy,
                                 5000);
        QCOMPARE(healthy.run([&] { RightClick(view->viewport(), RowPoint(view, MakeSiteKey(0, 0, 0))); }), QString());
        QVERIFY2(!offeredOnHealthy, "a healthy room has nothing to acknowledge");

        CModalScript ack;
        ack.then(CModalScript::Named("IDR_VIEWLISTKELDRA_MENU"), ChooseEntry("IDM_ALERT_ACKNOWLEDGE"))
            .then(CModalScript::Named("IDD_ALERT_ACK"), [](QWidget* dlg) {
                TypeInto(dlg, "IDC_ACK_EDIT_NOTE", "switch port broken");
                ClickButton(dlg, "IDOK");
            });
        QCOMPARE(ack.run([&] { RightClick(view->viewport(), RowPoint(view, MakeSiteKey(0, 0, 1))); }), QString());
        QCOMPARE(center.Mark(room102), alerts::RoomMark::Acknowledged);
        QVERIFY2(PaneItem(pane, "102")->text(0).contains(QStringLiteral("switch port broken")),
                 qPrintable(PaneItem(pane, "102")->text(0)));
        QCOMPARE(app->frame()->tray()->colour(), int(alerts::TrayColour::Amber));
        QVERIFY(app->frame()->tray()->icon()->toolTip().contains(QStringLiteral("0 alarms, 1 acknowledged")));
        // Everyone sees it: the companion file beside the project holds it.
        const std::string companion = ReadFile(alerts::CompanionNameOf(options.projectPath));
        QVERIFY2(companion.find("note=\"switch port broken\"") != std::string::npos, companion.c_str());

        // The pane's menu hides the known rooms, and shows them again.
        const QPoint itemAt = pane->Tree()->visualItemRect(PaneItem(pane, "102")).center();
        CModalScript hide;
        hide.then(CModalScript::Named("IDR_PANEERROR_MENU"), ChooseEntry("IDM_ALERT_HIDEKNOWN"));
        QCOMPARE(hide.run([&] { RightClick(pane->Tree()->viewport(), itemAt); }), QString());
        QVERIFY(PaneItem(pane, "102")->isHidden());

        // Maintenance for the whole group from its row, starting now.
        CModalScript maintenance;
        maintenance.then(CModalScript::Named("IDR_VIEWLISTKELDRA_MENU"), ChooseEntry("IDM_ALERT_MAINTENANCE"))
            .then(CModalScript::Named("IDD_ALERT_MAINT"), [](QWidget* dlg) {
                TypeInto(dlg, "IDC_MAINT_EDIT_NOTE", "new projectors");
                ClickButton(dlg, "IDOK");
            });
        const QPoint groupRow =
            view->visualRect(view->GridModel()->index(0, grid::kColSite, view->GridModel()->TabIndexRow())).center();
        QCOMPARE(maintenance.run([&] { RightClick(view->viewport(), groupRow); }), QString());
        QVERIFY(center.ShutdownSkips(alerts::RoomName{"North", "Floor 1", "101"}));
        QCOMPARE(center.Mark(room102), alerts::RoomMark::Maintenance);
    }

    // The pane takes the rooms' changes in batches; a room whose line is made by a batch wears
    // its mark from its first picture on, not only after the next change of marks.
    void aRoomInMaintenanceIsNeverPaintedWithoutItsMark() {
        Home home;
        AppOptions options = home.options();
        options.projectPath = WriteNorth(home.dir.file("campus.xml"), {{"102", Room(1)}});
        auto app = StartManager(options);
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(Grid(*app, "North"), 5000);
        alerts::CAlertCenter& center = app->core()->Alerts();
        const alerts::Seconds now = center.Now();
        center.AddMaintenance(alerts::RoomScope{"North", "Floor 1", ""}, now - 60, now + 3600, "new projectors", false);
        app->frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->frame()));
        // Every picture of the tree is looked at as it is painted, without asking the pane
        // (which would hand its held changes over first).
        auto* tree = app->errorPane()->findChild<QTreeWidget*>(QStringLiteral("ErrorTree"));
        QVERIFY(tree && tree->isVisible());
        struct PaintWatch : QObject {
            QTreeWidget* tree;
            int marked = 0;
            QStringList unmarked;
            explicit PaintWatch(QTreeWidget* t) : tree(t) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() != QEvent::Paint) return false;
                for (QTreeWidgetItem* item : tree->findItems(QStringLiteral("102"), Qt::MatchStartsWith | Qt::MatchRecursive)) {
                    if (item->text(0).contains(QStringLiteral("[in maintenance]")))
                        ++marked;
                    else
                        unmarked << item->text(0);
                }
                return false;
            }
        } watch(tree);
        tree->viewport()->installEventFilter(&watch);
        QTRY_VERIFY_WITH_TIMEOUT(center.Mark(alerts::RoomName{"North", "Floor 1", "102"}) ==
                                     alerts::RoomMark::Maintenance,
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT(watch.marked > 0, 5000);
        tree->viewport()->removeEventFilter(&watch);
        QVERIFY2(watch.unmarked.isEmpty(), qPrintable(watch.unmarked.join(QStringLiteral(" / "))));
    }
};

QTEST_MAIN(AlertWindowTest)
#include "AlertWindowTest.moc"
