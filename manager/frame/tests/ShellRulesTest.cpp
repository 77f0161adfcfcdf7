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
