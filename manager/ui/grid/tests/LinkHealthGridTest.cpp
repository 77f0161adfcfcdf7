// Link health in the window, through the input a technician uses: the column chosen in the
// column titles' menu (a right-click and a click), the row's tooltip (the mouse resting on a
// room), the log pane's header for a room chosen with a click, and the weak-link mark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <filesystem>

#include "GridTestSupport.h"
#include "manager/grid/LinkHealthCells.h"
#include "manager/ui/grid/StatusImages.h"

using namespace gridtest;
using namespace talvo;

namespace {

// The window-system door for mouse input: the event goes through the platform as a real
// click would, so a right button also brings the context menu.
QPoint InWindow(QWidget* widget, const QPoint& local) {
    return widget->mapTo(widget->window(), local);
}
void Click(QWidget* widget, const QPoint& local, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(widget->window()->windowHandle(), button, {}, InWindow(widget, local));
}
void Hover(QWidget* widget, const QPoint& local) {
    QTest::mouseMove(widget->window()->windowHandle(), InWindow(widget, local));
}

// When the popup menu comes up, clicks its item with this object name.
void ClickMenuItemWhenShown(const QString& name, bool* clicked) {
    // The timers hold the poll; the poll holds only itself weakly, so it goes with the last timer.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [name, clicked, self = std::weak_ptr(poll)](int left) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* action = menu ? menu->findChild<QAction*>(name) : nullptr;
        if (action && menu->isVisible()) {
            *clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
        if (menu && left <= 0) menu->close(); // no such item: the test goes on and fails
        if (auto again = self.lock(); again && left > 0)
            QTimer::singleShot(20, [again, left] { (*again)(left - 20); });
    };
    QTimer::singleShot(20, [poll] { (*poll)(5000); });
}

class LinkHealthGrid : public ::testing::Test {
protected:
    void SetUp() override {
        UseBuiltLanguage("English");
        // The column choice lives in the per-user store: a private one for each test.
        home = (std::filesystem::temp_directory_path() / ("talvo-linkhealth-" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("TALVO_USER_CONFIG_DIR", home.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TALVO_USER_CONFIG_DIR");
        std::filesystem::remove_all(home);
    }
    std::string home;
};

sim::ScriptEntry At(double seconds, int controller, sim::ActionKind kind, int value = 0) {
    sim::ScriptEntry e;
    e.atSeconds = seconds;
    e.first = e.last = controller;
    e.action.kind = kind;
    e.action.value = value;
    return e;
}

QRect RowRect(ui::CStatusGridView* view, const QModelIndex& row, int column) {
    return view->visualRect(row.siblingAtColumn(column));
}

} // namespace

TEST_F(LinkHealthGrid, TheColumnIsHiddenUntilChosenInTheColumnTitlesMenuForEveryTabAndTheNextStart) {
    CGridFixture f(2, {At(0, 1, sim::ActionKind::Delay, 60)});
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}, {"South", "Floor 1", "201", 1}});
    f.Open();
    ui::CStatusGridView* north = f.ViewNamed("North");
    ui::CStatusGridView* south = f.ViewNamed("South");
    EXPECT_FALSE(north->IsLinkHealthColumnShown());
    EXPECT_FALSE(south->IsLinkHealthColumnShown());
    EXPECT_EQ(north->GridModel()->headerData(grid::kColHealth, Qt::Horizontal).toString(), "Link Health");

    // A right-click on the column titles, then a click on "Show Link Health".
    bool clicked = false;
    ClickMenuItemWhenShown("IDM_VIEWLIST_KELDRA_LINKHEALTH", &clicked);
    QHeaderView* header = north->header();
    Click(header->viewport(), QPoint(header->sectionViewportPosition(grid::kColSite) + 10, header->height() / 2),
          Qt::RightButton);
    ASSERT_TRUE(WaitFor([&] { return clicked && north->IsLinkHealthColumnShown(); }, 10s));
    EXPECT_TRUE(south->IsLinkHealthColumnShown()) << "one choice for every tab";
    EXPECT_TRUE(grid::LinkHealthColumnChosen()) << "kept for the next start";

    // The rooms' round trips appear with their quality pictures.
    QModelIndex r101 = f.RowOf(north, "Floor 1", "101");
    QModelIndex r201 = f.RowOf(south, "Floor 1", "201");
    ASSERT_TRUE(WaitFor([&] { return !f.Cell(north, r101, grid::kColHealth).empty(); }, 15s));
    ASSERT_TRUE(WaitFor([&] { return !f.Cell(south, r201, grid::kColHealth).empty(); }, 15s));
    const std::string fast = f.Cell(north, r101, grid::kColHealth);
    const std::string slow = f.Cell(south, r201, grid::kColHealth);
    EXPECT_NE(fast.find(" ms"), std::string::npos) << fast;
    EXPECT_LT(std::stod(fast), 60.0) << fast;
    EXPECT_GE(std::stod(slow), 60.0) << "the simulator delays this room by 60 ms: " << slow;
    EXPECT_LE(std::stod(slow), 140.0) << slow;
    const QVariant picture = north->GridModel()->data(r101.siblingAtColumn(grid::kColHealth), Qt::DecorationRole);
    ASSERT_TRUE(picture.canConvert<QIcon>());
    EXPECT_EQ(picture.value<QIcon>().cacheKey(), ui::LinkQualityIcon(grid::kQualityGood).cacheKey());

