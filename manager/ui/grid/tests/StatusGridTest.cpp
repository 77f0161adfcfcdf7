// The status grid, its commands and both panes against simulated rooms.
#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "GridTestSupport.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/model/SiteKey.h"

using namespace gridtest;
using talvo::MakeSiteKey;
using talvo::grid::GridSelection;
using talvo::sim::ActionKind;
using talvo::sim::MotorCommand;
using talvo::sim::SimAction;
namespace grid = talvo::grid;

namespace {

// Builds an action that sets a controller's power bits from the raw value. In the first test, 0x05
// turns the System and Projector cells On and leaves the PC cell Off.
SimAction Power(int bits) {
    SimAction a;
    a.kind = ActionKind::Power;
    a.value = bits;
    return a;
}
// Builds an action that sets a controller's error bits from the raw value. In the first test, 0x05
// shows as "Projector error, Keypad error" in the error column.
SimAction Error(int bits) {
    SimAction a;
    a.kind = ActionKind::Error;
    a.value = bits;
    return a;
}
// The motor number goes in value and the command in its own field. Motor(1, Down) changes only the
// Motor1 column, and Motor2 stays "Stopped".
SimAction Motor(int motor, MotorCommand command) {
    SimAction a;
    a.kind = ActionKind::Motor;
    a.value = motor;
    a.motor = command;
    return a;
}
// Makes the simulated controller stop answering. The room then stays unconnected until a Speak
// action.
SimAction Silent() {
    SimAction a;
    a.kind = ActionKind::Silent;
    return a;
}
// Makes a silent controller answer again. The pane test uses it to bring a room back and watch it
// leave the error pane.
SimAction Speak() {
    SimAction a;
    a.kind = ActionKind::Speak;
    return a;
}

// One simulated controller that never answers, from the start.
std::vector<talvo::sim::ScriptEntry> SilentFromStart(int index) {
    // With first and last both set to index, the one entry covers a single controller, so every
    // other controller in the fixture still answers.
    std::vector<talvo::sim::ScriptEntry> script(1);
    script[0].first = index;
    script[0].last = index;
    script[0].action = Silent();
    return script;
}

// Matches on the command number each action carries in its data and returns null when none has it.
// Only the first lookup is asserted; later lookups assume the action exists.
QAction* FindAction(QMenu* menu, int command) {
    for (QAction* a : menu->findChildren<QAction*>())
        if (a->data().toInt() == command) return a;
    return nullptr;
}

} // namespace

// Each test starts from the built English texts, so cells compare against strings such as "Off"
// and "On". The language-file test replaces this source with its own.
class StatusGrid : public ::testing::Test {
protected:
    void SetUp() override { UseBuiltLanguage("English"); }
};

