// The grid's context menu, its enable rules, selections and remove questions.
#include <gtest/gtest.h>

#include <set>

#include "manager/grid/GridCommands.h"
#include "manager/model/SiteKey.h"

using namespace talvo::grid;
using talvo::MakeSiteKey;

namespace {

// Walks submenus depth first and keeps only command ids, so separators and submenu headers add
// nothing.
void CollectIds(const std::vector<MenuEntry>& entries, std::vector<int>& ids) {
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntry::Command) ids.push_back(e.id);
        if (e.kind == MenuEntry::Submenu) CollectIds(e.entries, ids);
    }
}

} // namespace

// Sixteen ids in a row means no command id is missing, repeated or out of order across all
// submenus.
TEST(GridCommands, TheMenuHoldsCommands412To427InOrderWithoutTheDoubleClick) {
    std::vector<int> ids;
    CollectIds(GridContextMenu(), ids);
    std::vector<int> expected;
    for (int id = 412; id <= 427; ++id)
        expected.push_back(id);
    EXPECT_EQ(ids, expected);
    // 16 ids minus the submenu's 11, Remove and Properties leaves 3. Since only submenus are
    // walked, the entry at index 2 must be a submenu holding those 3 commands.
    const auto& top = GridContextMenu();
    ASSERT_EQ(top.size(), 6u);
    EXPECT_EQ(top[0].kind, MenuEntry::Submenu);
    EXPECT_STREQ(top[0].textKey, "IDM_VIEWLISTKELDRA_POPUP_PWRCTRL");
    EXPECT_EQ(top[0].entries.size(), 16u) << "eleven commands and five separators";
    EXPECT_EQ(top[1].kind, MenuEntry::Separator);
    EXPECT_STREQ(top[2].textKey, "IDM_VIEWLISTKELDRA_POPUP_NEW");
    EXPECT_EQ(top[3].id, kCmdRemove);
    EXPECT_EQ(top[4].kind, MenuEntry::Separator);
    EXPECT_EQ(top[5].id, kCmdProperties);
}

// A site index of -1 marks a group's placeholder row, and both -1 mark the tab row. SelectRow
// keeps the key unchanged and decodes the three indices from it.
TEST(GridCommands, SelectionsDecodeRowKeys) {
    struct Row {
        const char* name;
        uint32_t key;
        GridSelection::Kind kind;
        int tab, group, site;
    };
    const Row rows[] = {
        {"a site row", MakeSiteKey(2, 3, 4), GridSelection::Site, 2, 3, 4},
        {"a group's placeholder row selects its group", MakeSiteKey(2, 3, -1), GridSelection::Group, 2, 3, -1},
        {"the tab row", MakeSiteKey(2, -1, -1), GridSelection::Tab, 2, -1, -1},
    };
    for (const Row& r : rows) {
        GridSelection s = SelectRow(r.key);
        EXPECT_EQ(s.kind, r.kind) << r.name;
        EXPECT_EQ(s.key, r.key) << r.name;
        EXPECT_EQ(s.tab, r.tab) << r.name;
        EXPECT_EQ(s.group, r.group) << r.name;
        EXPECT_EQ(s.site, r.site) << r.name;
    }
    // Pins the exact key for tab 5, so any change to the key encoding shows here.
    EXPECT_EQ(SelectTab(5).key, 0xDA05FFFFu);
}

TEST(GridCommands, EnableRules) {
    GridSelection tab = SelectTab(0);
    GridSelection group = SelectRow(MakeSiteKey(0, 1, -1));
    GridSelection site = SelectRow(MakeSiteKey(0, 1, 2));
    // Launching setup needs a site row with an address; the same site without one is the negative
    // case.
    site.address = "127.0.0.1:4000";
    GridSelection siteWithoutAddress = SelectRow(MakeSiteKey(0, 1, 2));

    EXPECT_FALSE(IsCommandEnabled(kCmdNewSite, tab)) << "new site needs a group";
    EXPECT_TRUE(IsCommandEnabled(kCmdNewSite, group));
    EXPECT_TRUE(IsCommandEnabled(kCmdNewSite, site));

    EXPECT_TRUE(IsCommandEnabled(kCmdLaunchSetup, site));
    EXPECT_FALSE(IsCommandEnabled(kCmdLaunchSetup, siteWithoutAddress));
    EXPECT_FALSE(IsCommandEnabled(kCmdLaunchSetup, group));
    EXPECT_FALSE(IsCommandEnabled(kCmdLaunchSetup, tab));

    // These commands are enabled for every selection kind.
    for (int id : {412, 417, 422, 423, 424, 426, 427})
        for (const GridSelection* s : {&tab, &group, &site})
            EXPECT_TRUE(IsCommandEnabled(id, *s)) << id;
    // An id outside the menu is never enabled.
    EXPECT_FALSE(IsCommandEnabled(400, tab));
}