    // A grid made later (the next project, the next start) shows the column as chosen.
    f.host->CloseAllTabs();
    f.host->CreateAllTabs();
    EXPECT_TRUE(f.ViewNamed("North")->IsLinkHealthColumnShown());

    // The same menu hides it again.
    clicked = false;
    north = f.ViewNamed("North");
    header = north->header();
    ClickMenuItemWhenShown("IDM_VIEWLIST_KELDRA_LINKHEALTH", &clicked);
    Click(header->viewport(), QPoint(header->sectionViewportPosition(grid::kColSite) + 10, header->height() / 2),
          Qt::RightButton);
    ASSERT_TRUE(WaitFor([&] { return clicked && !north->IsLinkHealthColumnShown(); }, 10s));
    EXPECT_FALSE(f.ViewNamed("South")->IsLinkHealthColumnShown());
    EXPECT_FALSE(grid::LinkHealthColumnChosen());
}

TEST_F(LinkHealthGrid, TheMouseRestingOnARoomShowsItsLinkHealth) {
    CGridFixture f(1);
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}});
    f.Open();
    ui::CStatusGridView* view = f.ViewNamed("North");
    QModelIndex r101 = f.RowOf(view, "Floor 1", "101");
    ASSERT_TRUE(WaitFor([&] { return f.Connected(view, r101); }));
    ASSERT_TRUE(WaitFor([&] { return view->GridModel()->Site(r101)->GetLink()->GetHealth().requests >= 2; }));
    const QRect site = RowRect(view, r101, grid::kColSite);
    // The mouse comes to rest on the room; the tooltip follows after a moment.
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        Hover(view->viewport(), site.center() + QPoint(attempt, 0));
        shown = WaitFor([&] { return QToolTip::isVisible() && QToolTip::text().contains("Round trip"); }, 4s);
    }
    ASSERT_TRUE(shown) << QToolTip::text().toStdString();
    const std::string tip = QToolTip::text().toStdString();
    EXPECT_NE(tip.find("No reply: 0 % of the last"), std::string::npos) << tip;
    EXPECT_NE(tip.find("Last reply "), std::string::npos) << tip;
    EXPECT_NE(tip.find("Reconnects today: 0"), std::string::npos) << tip;
    QToolTip::hideText();
}

TEST_F(LinkHealthGrid, AClickedRoomsLinkHealthHeadsTheLogPaneAndASilentRoomIsMarkedBeforeItDrops) {
    CGridFixture f(2);
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}, {"North", "Floor 1", "102", 1}});
    f.Open();
    f.logPane->show();
    ui::CStatusGridView* view = f.ViewNamed("North");
    QModelIndex r102 = f.RowOf(view, "Floor 1", "102");
    ASSERT_TRUE(WaitFor([&] { return f.Connected(view, r102); }));
    EXPECT_TRUE(f.logPane->HealthHeader()->isHidden()) << "no room is shown yet";

    Click(view->viewport(), RowRect(view, r102, grid::kColSite).center());
    ASSERT_TRUE(WaitFor([&] { return f.logPane->Title() == "North :: Floor 1 - 102"; }, 5s))
        << "the click chose the room: " << f.logPane->Title().toStdString();
    QLabel* header = f.logPane->HealthHeader();
    ASSERT_TRUE(WaitFor([&] { return header->isVisible() && header->text().contains("Round trip"); }, 5s))
        << header->text().toStdString();
    EXPECT_TRUE(header->text().contains("Reconnects today: 0")) << header->text().toStdString();

    // The room falls silent: the header counts the time since its last reply, the room is
    // marked weak while it is still connected, and only later does its link drop.
    f.sim->Apply(1, [] {
        sim::SimAction silent;
        silent.kind = sim::ActionKind::Silent;
        return silent;
    }());
    ASSERT_TRUE(WaitFor([&] { return header->text().contains("Last reply 3 s ago"); }, 10s))
        << header->text().toStdString();
    auto connectionImage = [&] {
        return view->GridModel()->data(r102.siblingAtColumn(grid::kColConnection), Qt::DecorationRole)
            .value<QIcon>()
            .cacheKey();
    };
    ASSERT_TRUE(WaitFor([&] { return connectionImage() == ui::StatusIcon(grid::kImageWeakLink).cacheKey(); }, 15s))
        << "the weak-link mark";
    EXPECT_TRUE(view->GridModel()->Site(r102)->GetLink()->IsConnected()) << "marked before the drop";
    EXPECT_TRUE(header->text().startsWith("Weak link")) << header->text().toStdString();
    ASSERT_TRUE(WaitFor([&] { return connectionImage() == ui::StatusIcon(grid::kImageNotConnected).cacheKey(); }, 25s));
    EXPECT_TRUE(WaitFor([&] { return header->text().startsWith("Not connected"); }, 3s)) << header->text().toStdString();
    // The other room stays as it was.
    QModelIndex r101 = f.RowOf(view, "Floor 1", "101");
    EXPECT_EQ(view->GridModel()->data(r101.siblingAtColumn(grid::kColConnection), Qt::DecorationRole)
                  .value<QIcon>()
                  .cacheKey(),
              ui::StatusIcon(grid::kImageConnected).cacheKey());
}