TEST_F(StatusGrid, ARoomSwitchingPowerMotorsAndErrorsChangesOnlyItsRow) {
    // The fixture's argument is the number of simulated controllers. The fourth field of each room
    // is its controller index, the same index sim->Apply and Writes take.
    CGridFixture f(3);
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}, {"North", "Floor 1", "102", 1}, {"North", "Floor 1", "103", 2}});
    f.Open();
    auto* view = f.ViewNamed("North");
    ASSERT_NE(view, nullptr);
    // Rows are found by group and site name. An empty site name, as used in other tests, gives the
    // group's own row.
    QModelIndex r101 = f.RowOf(view, "Floor 1", "101"), r102 = f.RowOf(view, "Floor 1", "102"),
                r103 = f.RowOf(view, "Floor 1", "103");
    ASSERT_TRUE(WaitFor([&] { return f.Connected(view, r101) && f.Connected(view, r102) && f.Connected(view, r103); }))
        << "every room connects and reports its status";
    // Before any action, room 102 reads Off with state -1. After power, motor and error changes
    // the state becomes 1.
    EXPECT_EQ(f.Cell(view, r102, grid::kColSystem), "Off");
    EXPECT_EQ(f.Cell(view, r102, grid::kColInfo), "KELDRA-LR200  V1.4.9.2");
    EXPECT_EQ(view->GridModel()->data(r102.siblingAtColumn(grid::kColState)).toInt(), -1);

    // The spies attach only after all three rooms report, so connection updates are not counted.
    // From here every change must come from room 102.
    QSignalSpy changed(view->GridModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(view->GridModel(), &QAbstractItemModel::modelReset);
    QSignalSpy layout(view->GridModel(), &QAbstractItemModel::layoutChanged);
    // Takes a snapshot of rows 101 and 103 in every column, joined with "|". After the actions the
    // snapshot is compared column by column to prove neither row moved.
    std::vector<std::string> others;
    for (int c = 0; c < grid::kColumnCount; ++c)
        others.push_back(f.Cell(view, r101, c) + "|" + f.Cell(view, r103, c));

    // Index 1 is room 102's controller. Each action waits for its own cell before the next one is
    // applied, so the three updates arrive in a known order.
    f.sim->Apply(1, Power(0x05));
    ASSERT_TRUE(WaitFor([&] { return f.Cell(view, r102, grid::kColProjector) == "On"; }));
    f.sim->Apply(1, Motor(1, MotorCommand::Down));
    ASSERT_TRUE(WaitFor([&] { return f.Cell(view, r102, grid::kColMotor1) == "Down"; }));
    f.sim->Apply(1, Error(0x05));
    ASSERT_TRUE(WaitFor([&] { return f.Cell(view, r102, grid::kColError) == "Projector error, Keypad error"; }));

    EXPECT_EQ(f.Cell(view, r102, grid::kColSystem), "On");
    EXPECT_EQ(f.Cell(view, r102, grid::kColPc), "Off");
    EXPECT_EQ(f.Cell(view, r102, grid::kColMotor2), "Stopped");
    EXPECT_EQ(view->GridModel()->data(r102.siblingAtColumn(grid::kColState)).toInt(), 1);
    EXPECT_FALSE(view->GridModel()->data(r102.siblingAtColumn(grid::kColError), Qt::DecorationRole).isNull());
    // There must be at least one dataChanged per action. The loop then requires each signal to
    // cover a single cell of row 102 under the same parent.
    EXPECT_GE(changed.count(), 3);
    for (const auto& signal : changed) {
        QModelIndex from = signal[0].value<QModelIndex>(), to = signal[1].value<QModelIndex>();
        EXPECT_EQ(from.row(), r102.row()) << "only the room's own row changes";
        EXPECT_EQ(from.parent(), r102.parent());
        // One cell at a time: a view repaints the whole visible grid for a range of cells.
        EXPECT_EQ(to, from) << "columns " << from.column() << " to " << to.column();
    }
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(layout.count(), 0);
    for (int c = 0; c < grid::kColumnCount; ++c)
        EXPECT_EQ(f.Cell(view, r101, c) + "|" + f.Cell(view, r103, c), others[c]) << "column " << c;
    // The room in error is listed in the error pane with the red circle.
    QTreeWidgetItem* item = f.errorPane->Item(MakeSiteKey(0, 0, 1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), "102");
}

TEST_F(StatusGrid, ARoomThatNeverAnswersIsListedUntilItConnects) {
    // Controller 1 (South, Ground, G1) never answers, while controller 0 (North, 101) connects
    // normally.
    CGridFixture f(2, SilentFromStart(1));
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}, {"South", "Ground", "G1", 1}});
    f.Open();
    // This key is the silent room's tab 1, group 0, site 0. Its error-pane item hangs under a
    // group item and a tab item.
    const uint32_t key = MakeSiteKey(1, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return f.errorPane->Item(key) != nullptr; }))
        << "listed after its first failed attempt";
    QTreeWidgetItem* site = f.errorPane->Item(key);
    ASSERT_NE(site->parent(), nullptr);
    EXPECT_EQ(site->parent()->text(0), "Ground");
    EXPECT_EQ(site->parent()->parent()->text(0), "South");
    // Only the South tab item exists because room 101 connected.
    EXPECT_EQ(f.errorPane->Tree()->topLevelItemCount(), 1) << "the connected room is not listed";
    // A site of -1 addresses the group's own item, which the pane shows expanded.
    EXPECT_TRUE(f.errorPane->Item(MakeSiteKey(1, 0, -1))->isExpanded());

    // A double click on the item selects the room's row and its tab.
    f.host->setCurrentIndex(0);
    emit f.errorPane->Tree()->itemDoubleClicked(site, 0);
    auto* south = f.ViewNamed("South");
    EXPECT_EQ(f.host->currentWidget(), south);
    EXPECT_EQ(south->currentIndex().row(), f.RowOf(south, "Ground", "G1").row());

    // Once the room answers, the pane drops its site item and also the group and tab items that
    // are left empty.
    f.sim->Apply(1, Speak());
    ASSERT_TRUE(WaitFor([&] { return f.errorPane->Tree()->topLevelItemCount() == 0; }, 15s))
        << "it leaves the pane, with its empty group and tab items, once connected";
    EXPECT_EQ(f.errorPane->Item(MakeSiteKey(1, 0, -1)), nullptr);
}