TEST(GridCommands, TheSetupProgramNeedsAConnectedControllerOfVersion1_4_9_1) {
    EXPECT_TRUE(CanLaunchSetup(true, 0x01040901));
    EXPECT_TRUE(CanLaunchSetup(true, 0x02000000));
    EXPECT_FALSE(CanLaunchSetup(true, 0x01040900));
    EXPECT_FALSE(CanLaunchSetup(true, 0x0103FFFF));
    EXPECT_FALSE(CanLaunchSetup(false, 0x01040901));
}

// The looked-up text is split at its newline into message and caption. Every $NAME$ in the
// template is replaced, as the site case with two placeholders shows.
TEST(GridCommands, RemoveQuestionsNameWhatGoes) {
    auto texts = [](const std::string& key) {
        if (key == "IDS_MSG_REMOVE_SITE") return std::string("Remove '$NAME$'? ($NAME$)\nRemove Site");
        if (key == "IDS_MSG_REMOVE_GROUP") return std::string("Group $NAME$?\nRemove Group");
        return std::string("Tab $NAME$?\nRemove Tab");
    };
    GridSelection site = SelectRow(MakeSiteKey(0, 0, 0));
    site.name = "Room 101";
    Question q = RemoveQuestion(site, texts);
    EXPECT_EQ(q.textKey, "IDS_MSG_REMOVE_SITE");
    EXPECT_EQ(q.message, "Remove 'Room 101'? (Room 101)");
    EXPECT_EQ(q.caption, "Remove Site");

    GridSelection group = SelectRow(MakeSiteKey(0, 0, -1));
    // The name is inserted in one pass, so a $NAME$ inside it is not replaced again.
    group.name = "$NAME$";
    q = RemoveQuestion(group, texts);
    EXPECT_EQ(q.message, "Group $NAME$?") << "a name holding the placeholder is inserted once, as it is";
    EXPECT_EQ(q.caption, "Remove Group");

    GridSelection tab = SelectTab(0);
    tab.name = "Hall";
    // The lambda answers any other key with the tab template, and the key check shows tabs use the
    // MODEL message.
    EXPECT_EQ(RemoveQuestion(tab, texts).textKey, "IDS_MSG_REMOVE_MODEL");
    EXPECT_EQ(RemoveQuestion(tab, texts).message, "Tab Hall?");
}

// A target holds names, not indices, and is resolved again against the model each time. It either
// finds the entry's current key, address and name or reports nothing.
TEST(GridCommands, ATargetIsFoundByNameWhereverItsEntryNowSits) {
    talvo::CSiteModel model;
    model.AddModel("North");
    model.AddGroup(0, "Floor 1");
    model.AddSite(0, 0, "101", "127.0.0.1:4001", "", "");
    model.AddSite(0, 0, "102", "127.0.0.1:4002", "", "");
    const GridTarget site{GridSelection::Site, "North", "Floor 1", "102"};
    const GridTarget group{GridSelection::Group, "North", "Floor 1", ""};
    const GridTarget tab{GridSelection::Tab, "North", "", ""};

    auto found = ResolveTarget(model, site);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->key, MakeSiteKey(0, 0, 1));
    EXPECT_EQ(found->address, "127.0.0.1:4002");
    EXPECT_EQ(found->name, "102");

    // A reload put other entries before it: the same names, other positions.
    model.AddModel("East");
    model.AddGroup(1, "Floor 0");
    model.AddSite(1, 1, "100", "127.0.0.1:4000", "", "");
    found = ResolveTarget(model, site);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, GridSelection::Site);
    EXPECT_EQ(found->key, MakeSiteKey(1, 1, 2)) << "the tab and the site moved down by one";
    EXPECT_EQ(ResolveTarget(model, group)->key, MakeSiteKey(1, 1, -1));
    EXPECT_EQ(ResolveTarget(model, tab)->key, MakeSiteKey(1, -1, -1));
    EXPECT_EQ(ResolveTarget(model, tab)->name, "North");

    // Gone: the site, then its group, then its tab.
    model.RemoveSite(1, 1, 2);
    EXPECT_FALSE(ResolveTarget(model, site)) << "no other site stands in for it";
    EXPECT_TRUE(ResolveTarget(model, group));
    // The match is by name, so renaming the group makes the old group target unresolvable.
    model.RenameGroup(1, 1, "Floor One");
    EXPECT_FALSE(ResolveTarget(model, group));
    model.ClearModels();
    EXPECT_FALSE(ResolveTarget(model, tab)) << "an emptied project holds nothing";
}

