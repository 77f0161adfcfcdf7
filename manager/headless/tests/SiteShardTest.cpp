// Which groups of a project one monitor watches.
#include <gtest/gtest.h>

#include "manager/headless/SiteShard.h"

using talvo::CSiteModel;
using talvo::headless::CSiteShard;

// A default shard is whole and covers any tab and group. A tab covers all of its groups. A
// "tab/group" entry covers the pair whose tab, a slash and group join to that text, so "A/B/C"
// matches both splits. Matching is case-sensitive.
TEST(SiteShard, TabsAndGroupsChooseTheSitesAMonitorWatches) {
    CSiteShard whole;
    EXPECT_TRUE(whole.IsWhole());
    EXPECT_TRUE(whole.Covers("Any", "Thing"));

    CSiteShard shard;
    shard.AddTab("Hanbit Hall");
    ASSERT_TRUE(shard.AddGroup("Science/Floor 2"));
    ASSERT_TRUE(shard.AddGroup("A/B/C")); // names with "/" are compared whole
    struct Row {
        const char* tab;
        const char* group;
        bool covered;
    } rows[] = {
        {"Hanbit Hall", "1F", true},   {"Hanbit Hall", "2F", true},      {"Science", "Floor 2", true},
        {"Science", "Floor 1", false}, {"Library", "Floor 2", false},    {"A/B", "C", true},
        {"A", "B/C", true},            {"hanbit hall", "1F", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shard.Covers(row.tab, row.group), row.covered) << row.tab << " / " << row.group;
    // Entries are listed in the order they were added.
    EXPECT_EQ(shard.Describe(), "tab Hanbit Hall, group Science/Floor 2, group A/B/C");
}

// Each rejected group leaves the shard whole.
TEST(SiteShard, AGroupNeedsATabASlashAndAName) {
    CSiteShard shard;
    for (const char* wrong : {"Floor 2", "/Floor 2", "Science/", ""})
        EXPECT_FALSE(shard.AddGroup(wrong)) << wrong;
    EXPECT_TRUE(shard.IsWhole());
}

// Unmatched lists, in the order added, each tab and tab/group entry the model has no match for.
TEST(SiteShard, NamesTheProjectDoesNotHaveAreListed) {
    CSiteModel model;
    int science = model.AddModel("Science");
    model.AddGroup(science, "Floor 2");
    CSiteShard shard;
    shard.AddTab("Science");
    shard.AddTab("Gym");
    shard.AddGroup("Science/Floor 2");
    shard.AddGroup("Science/Floor 9");
    EXPECT_EQ(shard.Unmatched(model), (std::vector<std::string>{"Gym", "Science/Floor 9"}));
}