TEST_F(StatusGrid, AGroupCommandReachesEverySiteOfTheGroupConnectedOrNot) {
    // Controller 2 (room 103) is silent. The wait below covers only rooms 101 and 102 because 103
    // never connects.
    CGridFixture f(4, SilentFromStart(2));
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0},
                {"North", "Floor 1", "102", 1},
                {"North", "Floor 1", "103", 2},
                {"North", "Floor 2", "201", 3}});
    f.Open();
    auto* view = f.ViewNamed("North");
    ASSERT_TRUE(WaitFor([&] {
        return f.Connected(view, f.RowOf(view, "Floor 1", "101")) && f.Connected(view, f.RowOf(view, "Floor 1", "102"));
    }));
    // Selecting the group row of Floor 1 makes the selection a Group, so the command goes to all
    // three Floor 1 sites.
    view->setCurrentIndex(f.RowOf(view, "Floor 1", ""));
    ASSERT_EQ(view->Selection().kind, GridSelection::Group);
    f.host->RunCommand(view, grid::kCmdFirstControl); // system power on
    // Writes(i) records each write controller i receives as a pair of numbers. The expected pair
    // is compared exactly as listed.
    const std::pair<uint32_t, uint8_t> systemOn{0x025D, 1};
    ASSERT_TRUE(WaitFor([&] {
        // One write each for controllers 0 to 2, which proves the command reaches room 103 even
        // though it never connected.
        return f.Writes(0).size() == 1 && f.Writes(1).size() == 1 && f.Writes(2).size() == 1;
    })) << "the silent room gets the write too";
    EXPECT_EQ(f.Writes(0)[0], systemOn);
    EXPECT_EQ(f.Writes(1)[0], systemOn);
    EXPECT_TRUE(f.Writes(3).empty()) << "the other group's room gets nothing";

    // A site row: only that room. Nothing selected: the whole tab.
    view->setCurrentIndex(f.RowOf(view, "Floor 2", "201"));
    // Command numbers are passed straight to RunCommand. With site row 201 selected, only
    // controller 3 gets a write.
    f.host->RunCommand(view, 417);
    ASSERT_TRUE(WaitFor([&] { return f.Writes(3).size() == 1; }));
    EXPECT_EQ(f.Writes(3)[0], (std::pair<uint32_t, uint8_t>{0x0817, 0x11}));
    // With nothing selected the command covers the whole tab, so rooms 101 and 201 each get a
    // second write.
    view->selectionModel()->clear();
    f.host->RunCommand(view, 413);
    ASSERT_TRUE(WaitFor([&] { return f.Writes(0).size() == 2 && f.Writes(3).size() == 2; }));
    EXPECT_EQ(f.Writes(3)[1], (std::pair<uint32_t, uint8_t>{0x025D, 0}));
    EXPECT_EQ(f.Writes(1).size(), 2u);
}

