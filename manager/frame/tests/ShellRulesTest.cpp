/*
 * Table-style checks of the shell decisions, the look resolution and colours, and the file dialog
 * helpers. Each is called with plain values and compared with the expected result, with no window
 * needed.
 */
#include <gtest/gtest.h>

#include "manager/frame/AppLook.h"
#include "manager/frame/ShellRules.h"

using namespace talvo::frame;

TEST(ShellRules, OnlyTheLogonStartWithBothSwitchesAndATrayStartsHidden) {
    // Each row holds the four flags and the expected result. Only all four true starts hidden, and
    // the last row shows that trayShown alone turns it off.
    struct Row {
        bool startup, app, tray, trayShown, hidden;
    } rows[] = {
        {true, true, true, true, true},    {true, true, false, true, false}, {true, false, true, true, false},
        {false, true, true, true, false},  {false, false, false, true, false},
        {true, true, true, false, false},  // no tray to hold the icon: the window shows
    };
    for (const auto& r : rows)
        EXPECT_EQ(StartHidden(r.startup, r.app, r.tray, r.trayShown), r.hidden)
            << r.startup << r.app << r.tray << r.trayShown;
}

TEST(ShellRules, TheCloseBoxHidesToATrayMinimisesWithoutOneAndTheExitCloses) {
    // When not exiting, a tray hides the window and no tray minimises it; exiting closes either
    // way.
    EXPECT_EQ(CloseBoxAction(false, true), CloseAction::Hide);
    EXPECT_EQ(CloseBoxAction(false, false), CloseAction::Minimize) << "hidden without a tray, it could not come back";
    EXPECT_EQ(CloseBoxAction(true, true), CloseAction::Close);
    EXPECT_EQ(CloseBoxAction(true, false), CloseAction::Close);
}

TEST(ShellRules, EverySingleClickOnTheTrayIconTogglesTheWindowOnce) {
    // A double click arrives after a single click that has already toggled, so it must not toggle
    // again.
    EXPECT_TRUE(TrayUseToggles(TrayUse::Click));
    EXPECT_FALSE(TrayUseToggles(TrayUse::DoubleClick)) << "its first click has toggled already";
    EXPECT_FALSE(TrayUseToggles(TrayUse::Other));
}

TEST(ShellRules, TheSharedPathShowsTheNameOnTheServerNeverAMadeUpPath) {
    // A shared path loses its one leading slash and a local path passes through unchanged. An
    // empty path gives the closed key and an empty argument.
    const PathPane shared = PathPaneOf("/campus.xml", true);
    EXPECT_EQ(shared.formatKey, "ID_INDICATOR_INETPATH");
    EXPECT_EQ(shared.argument, "campus.xml");
    const PathPane local = PathPaneOf("/home/op/campus.xml", false);
    EXPECT_EQ(local.formatKey, "ID_INDICATOR_PATH");
    EXPECT_EQ(local.argument, "/home/op/campus.xml");
    EXPECT_EQ(PathPaneOf("", false).formatKey, "ID_INDICATOR_CLOSE");
    EXPECT_EQ(PathPaneOf("", false).argument, "");
}

TEST(ShellRules, ShowOrHideFollowsTheWindowsState) {
    // A visible, unminimised window hides whatever maximizedLast says. A hidden window comes back
    // maximised or normal according to maximizedLast.
    EXPECT_EQ(ToggleWindow(true, false, false), WindowAction::Hide);
    EXPECT_EQ(ToggleWindow(true, false, true), WindowAction::Hide);
    EXPECT_EQ(ToggleWindow(true, true, false), WindowAction::Restore) << "minimised: restored, not hidden";
    EXPECT_EQ(ToggleWindow(false, false, true), WindowAction::ShowMaximized);
    EXPECT_EQ(ToggleWindow(false, false, false), WindowAction::ShowNormal);
}

TEST(ShellRules, TheInstanceNameHoldsExecutableAndUserInPlainCharacters) {
    EXPECT_EQ(InstanceServerName("talvomon", "op"), "talvomon-op");
    EXPECT_EQ(InstanceServerName("talvomon", "a/b c"), "talvomon-a_b_c") << "no separators reach the socket path";
    // Different users must get different names so that each keeps a manager of their own.
    EXPECT_NE(InstanceServerName("talvomon", "op1"), InstanceServerName("talvomon", "op2"));
}

TEST(ShellRules, TheLanguageMenuMarksTheCurrentNameIgnoringCaseAndStopsAt31) {
    // "korean" matches "Korean" at index 1, so the id is 181 + 1 = 182.
    LanguageMenu menu = BuildLanguageMenu({"English", "Korean"}, "korean");
    EXPECT_EQ(menu.names, (std::vector<std::string>{"English", "Korean"}));
    EXPECT_EQ(menu.currentId, 182);
    EXPECT_EQ(BuildLanguageMenu({"English"}, "Deutsch").currentId, 0);
    std::vector<std::string> many;
    // Of the 40 names L0 to L39, only the first 31 (L0 to L30) are kept, so L35 is cut off and the
    // mark is 0.
    for (int i = 0; i < 40; ++i) many.push_back("L" + std::to_string(i));
    menu = BuildLanguageMenu(many, "L35");
    EXPECT_EQ(menu.names.size(), 31u);
    EXPECT_EQ(menu.currentId, 0);
}