TEST(GridCommands, TheGoneNoticeNamesWhatTheCommandWasFor) {
    auto texts = [](const std::string& key) {
        return key == "IDS_MSG_TARGET_GONE" ? std::string("'$NAME$' is gone.\nProject Changed") : std::string();
    };
    // For a group target the notice names the group, taken from the target's group name.
    const Question q = GoneNotice(GridTarget{GridSelection::Group, "North", "Floor 1", ""}, texts);
    EXPECT_EQ(q.textKey, "IDS_MSG_TARGET_GONE");
    EXPECT_EQ(q.message, "'Floor 1' is gone.");
    EXPECT_EQ(q.caption, "Project Changed");
}

TEST(GridCommands, DeleteRemovesAndF2OrEnterOpenTheProperties) {
    EXPECT_EQ(CommandForKey(GridKey::Delete), kCmdRemove);
    EXPECT_EQ(CommandForKey(GridKey::F2), kCmdProperties);
    EXPECT_EQ(CommandForKey(GridKey::Enter), kCmdProperties);
    // Keys without a command give 0, which is not a command id.
    EXPECT_EQ(CommandForKey(GridKey::Other), 0);
}

TEST(GridCommands, ADoubleClickThatCannotStartTheSetupProgramSaysWhy) {
    struct Row {
        const char* name;
        std::string address;
        bool connected;
        uint32_t version;
        std::string key;
    } rows[] = {
        {"no address", "", true, 0x01040901, "IDS_MSG_SETUP_NOADDRESS"},
        {"not connected", "127.0.0.1:4000", false, 0x01040901, "IDS_MSG_SETUP_NOTCONNECTED"},
        {"firmware before 1.4.9.1", "127.0.0.1:4000", true, 0x01040900, "IDS_MSG_SETUP_OLDVERSION"},
        {"it can start", "127.0.0.1:4000", true, 0x01040901, ""},
    };
    // An empty key means the setup program can start; each refusing row fails exactly one
    // condition.
    for (const Row& r : rows) EXPECT_EQ(SetupRefusalKey(r.address, r.connected, r.version), r.key) << r.name;
}

TEST(GridCommands, TheEmptyGridAreaSaysWhatToDoNext) {
    // The first argument says whether a project is open and the second counts tabs; any tab means
    // no hint.
    EXPECT_EQ(EmptyViewHintKey(false, 0), "IDS_VIEW_HINT_NOPROJECT");
    EXPECT_EQ(EmptyViewHintKey(true, 0), "IDS_VIEW_HINT_NOTAB");
    EXPECT_EQ(EmptyViewHintKey(true, 1), "");
}

TEST(GridCommands, AfterACommandTheStatusBarSaysWhatWentWhereAndNamesTheRoomsNotConnected) {
    auto texts = [](const std::string& key) -> std::string {
        if (key == "IDM_VIEWLISTKELDRA_SYSTEMOFF") return "System Power Off";
        if (key == "ID_INDICATOR_COMMAND") return "%s: sent to %d rooms.";
        if (key == "ID_INDICATOR_COMMAND_NONE") return "%s: no room to send to.";
        if (key == "ID_INDICATOR_COMMAND_NOTCONNECTED") return "%s: sent to %d rooms. Not connected (%d): %s";
        if (key == "ID_INDICATOR_COMMAND_MORE") return "and %d more";
        return "?";
    };
    // The expected texts show command 413 takes its name from IDM_VIEWLISTKELDRA_SYSTEMOFF.
    const int off = 413;
    const struct {
        const char* name;
        int sent;
        std::vector<std::string> notConnected;
        std::string text;
    } rows[] = {
        {"every room connected", 3, {}, "System Power Off: sent to 3 rooms."},
        {"no room with a link", 0, {}, "System Power Off: no room to send to."},
        {"a room not connected is named", 3, {"103"},
         "System Power Off: sent to 3 rooms. Not connected (1): 103"},
        {"five names at most, then how many more", 8, {"1", "2", "3", "4", "5", "6", "7"},
         "System Power Off: sent to 8 rooms. Not connected (7): 1, 2, 3, 4, 5 and 2 more"},
    };
    for (const auto& row : rows) EXPECT_EQ(CommandStatusText(off, row.sent, row.notConnected, texts), row.text) << row.name;
}