TEST_F(StatusGrid, TheContextMenuFollowsTheSelection) {
    CGridFixture f(1);
    ASSERT_TRUE(f.started) << f.startError;
    // Index -1 with an empty site name adds only the group Floor 2 with no site, which gives an
    // empty group row to select.
    f.AddRooms({{"North", "Floor 1", "101", 0}, {"North", "Floor 2", "", -1}});
    f.Open();
    auto* view = f.ViewNamed("North");
    // On the tab row, New Site is disabled and Remove is enabled. Clearing the selection also
    // leaves New Site disabled.
    view->setCurrentIndex(view->GridModel()->TabIndexRow());
    std::unique_ptr<QMenu> menu(view->BuildContextMenu(nullptr));
    ASSERT_NE(FindAction(menu.get(), grid::kCmdNewSite), nullptr);
    EXPECT_FALSE(FindAction(menu.get(), grid::kCmdNewSite)->isEnabled()) << "new site needs a group";
    EXPECT_TRUE(FindAction(menu.get(), grid::kCmdRemove)->isEnabled());
    // Command 412's menu text must come from the English texts.
    EXPECT_EQ(FindAction(menu.get(), 412)->text(), "System Power On");
    view->selectionModel()->clear();
    menu.reset(view->BuildContextMenu(nullptr));
    EXPECT_FALSE(FindAction(menu.get(), grid::kCmdNewSite)->isEnabled());

    // A group row is the only selection here that enables New Site.
    view->setCurrentIndex(f.RowOf(view, "Floor 2", ""));
    menu.reset(view->BuildContextMenu(nullptr));
    EXPECT_TRUE(FindAction(menu.get(), grid::kCmdNewSite)->isEnabled());

    // New site under the selected group: a row that connects, a saved project.
    f.dialogs.sites.push_back({"202", f.Address(0), "", "beamer"});
    f.host->RunCommand(view, grid::kCmdNewSite);
    QModelIndex added = f.RowOf(view, "Floor 2", "202");
    ASSERT_TRUE(added.isValid());
    EXPECT_EQ(f.saves, 1);
    EXPECT_TRUE(WaitFor([&] { return f.Connected(view, f.RowOf(view, "Floor 2", "202")); }));

    // The remove question names the site; no leaves everything.
    view->setCurrentIndex(f.RowOf(view, "Floor 2", "202"));
    // With the answer set to no, the question is still recorded as "message | caption" and the row
    // stays.
    f.dialogs.answerYes = false;
    f.host->RunCommand(view, grid::kCmdRemove);
    ASSERT_EQ(f.dialogs.questions.size(), 1u);
    EXPECT_EQ(f.dialogs.questions[0], "Remove the site '202'? | Remove Site");
    EXPECT_TRUE(f.RowOf(view, "Floor 2", "202").isValid());
}

TEST_F(StatusGrid, RemovingAConnectedSiteSendsTheDisconnectBeforeTheRowGoes) {
    CGridFixture f(2);
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}, {"North", "Floor 1", "102", 1}});
    f.Open();
    auto* view = f.ViewNamed("North");
    ASSERT_TRUE(WaitFor([&] { return f.Connected(view, f.RowOf(view, "Floor 1", "102")); }));
    bool sentBeforeRemoval = false;
    // The slot runs on rowsAboutToBeRemoved, while the row still exists. It blocks there for up to
    // 3 s until controller 1 logs the disconnect, so a true result means the datagram went before
    // the row left.
    QObject::connect(view->GridModel(), &QAbstractItemModel::rowsAboutToBeRemoved, [&] {
        // The datagram is on its way when the row is about to go; give the simulator time to log it.
        sentBeforeRemoval = WaitFor([&] { return f.Received(1, talvo::keldra::DEF_KELDRA_TCPMSG_DISCONNECT); }, 3s);
    });
    view->setCurrentIndex(f.RowOf(view, "Floor 1", "102"));
    f.host->RunCommand(view, grid::kCmdRemove);
    EXPECT_TRUE(sentBeforeRemoval);
    EXPECT_FALSE(f.RowOf(view, "Floor 1", "102").isValid());
    // Room 101 must not receive a disconnect when only 102 is removed.
    EXPECT_FALSE(f.Received(0, talvo::keldra::DEF_KELDRA_TCPMSG_DISCONNECT));
    // The model keeps one site in tab 0, group 0.
    EXPECT_EQ(f.data.model.GetSiteCount(0, 0), 1);
    // The remaining site took its new key.
    EXPECT_EQ(view->GridModel()->Key(f.RowOf(view, "Floor 1", "101")), MakeSiteKey(0, 0, 0));
}

