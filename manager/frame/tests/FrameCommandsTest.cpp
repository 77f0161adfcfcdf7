/*
 * Checks the frame command rules without a window: the enable rules and radio marks from StateOf,
 * the menus' shape and membership, and the shortcut keys. It also checks that menu texts are read
 * from language files, written into a temporary folder, at the moment CommandText is called.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/LanguageText.h"
#include "common/tests/TempFolder.h"
#include "manager/frame/FrameCommands.h"

using namespace talvo::frame;

namespace {

// One case of the enable table: the two FrameState flags a rule may read and the expected enabled
// value, with name printed when the row fails.
struct EnableRow {
    const char* name;
    int id;
    bool projectOpen;
    bool connected;
    bool enabled;
};

}  // namespace

TEST(FrameCommands, EnableRulesFollowTheProjectAndTheSharedServerConnection) {
    // Each rule is tested with the flag it does not need set the opposite way, so a rule that
    // reads the wrong flag fails. For example, shared new with a project but no connection must be
    // off.
    const EnableRow rows[] = {
        {"save as on this computer needs a project", kCmdFileSaveAs, false, true, false},
        {"save as on this computer with a project", kCmdFileSaveAs, true, false, true},
        {"shared new needs a connection", kCmdInetNew, true, false, false},
        {"shared new while connected", kCmdInetNew, false, true, true},
        {"shared open needs a connection", kCmdInetOpen, true, false, false},
        {"shared open while connected", kCmdInetOpen, false, true, true},
        {"shared delete needs a connection", kCmdInetDelete, true, false, false},
        {"shared delete while connected", kCmdInetDelete, false, true, true},
        {"shared save as needs a connection", kCmdInetSaveAs, true, false, false},
        {"shared save as needs a project too", kCmdInetSaveAs, false, true, false},
        {"shared save as with both", kCmdInetSaveAs, true, true, true},
        {"close is always enabled", kCmdFileClose, false, false, true},
        {"new is always enabled", kCmdFileNew, false, false, true},
        {"open is always enabled", kCmdFileOpen, false, false, true},
        {"server settings always enabled", kCmdInetSetting, false, false, true},
        {"log folder always enabled", kCmdLogOpenPath, false, false, true},
        {"options always enabled", kCmdAppOptions, false, false, true},
        {"exit always enabled", kCmdAppExit, false, false, true},
        {"show window always enabled", kCmdShowWindow, false, false, true},
        {"a new tab needs a project", kCmdNewTab, false, true, false},
        {"a new tab with a project", kCmdNewTab, true, false, true},
    };
    for (const auto& row : rows) {
        // A fresh default state per row keeps the pane flags and marks at their defaults, so only
        // the two flags under test vary.
        FrameState state;
        state.projectOpen = row.projectOpen;
        state.connected = row.connected;
        EXPECT_EQ(StateOf(row.id, state).enabled, row.enabled) << row.name;
    }
}

TEST(FrameCommands, OnlyTheCurrentStyleAndLanguageCarryARadioMark) {
    FrameState state;
    state.lookId = 226;
    state.languageId = 182;
    for (int id = kCmdLookFirst; id <= kCmdLookLast; ++id) {
        CommandState s = StateOf(id, state);
        EXPECT_TRUE(s.radio);
        EXPECT_EQ(s.checked, id == 226) << id;
        // Radio-marked items stay enabled; the mark does not disable them.
        EXPECT_TRUE(s.enabled);
    }
    for (int id = kCmdLanguageFirst; id <= kCmdLanguageLast; ++id)
        EXPECT_EQ(StateOf(id, state).checked, id == 182) << id;
    // 0 is outside the look range 221 to 229, so no look matches it.
    state.lookId = 0;  // an unknown stored look marks nothing
    for (int id = kCmdLookFirst; id <= kCmdLookLast; ++id) EXPECT_FALSE(StateOf(id, state).checked);
}

TEST(FrameCommands, PaneCommandsAreMarkedWhileTheirPaneShows) {
    FrameState state;
    state.errorPaneVisible = false;
    state.logPaneVisible = true;
    state.statusBarVisible = false;
    EXPECT_FALSE(StateOf(kCmdViewError, state).checked);
    EXPECT_TRUE(StateOf(kCmdViewLog, state).checked);
    EXPECT_FALSE(StateOf(kCmdViewStatusBar, state).checked);
    // The pane commands get a plain check mark, not a radio one.
    EXPECT_FALSE(StateOf(kCmdViewLog, state).radio);
}

namespace {

// Depth-first walk that collects command ids in menu order and descends into popups; separators
// and the LanguageList item add nothing.
void Collect(const std::vector<MenuItem>& items, std::vector<int>& ids) {
    for (const auto& item : items) {
        if (item.kind == MenuItem::Command) ids.push_back(item.id);
        if (item.kind == MenuItem::Popup) Collect(item.items, ids);
    }
}

}  // namespace

TEST(FrameCommands, TheMenusHoldEveryCommandOnceAndTheSubMenusAtTheirPositions) {
    const auto& menus = MainMenus();
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0].titleKey, "IDR_MAINFRM_MENU1");
    EXPECT_EQ(menus[1].titleKey, "IDR_MAINFRM_MENU2");
    EXPECT_EQ(menus[2].titleKey, "IDR_MAINFRM_MENU3");
    const auto& view = menus[1].items;
    ASSERT_GT(view.size(), 6u);
    EXPECT_EQ(view[4].titleKey, "POPUP_SKIN");
    EXPECT_EQ(view[6].titleKey, "POPUP_LANG");
    ASSERT_GT(view[4].items.size(), 7u);
    EXPECT_EQ(view[4].items[7].titleKey, "POPUP_OFFICESTYLE");

    std::vector<int> ids;
    for (const auto& menu : menus) Collect(menu.items, ids);
    // A multiset makes a command placed twice show a count of 2.
    std::multiset<int> seen(ids.begin(), ids.end());
    for (const auto& info : CommandTable()) {
        // Show window sits only in the tray menu, so the main menus lack it.
        if (info.id == kCmdShowWindow) continue;  // the tray menu's
        EXPECT_EQ(seen.count(info.id), 1u) << info.textKey;
    }
    std::vector<int> looks;
    Collect(view[4].items, looks);
    EXPECT_EQ(looks, (std::vector<int>{221, 222, 223, 224, 225, 226, 227, 228, 229})) << "the nine looks in order";

    const auto& file = menus[0].items;
    ASSERT_GT(file.size(), 6u);
    EXPECT_EQ(file[5].id, kCmdNewTab) << "the first tab of a new project can be made from the File menu";

    std::vector<int> tray;
    Collect(TrayMenu().items, tray);
    EXPECT_EQ(tray, (std::vector<int>{kCmdShowWindow, kCmdAppExit}));
}

TEST(FrameCommands, NewOpenAndSaveHaveTheDesktopsKeys) {
    EXPECT_EQ(CommandShortcuts(kCmdFileNew), (std::vector<std::string>{"Ctrl+N"}));
    EXPECT_EQ(CommandShortcuts(kCmdFileOpen), (std::vector<std::string>{"Ctrl+O"}));
    EXPECT_EQ(CommandShortcuts(kCmdFileSaveAs), (std::vector<std::string>{"Ctrl+S", "Ctrl+Shift+S"}));
    EXPECT_TRUE(CommandShortcuts(kCmdAppExit).empty());
    // No two commands share a key.
    std::multiset<std::string> keys;
    for (const auto& info : CommandTable())
        for (const std::string& key : CommandShortcuts(info.id)) keys.insert(key);
    for (const std::string& key : keys) EXPECT_EQ(keys.count(key), 1u) << key;
}

TEST(FrameCommands, MenuTextsComeFromTheLanguageFileAtTheMomentOfAsking) {
    // The language source is pointed at a temporary folder and reset at the end, so later tests do
    // not read it. Every check here is an EXPECT, so the reset still runs when one fails.
    TempFolder dir;
    // The Korean file holds an escaped line feed in the view-error text and is never selected as
    // the language. The English file has no ID_VIEW_ERROR, yet the test expects the Korean part
    // before the break.
    dir.write("language/manager/Korean.ini", "[STRING]\nID_VIEW_ERROR=오류 창\\n오류\nID_APP_EXIT=끝내기\n");
    dir.write("language/manager/English.ini", "[STRING]\nID_APP_EXIT=Exit\n");
    talvo::LanguageSource source;
    source.baseFolder = dir.path();
    talvo::SetLanguageSource(source);
    talvo::SetLanguage("English");
    EXPECT_EQ(CommandText(kCmdAppExit), "Exit");
    EXPECT_EQ(CommandText(kCmdViewError), "오류 창") << "the menu takes the part before the last line feed";
    EXPECT_EQ(CommandText(kCmdFileNew), "") << "a missing text leaves the built-in one";
    // Rewriting the file between calls shows that nothing is cached.
    dir.write("language/manager/English.ini", "[STRING]\nID_APP_EXIT=Quit\n");
    EXPECT_EQ(CommandText(kCmdAppExit), "Quit") << "texts are read again each time";
    // 190 lies in the language range, which has no table entry.
    EXPECT_EQ(CommandText(190), "") << "language items have no key";
    talvo::SetLanguageSource(talvo::LanguageSource{});
}
