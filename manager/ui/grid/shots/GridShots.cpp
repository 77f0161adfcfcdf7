/*
 * Builds a demo campus from the room table and starts one simulated controller per room, each with
 * a script that sets that room's power, error, motor, fault and delay state. It then opens the
 * manager's project views over the campus in a main window, with the error and log panes docked.
 * It waits until the connected rooms report and the faulty rooms are listed, then grabs the
 * window, panes, menus, a tooltip and the image strips, saving each PNG and collecting its path.
 * The steps build on each other: the link-health shots need room 102 made silent and the column
 * shown first.
 */
#include "manager/ui/grid/shots/GridShots.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <memory>

#include "common/qt/QtDispatcher.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/EventRecorder.h"
#include "manager/link/EventSettings.h"
#include "manager/model/Data.h"
#include "manager/model/SiteKey.h"
#include "manager/ui/grid/ProjectViews.h"
#include "manager/ui/grid/StatusGridView.h"
#include "manager/ui/grid/StatusImages.h"
#include "sim/keldra/KeldraSimulator.h"

namespace talvo::ui {

namespace {

using sim::ActionKind;
using sim::MotorCommand;
using sim::ScriptEntry;

// One room of the demo: its tab, group and site names, the states the script gives its controller,
// and the site's note. The room's position in kRooms is also the simulator index of its
// controller.
struct Room {
    const char* tab;
    const char* group;
    const char* site;
    int power;      // PWR bits
    int errors;     // ERR bits
    int screen;     // 0 stopped, 1 up, 2 down
    int lift;
    int fault;      // 0 none, 1 silent, 2 refuses
    const char* note;
    int delayMs = 0; // replies this much later (a slow link)
};

// Buildings, floors and rooms of the demo campus.
const Room kRooms[] = {
    {"Hanbit Hall", "1F", "101 Lecture", 0x07, 0, 2, 0, 0, "Projector lamp replaced 2026-11-02\\nhttps://helpdesk.example.test/rooms/101"},
    {"Hanbit Hall", "1F", "102 Seminar", 0x01, 0, 0, 1, 0, "Key at the front desk"},
    {"Hanbit Hall", "1F", "103 Lab", 0x05, 0x04, 0, 0, 0, ""},
    {"Hanbit Hall", "2F", "201 Lecture", 0x00, 0, 0, 0, 0, ""},
    {"Hanbit Hall", "2F", "202 Lecture", 0x03, 0x02, 1, 2, 0, "", 300},
    {"Hanbit Hall", "2F", "203 Studio", 0, 0, 0, 0, 1, "Controller moved to the new rack"},
    {"Hanbit Hall", "3F", "301 Hall", 0, 0, 0, 0, 2, ""},
    {"Saebyeol Hall", "B1", "B101 Auditorium", 0x07, 0x11, 0, 0, 0, ""},
    {"Saebyeol Hall", "B1", "B102 Practice", 0, 0, 0, 0, 1, ""},
};

// Turns each room's non-zero fields into entries aimed at that room's controller only; motor value
// 1 drives the screen and value 2 the lift. For 202 Lecture (power 0x03, errors 0x02, screen 1,
// lift 2, delay 300) that gives five entries: Power 0x03, Error 0x02, Motor 1 Up, Motor 2 Down and
// Delay 300.
std::vector<ScriptEntry> Script() {
    std::vector<ScriptEntry> script;
    auto add = [&](int index, ActionKind kind, int value, MotorCommand motor = MotorCommand::Stop) {
        ScriptEntry e;
        e.first = e.last = index;
        e.action.kind = kind;
        e.action.value = value;
        e.action.motor = motor;
        script.push_back(e);
    };
    for (int i = 0; i < int(std::size(kRooms)); ++i) {
        const Room& r = kRooms[i];
        if (r.power) add(i, ActionKind::Power, r.power);
        if (r.errors) add(i, ActionKind::Error, r.errors);
        if (r.screen) add(i, ActionKind::Motor, 1, r.screen == 1 ? MotorCommand::Up : MotorCommand::Down);
        if (r.lift) add(i, ActionKind::Motor, 2, r.lift == 1 ? MotorCommand::Up : MotorCommand::Down);
        if (r.fault == 1) add(i, ActionKind::Silent, 0);
        if (r.fault == 2) add(i, ActionKind::Refuse, 10);
        if (r.delayMs) add(i, ActionKind::Delay, r.delayMs);
    }
    return script;
}

// Keeps the event loop running in 10 ms steps until pred holds; returns false once more than ms
// milliseconds have passed.
bool WaitFor(const std::function<bool()>& pred, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

// Only a file that was actually written goes into the list that WriteGridShots returns.
bool Save(const QPixmap& pixmap, const std::string& path, std::vector<std::string>& written) {
    if (!pixmap.save(QString::fromStdString(path))) return false;
    written.push_back(path);
    return true;
}

} // namespace

std::vector<std::string> WriteGridShots(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> written;
    sim::KeldraSimOptions options;
    options.count = int(std::size(kRooms));
    options.timing.motorRunTime = std::chrono::minutes(10); // the motors are still running for the picture
    options.script = Script();
    sim::CKeldraSimulator simulator(options);
    std::string error;
    // A simulator that does not start ends the run with an empty list, which main counts as no
    // files written.
    if (!simulator.Start(&error)) return written;

    CData data(folder + "/", "talvomon", folder + "/shots.key");
    data.settings.errorProj = data.settings.errorMem = true;
    // Each room's tab and group are created on their first mention, and the scans then find their
    // positions by name, so later rooms of the same building and floor reuse them. A scan stops at
    // the matching name or when the lookup fails. Each site points at its own controller's local
    // port.
    for (int i = 0; i < int(std::size(kRooms)); ++i) {
        const Room& r = kRooms[i];
        if (data.model.IsModelNameFree(r.tab, -1)) data.model.AddModel(r.tab);
        int m = 0;
        for (MODELINFO info; data.model.GetModel(m, info) && info.name != r.tab;)
            ++m;
        if (data.model.IsGroupNameFree(MODEL_TYPE_KELDRA, m, r.group, -1)) data.model.AddGroup(m, r.group);
        int g = 0;
        for (GROUPINFO info; data.model.GetGroup(m, g, info) && info.name != r.group;)
            ++g;
        data.model.AddSite(m, g, r.site, "127.0.0.1:" + std::to_string(simulator.GetPort(i)), "", r.note);
    }
    // Model 0 is the first room's tab, so the empty floor lands in the first building.
    data.model.AddGroup(0, "4F"); // a floor without rooms yet
    data.openFile.openPath = folder + "/campus.xml";

    CQtDispatcher dispatcher;
    keldra::CErrorWatchSettings errorWatch;
    errorWatch.Set(true, true, true, true);
    keldra::CManagerEventSettings eventSettings(data.settings);
    keldra::CEventRecorder recorder(eventSettings, errorWatch);

    QMainWindow window;
    window.setWindowTitle("Talvomon");
    // The views make the host, the error pane and the log pane; the panes are then put into docks
    // around the host, which becomes the central widget.
    CProjectViews views(ProjectViewServices{dispatcher, data, recorder, errorWatch, {}, {}}, &window);
    CErrorPane* errorPane = views.ErrorPane();
    CLogPane* logPane = views.LogPane();
    CTabHost* host = views.Host();
    auto* errorDock = new QDockWidget(&window);
    errorDock->setObjectName("ErrorDock");
    errorDock->setWidget(errorPane);
    window.addDockWidget(Qt::LeftDockWidgetArea, errorDock);
    auto* logDock = new QDockWidget(&window);
    logDock->setObjectName("LogDock");
    logDock->setWidget(logPane);
    QObject::connect(logPane, &CLogPane::titleChanged, logDock, &QDockWidget::setWindowTitle);
    window.addDockWidget(Qt::BottomDockWidgetArea, logDock);
    window.setCentralWidget(host);
    window.resize(1480, 720);
    window.resizeDocks({errorDock}, {240}, Qt::Horizontal);
    window.resizeDocks({logDock}, {190}, Qt::Vertical);
    window.show();
    // The tabs are created from the project, and the first one is made current so the grid
    // pictures show it.
    views.RebuildView();
    host->setCurrentIndex(0);

    CStatusGridView* view = host->View(0);
    // Done when six rows across all tabs are connected with a non-zero first record byte, the
    // error pane has two top-level items, and it holds the three faulty rooms: 203 Studio (0,1,2),
    // 301 Hall (0,2,0) and B102 Practice (1,0,1). Six is the nine rooms less those three.
    auto settled = [&] {
        int shown = 0, listed = 0;
        for (int v = 0; v < host->ViewCount(); ++v)
            for (const auto& row : host->View(v)->GridModel()->CommandRows())
                shown += row.link && row.link->IsConnected() && row.link->GetCurrentRecord()[0] != 0;
        for (int t = 0; t < errorPane->Tree()->topLevelItemCount(); ++t)
            listed += 1;
        return shown == 6 && listed == 2 && errorPane->Items().Find(MakeSiteKey(0, 1, 2)) &&
               errorPane->Items().Find(MakeSiteKey(0, 2, 0)) && errorPane->Items().Find(MakeSiteKey(1, 0, 1));
    };
    // The result is not checked: after 15 s the pictures are taken as things stand.
    WaitFor(settled, 15000);
    // The first room with its events in the log pane, the description on the second tab.
    view->SelectKey(MakeSiteKey(0, 0, 0));
    QTest::qWait(50);

    Save(window.grab(), folder + "/talvomon-grid" + suffix, written);
    Save(errorPane->grab(), folder + "/talvomon-error-pane" + suffix, written);
    Save(logPane->grab(), folder + "/talvomon-log-pane" + suffix, written);
    // The log pane's second tab holds the room's note. It is grabbed on its own, then the pane is
    // switched back so later pictures show the events.
    logPane->Tabs()->setCurrentIndex(1);
    QTest::qWait(20);
    Save(logPane->grab(), folder + "/talvomon-log-pane-notes" + suffix, written);
    logPane->Tabs()->setCurrentIndex(0);

    // The context menu with its control submenu open, beside the grid.
    std::unique_ptr<QMenu> menu(view->BuildContextMenu(nullptr));
    // The menu is shown at the screen's corner and its first action's submenu to its right. Both
    // are grabbed and painted side by side on a transparent pixmap as tall as the taller of the
    // two.
    menu->popup(QPoint(0, 0));
    QTest::qWait(20);
    QMenu* control = menu->actions().first()->menu();
    control->popup(QPoint(menu->width(), 0));
    QTest::qWait(20);
    QPixmap both(menu->width() + control->width(), std::max(menu->height(), control->height()));
    both.fill(Qt::transparent);
    {
        QPainter p(&both);
        p.drawPixmap(0, 0, menu->grab());
        p.drawPixmap(menu->width(), 0, control->grab());
    }
    Save(both, folder + "/talvomon-grid-menu" + suffix, written);
    control->hide();
    menu->hide();
    // The column titles' menu (a right-click on them).
    std::unique_ptr<QMenu> headerMenu(view->BuildHeaderMenu(nullptr));
    // The header menu is popped alone at the same corner, once the grid menus are hidden.
    headerMenu->popup(QPoint(0, 0));
    QTest::qWait(20);
    Save(headerMenu->grab(), folder + "/talvomon-grid-header-menu" + suffix, written);
    headerMenu->hide();

    // Link health: the column shown, a room whose link turned weak (102 falls silent now and
    // is still connected a while), its tooltip and the log pane's header line.
    sim::SimAction silent;
    silent.kind = ActionKind::Silent;
    // Controller 1 is room 102. Making it silent starts the slide towards the weak-link mark that
    // the wait below looks for.
    simulator.Apply(1, silent);
    // Every tab shows the column, and the wider window keeps it in view.
    for (int v = 0; v < host->ViewCount(); ++v)
        host->View(v)->ShowLinkHealthColumn(true);
    window.resize(1580, 720); // room for the column
    // Room 102 is tab 0, group 0, site 1.
    const uint32_t weakKey = MakeSiteKey(0, 0, 1);
    const QModelIndex weakRow = view->GridModel()->FindRow(weakKey);
    const qint64 weakImage = StatusIcon(grid::kImageWeakLink).cacheKey();
    // Icons are compared by cache key: the wait ends when the connection cell's picture is the
    // weak-link image, or after 25 s.
    WaitFor(
        [&] {
            return view->GridModel()->data(weakRow.siblingAtColumn(grid::kColConnection), Qt::DecorationRole)
                       .value<QIcon>()
                       .cacheKey() == weakImage;
        },
        25000);
    view->SelectKey(weakKey);
    // Scrolled back to the left edge so the site names stay in the picture beside the new column.
    view->horizontalScrollBar()->setValue(0);
    logPane->RefreshHealth();
    QTest::qWait(50);
    Save(window.grab(), folder + "/talvomon-grid-linkhealth" + suffix, written);
    Save(logPane->grab(), folder + "/talvomon-log-pane-linkhealth" + suffix, written);
    // The tooltip is shown at the centre of room 102's site cell, with the row's own tooltip text.
    const QRect cell = view->visualRect(weakRow.siblingAtColumn(grid::kColSite));
    const QPoint tipAt = view->viewport()->mapToGlobal(cell.center());
    QToolTip::showText(tipAt, view->GridModel()->data(weakRow, Qt::ToolTipRole).toString(), view->viewport());
    QTest::qWait(50);
    // A window grab does not include the tooltip, which is a separate top-level widget. Each
    // visible tooltip label is therefore painted into a fresh window grab at its position, mapped
    // into the window.
    for (QWidget* tip : QApplication::topLevelWidgets()) {
        if (!tip->inherits("QTipLabel") || !tip->isVisible()) continue;
        QPixmap scene = window.grab();
        {
            QPainter p(&scene);
            p.drawPixmap(window.mapFromGlobal(tip->pos()), tip->grab());
        }
        Save(scene, folder + "/talvomon-grid-tooltip" + suffix, written);
    }
    QToolTip::hideText();

    // The status image strip, scaled to three times its size.
    QPixmap strip = StatusImageStrip().scaled(StatusImageStrip().size() * 3);
    Save(strip, folder + "/talvomon-grid-images" + suffix, written);
    // The link-quality icons, one per level from 0 up, are drawn side by side on white and then
    // scaled three times.
    QPixmap bars(kImageSize * grid::kLinkQualityCount, kImageSize);
    bars.fill(Qt::white);
    {
        QPainter p(&bars);
        for (int q = 0; q < grid::kLinkQualityCount; ++q)
            p.drawPixmap(q * kImageSize, 0, LinkQualityIcon(q).pixmap(kImageSize, kImageSize));
    }
    Save(bars.scaled(bars.size() * 3), folder + "/talvomon-grid-link-quality" + suffix, written);
    window.close();
    return written;
}

} // namespace talvo::ui