TEST_F(StatusGrid, RenamingATabSoItSortsFirstRekeysBothTabsAndCommandsStillReachTheirRooms) {
    // Tab keys follow name order: Hall B is tab 0 and Hall C is tab 1, so C1 starts as (1, 0, 0).
    CGridFixture f(2);
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"Hall B", "Floor 1", "B1", 0}, {"Hall C", "Floor 1", "C1", 1}});
    f.Open();
    auto* b = f.ViewNamed("Hall B");
    auto* c = f.ViewNamed("Hall C");
    ASSERT_TRUE(WaitFor([&] { return f.Connected(b, f.RowOf(b, "Floor 1", "B1")) && f.Connected(c, f.RowOf(c, "Floor 1", "C1")); }));
    EXPECT_EQ(c->GridModel()->Key(f.RowOf(c, "Floor 1", "C1")), MakeSiteKey(1, 0, 0));

    c->selectionModel()->clear();
    // Queues the properties dialog's answer: kind 218 with the new name. The tab-strip test shows
    // that another kind adds nothing.
    f.dialogs.models.push_back({218, "Hall A"});
    f.host->RunCommand(c, grid::kCmdProperties);
    EXPECT_EQ(f.host->tabText(f.host->indexOf(c)), "Hall A");
    // After the rename, "Hall A" sorts first. Its site takes tab 0 and B1 moves to tab 1, while
    // the tab keeps its place in the strip.
    EXPECT_EQ(c->GridModel()->Key(f.RowOf(c, "Floor 1", "C1")), MakeSiteKey(0, 0, 0));
    EXPECT_EQ(b->GridModel()->Key(f.RowOf(b, "Floor 1", "B1")), MakeSiteKey(1, 0, 0));
    EXPECT_EQ(c->GridModel()->data(f.RowOf(c, "Floor 1", "C1").siblingAtColumn(grid::kColTab)).toString(), "Hall A");
    EXPECT_EQ(f.saves, 1);

    // The whole-tab command of each grid reaches only its own room.
    b->selectionModel()->clear();
    f.host->RunCommand(b, 414);
    ASSERT_TRUE(WaitFor([&] { return f.Writes(0).size() == 1; }));
    c->setCurrentIndex(f.RowOf(c, "Floor 1", "C1"));
    f.host->RunCommand(c, 415);
    ASSERT_TRUE(WaitFor([&] { return f.Writes(1).size() == 1; }));
    EXPECT_EQ(f.Writes(0), (std::vector<std::pair<uint32_t, uint8_t>>{{0x1901, 1}}));
    EXPECT_EQ(f.Writes(1), (std::vector<std::pair<uint32_t, uint8_t>>{{0x1901, 0}}));
}

TEST_F(StatusGrid, ALanguageFileWithoutTheHeaderKeyGivesEmptyTitlesAndAWorkingGrid) {
    namespace fs = std::filesystem;
    // The process id keeps the folder apart from other runs.
    fs::path folder = fs::temp_directory_path() / ("talvo-grid-lang-" + std::to_string(getpid()));
    fs::create_directories(folder / "language" / "manager");
    {
        std::ofstream out(folder / "language" / "manager" / "Plain.ini");
        // The file holds only two power strings and no header keys, so every column title comes
        // out empty.
        out << "[STRING]\nIDS_VIEWLIST_KELDRA_PWR_ON=ON\nIDS_VIEWLIST_KELDRA_PWR_OFF=OFF\n";
    }
    talvo::LanguageSource source;
    source.subFolder = "manager";
    // An empty fallback name is used, and the header titles are expected to stay empty.
    source.fallbackName = "";
    source.baseFolder = folder.string();
    talvo::SetLanguageSource(source);
    talvo::SetLanguage("Plain");

    CGridFixture f(1);
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}});
    f.Open();
    auto* view = f.ViewNamed("North");
    for (int c = 0; c < grid::kColumnCount; ++c)
        EXPECT_EQ(view->GridModel()->headerData(c, Qt::Horizontal).toString(), "") << c;
    QModelIndex row = f.RowOf(view, "Floor 1", "101");
    // "OFF" in upper case shows the cell text comes from the file, not the built English texts.
    EXPECT_TRUE(WaitFor([&] { return f.Cell(view, row, grid::kColSystem) == "OFF"; }));
    EXPECT_EQ(f.Cell(view, row, grid::kColSite), "101");
    fs::remove_all(folder);
}

