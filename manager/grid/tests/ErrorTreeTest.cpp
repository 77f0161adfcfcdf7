// The error pane's tree: add and remove rules, and keys that follow renames.
#include <gtest/gtest.h>

#include <map>

#include "RecordingTreeView.h"
#include "manager/grid/ErrorTree.h"
#include "manager/model/SiteKey.h"

using namespace talvo::grid;
using talvo::grid::test::CRecordingView;
using talvo::CSiteModel;
using talvo::MakeSiteKey;

namespace {

// Two tabs: North with Floor 1 (101, 102) and Floor 2 (201), and South with Ground (G1); keys are
// these positions.
CSiteModel Campus() {
    CSiteModel m;
    m.AddModel("North");
    m.AddGroup(0, "Floor 1");
    m.AddGroup(0, "Floor 2");
    m.AddSite(0, 0, "101", "a", "", "");
    m.AddSite(0, 0, "102", "b", "", "");
    m.AddSite(0, 1, "201", "c", "", "");
    m.AddModel("South");
    m.AddGroup(1, "Ground");
    m.AddSite(1, 0, "G1", "d", "", "");
    return m;
}

} // namespace

// State 0 shows the down picture, 1 the error picture and -1 takes the site out; the tab and group
// items come and go with their sites.
TEST(ErrorTree, ADownSiteAppearsUnderItsTabAndGroupAndLeavesWithThemWhenItConnects) {
    CSiteModel model = Campus();
    CRecordingView view;
    CErrorTree tree(&view);
    tree.UpdateSite(model, 0, 218, 0, 1, 0);
    ASSERT_EQ(view.items.size(), 3u);
    EXPECT_EQ(view.items[MakeSiteKey(0, -1, -1)].text, "North");
    EXPECT_EQ(view.items[MakeSiteKey(0, -1, -1)].image, kPaneImageTab);
    EXPECT_EQ(view.items[MakeSiteKey(0, 0, -1)].parent, MakeSiteKey(0, -1, -1));
    EXPECT_EQ(view.items[MakeSiteKey(0, 0, -1)].image, kPaneImageGroup);
    EXPECT_EQ(view.items[MakeSiteKey(0, 0, 1)].text, "102");
    EXPECT_EQ(view.items[MakeSiteKey(0, 0, 1)].image, kPaneImageDown);

    tree.UpdateSite(model, 0, 218, 0, 0, 1);
    EXPECT_EQ(view.items[MakeSiteKey(0, 0, 0)].image, kPaneImageError);
    tree.UpdateSite(model, 0, 218, 0, 1, -1);
    EXPECT_EQ(view.items.count(MakeSiteKey(0, 0, 1)), 0u);
    // Removing one of two sites leaves the tab, the group and the other site: three items.
    EXPECT_EQ(view.items.size(), 3u) << "the group keeps its other site";
    tree.UpdateSite(model, 0, 218, 0, 0, -1);
    EXPECT_TRUE(view.items.empty()) << "group and tab go with their last site";
    EXPECT_TRUE(tree.Tabs().empty());
}

// A later state does not change an item's picture, and positions the model lacks (site 7, tab 5)
// add nothing.
TEST(ErrorTree, AnExistingItemKeepsItsImageAndUnknownSitesAreIgnored) {
    CSiteModel model = Campus();
    CRecordingView view;
    CErrorTree tree(&view);
    tree.UpdateSite(model, 0, 218, 1, 0, 1);
    tree.UpdateSite(model, 0, 218, 1, 0, 0); // from an error to a lost link
    EXPECT_EQ(view.items[MakeSiteKey(0, 1, 0)].image, kPaneImageError);
    tree.UpdateSite(model, 0, 218, 1, 7, 0);
    tree.UpdateSite(model, 5, 218, 0, 0, 0);
    EXPECT_EQ(view.items.size(), 3u);
    // A -1 for a site with no item changes nothing.
    tree.UpdateSite(model, 1, 218, 0, 0, -1); // a site not in the pane
    EXPECT_EQ(view.items.size(), 3u);
}

// 101 is down under North and G1 in error under South; after the rename East takes position 0 and
// North moves to 1.
TEST(ErrorTree, RenamingATabSoItSortsFirstRekeysBothTabsItems) {
    CSiteModel model = Campus();
    CRecordingView view;
    CErrorTree tree(&view);
    tree.UpdateSite(model, 0, 218, 0, 0, 0); // North / Floor 1 / 101
    tree.UpdateSite(model, 1, 218, 0, 0, 1); // South / Ground / G1
    tree.Rename(MakeSiteKey(1, -1, -1), "East");
    ASSERT_EQ(model.RenameModel(1, "East"), 0); // East now sorts before North
    tree.Rekey(model);
    EXPECT_EQ(view.items[MakeSiteKey(0, 0, 0)].text, "G1");
    EXPECT_EQ(view.items[MakeSiteKey(0, -1, -1)].text, "East");
    EXPECT_EQ(view.items[MakeSiteKey(1, 0, 0)].text, "101");
    EXPECT_EQ(view.items[MakeSiteKey(1, -1, -1)].text, "North");

    // The site that moved can still leave the pane by its new key.
    tree.UpdateSite(model, 1, 218, 0, 0, -1);
    // Removing 101 takes North and its group with it, leaving East, Ground and G1.
    EXPECT_EQ(view.items.count(MakeSiteKey(1, -1, -1)), 0u);
    EXPECT_EQ(view.items.size(), 3u);
}

// 101 is renamed to 100 in the model only: the rekey finds no site called 101, and its group and
// tab go with it.
TEST(ErrorTree, ARenameWithoutItsRekeyWouldLoseTheItem) {
    // Items find their keys by name: a rename the tree was not told of removes the item.
    CSiteModel model = Campus();
    CRecordingView view;
    CErrorTree tree(&view);
    tree.UpdateSite(model, 0, 218, 0, 0, 0);
    ASSERT_GE(model.UpdateSite(0, 0, 0, "100", "a", "", ""), 0);
    tree.Rekey(model);
    EXPECT_TRUE(view.items.empty());
}

// 101 and 201 are both down; removing Floor 1 moves Floor 2 to position 0, so 201 takes the key
// 101 had.
TEST(ErrorTree, ItemsOfRemovedSitesGoAtTheNextRekey) {
    CSiteModel model = Campus();
    CRecordingView view;
    CErrorTree tree(&view);
    tree.UpdateSite(model, 0, 218, 0, 0, 0);
    tree.UpdateSite(model, 0, 218, 1, 0, 0);
    ASSERT_EQ(model.RemoveGroup(0, 0), 1); // Floor 1 with 101
    tree.Rekey(model);
    EXPECT_EQ(view.items.count(MakeSiteKey(0, 0, 0)), 1u);
    EXPECT_EQ(view.items[MakeSiteKey(0, 0, 0)].text, "201");
    EXPECT_EQ(view.items.size(), 3u);
    // Clear empties the view whatever it holds.
    tree.Clear();
    EXPECT_TRUE(view.items.empty());
}
