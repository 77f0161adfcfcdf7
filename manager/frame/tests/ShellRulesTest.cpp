#include <gtest/gtest.h>

#include "manager/frame/AppLook.h"
#include "manager/frame/ShellRules.h"

using namespace talvo::frame;

TEST(ShellRules, OnlyTheLogonStartWithBothSwitchesStartsHidden) {
    struct Row {
        bool startup, app, tray, hidden;
    } rows[] = {
        {true, true, true, true},   {true, true, false, false}, {true, false, true, false},
        {false, true, true, false}, {false, false, false, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(StartHidden(r.startup, r.app, r.tray), r.hidden) << r.startup << r.app << r.tray;
}

TEST(ShellRules, TheSharedPathShowsTheCloudPrefixAndTheServerName) {
    EXPECT_EQ(OpenPathDisplay("/campus.xml", true), "/#CLOUD#/campus.xml");
    EXPECT_EQ(OpenPathDisplay("/home/op/campus.xml", false), "/home/op/campus.xml");
    EXPECT_EQ(OpenPathDisplay("", false), "");
}

TEST(ShellRules, ShowOrHideFollowsTheWindowsState) {
    EXPECT_EQ(ToggleWindow(true, false, false), WindowAction::Hide);
    EXPECT_EQ(ToggleWindow(true, false, true), WindowAction::Hide);
    EXPECT_EQ(ToggleWindow(true, true, false), WindowAction::Restore) << "minimised: restored, not hidden";
    EXPECT_EQ(ToggleWindow(false, false, true), WindowAction::ShowMaximized);
    EXPECT_EQ(ToggleWindow(false, false, false), WindowAction::ShowNormal);
}

TEST(ShellRules, TheInstanceNameHoldsExecutableAndUserInPlainCharacters) {
    EXPECT_EQ(InstanceServerName("talvomon", "op"), "talvomon-op");
    EXPECT_EQ(InstanceServerName("talvomon", "a/b c"), "talvomon-a_b_c") << "no separators reach the socket path";
    EXPECT_NE(InstanceServerName("talvomon", "op1"), InstanceServerName("talvomon", "op2"));
}

TEST(ShellRules, TheLanguageMenuMarksTheCurrentNameIgnoringCaseAndStopsAt31) {
    LanguageMenu menu = BuildLanguageMenu({"English", "Korean"}, "korean");
    EXPECT_EQ(menu.names, (std::vector<std::string>{"English", "Korean"}));
    EXPECT_EQ(menu.currentId, 182);
    EXPECT_EQ(BuildLanguageMenu({"English"}, "Deutsch").currentId, 0);
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("L" + std::to_string(i));
    menu = BuildLanguageMenu(many, "L35");
    EXPECT_EQ(menu.names.size(), 31u);
    EXPECT_EQ(menu.currentId, 0);
}

TEST(AppLook, KnownIdsAreMarkedAndAnyOtherValueShowsTheOfficeLookUnmarked) {
    for (int id = 221; id <= 229; ++id) {
        LookChoice c = ResolveLook(id);
        EXPECT_EQ(c.lookId, id);
        EXPECT_EQ(c.markedId, id);
    }
    for (int stored : {0, 220, 230, -1, 57665}) {
        LookChoice c = ResolveLook(stored);
        EXPECT_EQ(c.lookId, kLookOffice2007Blue) << stored;
        EXPECT_EQ(c.markedId, 0) << stored;
    }
    EXPECT_EQ(ResolveLook(999, kLookOffice2007Black).lookId, kLookOffice2007Black) << "the current scheme stays";
    EXPECT_EQ(ResolveLook(999, 224).lookId, kLookOffice2007Blue);
    EXPECT_EQ(DockingOf(221), DockingMode::Standard);
    EXPECT_EQ(DockingOf(223), DockingMode::Standard);
    EXPECT_EQ(DockingOf(224), DockingMode::MarkerGuided);
    EXPECT_EQ(DockingOf(229), DockingMode::MarkerGuided);
}

TEST(AppLook, TheNineLooksAreDistinctAndAnUnknownIdDrawsTheOfficeLook) {
    for (int a = 221; a <= 229; ++a)
        for (int b = a + 1; b <= 229; ++b) {
            const LookColours& x = LookColoursOf(a);
            const LookColours& y = LookColoursOf(b);
            EXPECT_TRUE(x.window != y.window || x.highlight != y.highlight || std::string(x.style) != y.style)
                << a << " and " << b << " look the same";
        }
    EXPECT_EQ(&LookColoursOf(5), &LookColoursOf(226));
}

#include "manager/frame/FileChoice.h"

TEST(FileChoice, TheFilterListAndTheDefaultExtension) {
    auto filters = ParseFileFilters("Project files (*.xml)|*.xml|All files (*.*)|*.*||");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "Project files (*.xml)");
    EXPECT_EQ(filters[0].patterns, "*.xml");
    EXPECT_EQ(filters[1].patterns, "*.*");
    EXPECT_TRUE(ParseFileFilters("").empty());
    EXPECT_EQ(WithDefaultExtension("/p/campus", ".xml"), "/p/campus.xml");
    EXPECT_EQ(WithDefaultExtension("/p/campus.XML", ".xml"), "/p/campus.XML");
    EXPECT_EQ(WithDefaultExtension("/p/campus.txt", ".xml"), "/p/campus.txt.xml");
    EXPECT_EQ(WithDefaultExtension("/p.d/campus", ".xml"), "/p.d/campus.xml") << "a dot in a folder name is no extension";
}