TEST_F(StatusGrid, TheLogPaneFollowsTheSelectedRoom) {
    CGridFixture f(2);
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}, {"North", "Floor 1", "102", 1}});
    // The description holds a backslash followed by n. The pane shows it as a real line break.
    f.data.model.UpdateSite(0, 0, 0, "101", f.Address(0), "", "See https://example.test/room?id=1\\nCall 123");
    f.Open();
    auto* view = f.ViewNamed("North");
    QModelIndex r101 = f.RowOf(view, "Floor 1", "101");
    ASSERT_TRUE(WaitFor([&] { return f.Connected(view, r101); }));
    view->setCurrentIndex(r101);
    // The title is built as "tab :: group - site".
    EXPECT_EQ(f.logPane->Title(), "North :: Floor 1 - 101");
    EXPECT_EQ(f.logPane->DescriptionView()->toPlainText(), "See https://example.test/room?id=1\nCall 123");
    // At least the connection event is listed already.
    EXPECT_GE(f.logPane->EventList()->topLevelItemCount(), 1);

    // Power 0x01 on controller 0 must add "System power on" as the first item in the event list.
    f.sim->Apply(0, Power(0x01));
    ASSERT_TRUE(WaitFor([&] {
        auto* list = f.logPane->EventList();
        return list->topLevelItemCount() > 0 && list->topLevelItem(0)->text(1) == "System power on";
    })) << "the newest event comes first, as soon as the row is refreshed";

    // A click on the address opens it through the desktop's handler.
    std::vector<QUrl> opened;
    // The opener is replaced with a recorder, so the emitted click launches nothing. The stored
    // description must also contain the address as an href link.
    f.logPane->SetUrlOpener([&](const QUrl& url) { opened.push_back(url); });
    emit f.logPane->DescriptionView()->anchorClicked(QUrl("https://example.test/room?id=1"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(f.logPane->DescriptionView()->toHtml().contains("href=\"https://example.test/room?id=1\""));

    // The placeholder row and the group row clear the pane.
    view->setCurrentIndex(f.RowOf(view, "Floor 1", ""));
    EXPECT_EQ(f.logPane->Title(), "");
    EXPECT_EQ(f.logPane->EventList()->topLevelItemCount(), 0);
    EXPECT_EQ(f.logPane->ShownLink(), nullptr);
}

TEST_F(StatusGrid, DoubleClickStartsTheSetupProgramOnlyForAConnectedRoom) {
    // Room 102 (controller 1) is silent.
    CGridFixture f(2, SilentFromStart(1));
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}, {"North", "Floor 1", "102", 1}});
    f.Open();
    auto* view = f.ViewNamed("North");
    QModelIndex r101 = f.RowOf(view, "Floor 1", "101");
    ASSERT_TRUE(WaitFor([&] { return f.Connected(view, r101); }));

    // Double-clicks the centre of the site cell. sendPostedEvents delivers the command that the
    // click posted before the next click.
    auto doubleClick = [&](const QModelIndex& row) {
        QRect rect = view->visualRect(row.siblingAtColumn(talvo::grid::kColSite));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::sendPostedEvents(); // the command the double click posted
    };
    // The silent room is clicked first. Only controller 0's address may end up launched.
    doubleClick(f.RowOf(view, "Floor 1", "102"));
    doubleClick(r101);
    ASSERT_TRUE(WaitFor([&] { return !f.launched.empty(); }));
    EXPECT_EQ(f.launched, std::vector<std::string>{f.Address(0)}) << "the silent room's double click does nothing";
}