TEST(AppLook, KnownIdsAreMarkedAndAnyOtherValueShowsTheOfficeLookUnmarked) {
    // Each of the nine look ids resolves to itself and is marked.
    for (int id = 221; id <= 229; ++id) {
        LookChoice c = ResolveLook(id);
        EXPECT_EQ(c.lookId, id);
        EXPECT_EQ(c.markedId, id);
    }
    // Values outside 221 to 229 fall back to the default look with no mark; these include 0, 220,
    // 230, -1 and the exit command's id 57665.
    for (int stored : {0, 220, 230, -1, 57665}) {
        LookChoice c = ResolveLook(stored);
        EXPECT_EQ(c.lookId, kLookOffice2007Blue) << stored;
        EXPECT_EQ(c.markedId, 0) << stored;
    }
    // The second argument is the current scheme. With an unknown stored value, the black scheme is
    // kept, but 224 gives way to the default look.
    EXPECT_EQ(ResolveLook(999, kLookOffice2007Black).lookId, kLookOffice2007Black) << "the current scheme stays";
    EXPECT_EQ(ResolveLook(999, 224).lookId, kLookOffice2007Blue);
    // Looks 221 and 223 dock the standard way, and 224 and 229 use markers.
    EXPECT_EQ(DockingOf(221), DockingMode::Standard);
    EXPECT_EQ(DockingOf(223), DockingMode::Standard);
    EXPECT_EQ(DockingOf(224), DockingMode::MarkerGuided);
    EXPECT_EQ(DockingOf(229), DockingMode::MarkerGuided);
}

TEST(AppLook, TheNineLooksAreDistinctAndAnUnknownIdDrawsTheOfficeLook) {
    // Every pair of distinct looks must differ in window colour, highlight colour or style name.
    for (int a = 221; a <= 229; ++a)
        for (int b = a + 1; b <= 229; ++b) {
            const LookColours& x = LookColoursOf(a);
            const LookColours& y = LookColoursOf(b);
            EXPECT_TRUE(x.window != y.window || x.highlight != y.highlight || std::string(x.style) != y.style)
                << a << " and " << b << " look the same";
        }
    // An unknown id returns the very object of look 226, compared by address.
    EXPECT_EQ(&LookColoursOf(5), &LookColoursOf(226));
}

TEST(AppLook, EveryLooksTextsAreReadableOnTheirBackgrounds) {
    // The ratio runs from 1 for equal colours to 21 for black on white; the tolerance absorbs
    // rounding.
    EXPECT_NEAR(ContrastRatio(0x000000, 0xffffff), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(0x777777, 0x777777), 1.0, 0.01);
    for (int id = 221; id <= 229; ++id) {
        const LookColours& c = LookColoursOf(id);
        const struct {
            const char* what;
            unsigned fore, back;
        } pairs[] = {
            {"window text", c.windowText, c.window}, {"text", c.text, c.base},
            {"alternate rows", c.text, c.alternateBase}, {"buttons", c.buttonText, c.button},
            {"selection", c.highlightedText, c.highlight}, {"links", c.link, c.base},
        };
        // Every foreground and background pair of every look must reach kReadableContrast.
        for (const auto& p : pairs)
            EXPECT_GE(ContrastRatio(p.fore, p.back), kReadableContrast) << "look " << id << ": " << p.what;
    }
}

#include "manager/frame/FileChoice.h"

TEST(FileChoice, TheFilterListAndTheDefaultExtension) {
    // The trailing "||" ends the list without an empty third filter, and an empty string gives no
    // filters at all.
    auto filters = ParseFileFilters("Project files (*.xml)|*.xml|All files (*.*)|*.*||");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "Project files (*.xml)");
    EXPECT_EQ(filters[0].patterns, "*.xml");
    EXPECT_EQ(filters[1].patterns, "*.*");
    EXPECT_TRUE(ParseFileFilters("").empty());
    EXPECT_EQ(WithDefaultExtension("/p/campus", ".xml"), "/p/campus.xml");
    // A matching extension in another case is kept as it is; a different extension gets .xml
    // appended after it.
    EXPECT_EQ(WithDefaultExtension("/p/campus.XML", ".xml"), "/p/campus.XML");
    EXPECT_EQ(WithDefaultExtension("/p/campus.txt", ".xml"), "/p/campus.txt.xml");
    EXPECT_EQ(WithDefaultExtension("/p.d/campus", ".xml"), "/p.d/campus.xml") << "a dot in a folder name is no extension";
}

TEST(FileChoice, LocalFileDialogsStartInTheOpenProjectsFolderWithItsName) {
    struct Row {
        const char* name;
        std::string open;
        bool openShared;
        std::string last;
        bool lastShared;
        bool saving;
        std::string folder, file;
    } rows[] = {
        {"open: the open project's folder", "/srv/p/campus.xml", false, "", false, false, "/srv/p", ""},
        {"save as: its folder and its name", "/srv/p/campus.xml", false, "", false, true, "/srv/p", "campus.xml"},
        {"a folder named like a file", "/campus.xml.d/x.xml", false, "", false, true, "/campus.xml.d", "x.xml"},
        {"a shared project: the last local folder, the server name", "/campus.xml", true, "/home/op/old.xml", false,
         true, "/home/op", "campus.xml"},
        {"a shared project and no local one before: home", "/campus.xml", true, "/campus.xml", true, false, "/home/op",
         ""},
        {"no project: the last one's folder", "", false, "/data/plans/hall.xml", false, false, "/data/plans", ""},
        {"no project ever: home", "", false, "", false, true, "/home/op", ""},
    };
    for (const Row& r : rows) {
        // Every row uses "/home/op" as home. A shared open project never supplies its folder, and
        // a shared last project is skipped too, falling through to home.
        const DialogStart start = LocalDialogStart(r.open, r.openShared, r.last, r.lastShared, "/home/op", r.saving);
        EXPECT_EQ(start.folder, r.folder) << r.name;
        EXPECT_EQ(start.name, r.file) << r.name;
    }
}