TEST_F(StatusGrid, AnEventBringsTheHiddenWindowBackOnlyWhenPopUpsAreOn) {
    CGridFixture f(1);
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}});
    QWidget mainWindow;
    talvo::ui::CWindowPopup popup(&mainWindow);
    f.recorder.SetPopup(&popup);
    // With both pop-ups off, the connection event must not show the window.
    f.data.settings.eventPopup = false;
    f.data.settings.errorPopup = false;
    f.Open();
    auto* view = f.ViewNamed("North");
    QModelIndex row = f.RowOf(view, "Floor 1", "101");
    ASSERT_TRUE(WaitFor([&] { return f.Connected(view, row); }));
    EXPECT_FALSE(mainWindow.isVisible()) << "the connection event alone does not show it";

    // Turning on only the error pop-up makes the event from Power 0x02 show the window, not
    // maximized.
    f.data.settings.errorPopup = true;
    f.sim->Apply(0, Power(0x02));
    ASSERT_TRUE(WaitFor([&] { return mainWindow.isVisible(); })) << "the PC-on event shows the hidden window";
    EXPECT_FALSE(mainWindow.isMaximized());

    // From minimized, the event from Power 0x00 must restore the window.
    mainWindow.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return mainWindow.isMinimized(); }));
    f.sim->Apply(0, Power(0x00));
    EXPECT_TRUE(WaitFor([&] { return !mainWindow.isMinimized(); })) << "a minimized window is restored";
}

TEST_F(StatusGrid, TheTabStripMenuAddsATabAtTheEndAndRemovingATabClosesItsRooms) {
    CGridFixture f(2);
    ASSERT_TRUE(f.started) << f.startError;
    f.AddRooms({{"North", "Floor 1", "101", 0}, {"South", "Ground", "G1", 1}});
    f.Open();
    // With a project open, the strip menu has one action, "New Tab...", carrying command 401.
    std::unique_ptr<QMenu> menu(f.host->BuildTabStripMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "New Tab...");
    EXPECT_EQ(menu->actions()[0]->data().toInt(), 401);

    // A name that sorts first goes to the end of the strip but takes key position 0.
    f.dialogs.models.push_back({218, "Annex"});
    f.host->NewTab();
    ASSERT_EQ(f.host->ViewCount(), 3);
    EXPECT_EQ(f.host->tabText(2), "Annex");
    EXPECT_EQ(f.host->currentIndex(), 2);
    EXPECT_EQ(f.host->View(2)->GridModel()->TabIndex(), 0);
    EXPECT_EQ(f.ViewNamed("South")->GridModel()->TabIndex(), 2);
    // Names that exist already, and other kinds, add nothing.
    f.dialogs.models.push_back({218, "North"});
    f.dialogs.models.push_back({17, "Other"});
    f.host->NewTab();
    f.host->NewTab();
    EXPECT_EQ(f.host->ViewCount(), 3);
    EXPECT_EQ(f.saves, 1);

    auto* north = f.ViewNamed("North");
    ASSERT_TRUE(WaitFor([&] { return f.Connected(north, f.RowOf(north, "Floor 1", "101")); }));
    north->selectionModel()->clear();
    // With nothing selected, Remove targets the whole tab. After the recorded question the tab is
    // gone, so the default answer accepts.
    f.host->RunCommand(north, grid::kCmdRemove);
    ASSERT_EQ(f.dialogs.questions.size(), 1u);
    EXPECT_EQ(f.dialogs.questions[0], "Remove the tab 'North' with all its groups and sites? | Remove Tab");
    EXPECT_EQ(f.host->ViewCount(), 2);
    // Controller 0's disconnect is checked at once, then waited for up to 3 s.
    EXPECT_TRUE(f.Received(0, talvo::keldra::DEF_KELDRA_TCPMSG_DISCONNECT) ||
                WaitFor([&] { return f.Received(0, talvo::keldra::DEF_KELDRA_TCPMSG_DISCONNECT); }, 3s));
    EXPECT_EQ(f.data.model.GetModelCount(), 2);
    // With North gone and Annex still at 0, South's key drops back to 1.
    EXPECT_EQ(f.ViewNamed("South")->GridModel()->TabIndex(), 1);
    EXPECT_EQ(f.saves, 2);

    // Clearing the open path leaves no project, and the strip menu is then null.
    f.data.openFile.openPath.clear();
    EXPECT_EQ(f.host->BuildTabStripMenu(nullptr), nullptr) << "no menu while no project is open";
}
