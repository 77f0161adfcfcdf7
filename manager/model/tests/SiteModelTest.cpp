/*
 * Exercises CSiteModel, a three-level list of models, groups and sites. The tests check that adds,
 * renames and loads keep each list ordered by UTF-16 code unit and renumber every id to its
 * position. They check that bad positions and empty names change nothing, that queries hand out
 * copies, that name checks skip an excepted position, and that texts are cut to their field sizes.
 * The small helpers flatten names for order comparisons and check the id invariant. The last tests
 * cover packing site keys and escaping note line breaks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/model/FieldText.h"
#include "manager/model/NoteText.h"
#include "manager/model/SiteKey.h"
#include "manager/model/SiteModel.h"

using namespace talvo;

namespace {

// Collects model names in their stored order, so a single comparison checks both the contents and
// the sort.
std::vector<std::string> ModelNames(const CSiteModel& model) {
    std::vector<std::string> names;
    for (const MODELINFO& m : model.Models())
        names.push_back(m.name);
    return names;
}

// Goes through GetModel's copy. A missing model gives an empty list, so this cannot tell a bad
// position from a model with no groups.
std::vector<std::string> GroupNames(const CSiteModel& model, int m) {
    MODELINFO copy;
    std::vector<std::string> names;
    if (model.GetModel(m, copy))
        for (const GROUPINFO& g : copy.groups)
            names.push_back(g.name);
    return names;
}

// Every record's id equals its position, at every level.
void ExpectIdsArePositions(const CSiteModel& model) {
    const auto& models = model.Models();
    for (std::size_t m = 0; m < models.size(); ++m) {
        EXPECT_EQ(models[m].id, static_cast<int>(m));
        for (std::size_t g = 0; g < models[m].groups.size(); ++g) {
            EXPECT_EQ(models[m].groups[g].id, static_cast<int>(g));
            for (std::size_t s = 0; s < models[m].groups[g].sites.size(); ++s)
                EXPECT_EQ(models[m].groups[g].sites[s].id, static_cast<int>(s));
        }
    }
}

} // namespace

// Trace: "b" goes to 0. "A" sorts before "b", so it is also 0. "a" falls between "A" and "b", so
// it is 1. The return is the slot the new entry took, not the count.
TEST(SiteModel, AddsKeepModelsOrderedByCodeUnitAndReturnTheNewPosition) {
    CSiteModel model;
    EXPECT_EQ(model.AddModel("b"), 0);
    EXPECT_EQ(model.AddModel("A"), 0);
    EXPECT_EQ(model.AddModel("a"), 1);
    EXPECT_EQ(ModelNames(model), (std::vector<std::string>{"A", "a", "b"}));
    ExpectIdsArePositions(model);
    MODELINFO copy;
    // Position 2 is now "b": a fresh model gets the default type and no groups.
    ASSERT_EQ(model.GetModel(2, copy), 1);
    EXPECT_EQ(copy.type, MODEL_TYPE_KELDRA);
    EXPECT_TRUE(copy.groups.empty());
}

// The rows where a character lies beyond U+FFFF are the ones where UTF-8 byte order and UTF-16
// code-unit order disagree. Plain byte comparison would fail them.
TEST(SiteModel, OrderingComparesUtf16CodeUnits) {
    struct Row {
        const char* what;
        std::string lower, higher;
    };
    const Row rows[] = {
        {"upper case sorts before lower case", "B", "a"},
        {"a prefix sorts first", "ab", "abc"},
        {"Hangul sorts after Latin", "z", "\xEA\xB0\x80"},
        {"a character beyond U+FFFF (surrogates) sorts before U+FF21", "\xF0\x9F\x98\x80", "\xEF\xBC\xA1"},
        {"a character beyond U+FFFF sorts after U+D7A3", "\xED\x9E\xA3", "\xF0\x9F\x98\x80"},
        {"the difference after a shared multi-byte prefix decides", "\xEA\xB0\x80\xEA\xB0\x80",
         "\xEA\xB0\x80\xEA\xB0\x81"},
    };
    for (const Row& row : rows) {
        EXPECT_LT(CompareByCodeUnit(row.lower, row.higher), 0) << row.what;
        EXPECT_GT(CompareByCodeUnit(row.higher, row.lower), 0) << row.what;
        // A fresh model per row, so AddModel places the lower name against exactly one existing
        // entry.
        CSiteModel model;
        model.AddModel(row.higher);
        EXPECT_EQ(model.AddModel(row.lower), 0) << row.what;
    }
    EXPECT_EQ(CompareByCodeUnit("same", "same"), 0);
}

// Only the renamed entry moves. The other model's groups keep their order, and a moved model
// carries its groups with it.
TEST(SiteModel, RenamesReorderAndRenumberOnlyTheirOwnList) {
    CSiteModel model;
    model.AddModel("M");
    model.AddModel("N");
    for (const char* name : {"g1", "g2", "g3"})
        model.AddGroup(0, name);
    model.AddGroup(1, "z");
    model.AddGroup(1, "y");
    // The first of three groups renamed to a name that sorts last.
    EXPECT_EQ(model.RenameGroup(0, 0, "g9"), 2);
    EXPECT_EQ(GroupNames(model, 0), (std::vector<std::string>{"g2", "g3", "g9"}));
    EXPECT_EQ(GroupNames(model, 1), (std::vector<std::string>{"y", "z"}));
    // "M" renamed "Z" sorts after "N", so it moves from 0 to 1. Its groups follow it to position
    // 1.
    EXPECT_EQ(model.RenameModel(0, "Z"), 1);
    EXPECT_EQ(ModelNames(model), (std::vector<std::string>{"N", "Z"}));
    EXPECT_EQ(GroupNames(model, 1), (std::vector<std::string>{"g2", "g3", "g9"}));
    ExpectIdsArePositions(model);
}

// Trace: "s2" takes 0, then "s1" sorts before it and takes 0. Updating position 0 to "s3" moves it
// past "s2", so the update returns 1.
TEST(SiteModel, SitesAreAddedUpdatedAndRemovedByPosition) {
    CSiteModel model;
    model.AddModel("M");
    model.AddGroup(0, "G");
    EXPECT_EQ(model.AddSite(0, 0, "s2", "10.0.0.2", "", ""), 0);
    EXPECT_EQ(model.AddSite(0, 0, "s1", "", "", ""), 0) << "empty address, link and note are accepted";
    // The note is stored exactly as passed. The escaped "\r\n" text is not turned back into line
    // breaks here.
    EXPECT_EQ(model.UpdateSite(0, 0, 0, "s3", "10.0.0.3:5000", "", "a\\r\\nb"), 1);
    SITEINFO site;
    ASSERT_EQ(model.GetSite(0, 0, 1, site), 1);
    EXPECT_EQ(site.name, "s3");
    EXPECT_EQ(site.addr, "10.0.0.3:5000");
    EXPECT_EQ(site.desc, "a\\r\\nb");
    EXPECT_EQ(site.id, 1);
    // Each removal shifts the next site down to 0, so removing 0 twice empties the group.
    EXPECT_EQ(model.RemoveSite(0, 0, 0), 1);
    EXPECT_EQ(model.RemoveSite(0, 0, 0), 1);
    EXPECT_EQ(model.GetSiteCount(0, 0), 0) << "removing the only site leaves an empty group";
    EXPECT_EQ(model.GetGroupCount(0), 1);
}

// Failed adds, renames, updates and counts return -1, while failed removes and gets return 0.
TEST(SiteModel, OutOfRangePositionsAndEmptyNamesChangeNothing) {
    CSiteModel model;
    model.AddModel("M");
    model.AddGroup(0, "G");
    model.AddSite(0, 0, "S", "", "", "");
    struct Row {
        const char* what;
        int result, expected;
    };
    // The calls run in order as the array is built, each against the model the previous ones left
    // behind.
    const Row rows[] = {
        {"AddModel with an empty name", model.AddModel(""), -1},
        {"RenameModel out of range", model.RenameModel(1, "x"), -1},
        {"RenameModel with an empty name", model.RenameModel(0, ""), -1},
        {"AddGroup on a missing model", model.AddGroup(1, "x"), -1},
        {"AddGroup with an empty name", model.AddGroup(0, ""), -1},
        {"RenameGroup out of range", model.RenameGroup(0, 1, "x"), -1},
        {"AddSite with an empty name", model.AddSite(0, 0, "", "a", "b", "c"), -1},
        {"AddSite on a missing group", model.AddSite(0, -1, "x", "", "", ""), -1},
        {"UpdateSite out of range", model.UpdateSite(0, 0, 1, "x", "", "", ""), -1},
        {"UpdateSite with an empty name", model.UpdateSite(0, 0, 0, "", "", "", ""), -1},
        {"RemoveModel out of range", model.RemoveModel(5), 0},
        {"RemoveGroup out of range", model.RemoveGroup(0, 1), 0},
        {"RemoveSite out of range", model.RemoveSite(0, 0, 1), 0},
        {"GetGroupCount of the model position equal to the count", model.GetGroupCount(1), -1},
        {"GetSiteCount of a missing group", model.GetSiteCount(0, 1), -1},
        {"GetSiteCount of a negative model", model.GetSiteCount(-1, 0), -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.result, row.expected) << row.what;
    EXPECT_EQ(ModelNames(model), (std::vector<std::string>{"M"}));
    EXPECT_EQ(model.GetSiteCount(0, 0), 1);
    MODELINFO m;
    GROUPINFO g;
    SITEINFO s;
    EXPECT_EQ(model.GetModel(1, m), 0);
    EXPECT_EQ(model.GetGroup(0, 1, g), 0);
    EXPECT_EQ(model.GetSite(0, 0, 1, s), 0);
}

// The removed model's group and site go with it. "b" moves to 0 and has no groups of its own.
TEST(SiteModel, RemovingAModelRemovesEverythingBelowAndRenumbersTheRest) {
    CSiteModel model;
    for (const char* name : {"a", "b", "c"})
        model.AddModel(name);
    model.AddGroup(0, "G");
    model.AddSite(0, 0, "S", "", "", "");
    EXPECT_EQ(model.RemoveModel(0), 1);
    EXPECT_EQ(ModelNames(model), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(model.GetGroupCount(0), 0);
    ExpectIdsArePositions(model);
    model.ClearModels();
    EXPECT_EQ(model.GetModelCount(), 0);
}

// Editing the copy three levels down must leave the stored site untouched.
TEST(SiteModel, QueriesHandOutCopiesThatDoNotChangeTheModel) {
    CSiteModel model;
    model.AddModel("M");
    model.AddGroup(0, "G");
    model.AddSite(0, 0, "S", "addr", "", "");
    MODELINFO copy;
    ASSERT_EQ(model.GetModel(0, copy), 1);
    ASSERT_EQ(copy.groups.size(), 1u);
    ASSERT_EQ(copy.groups[0].sites.size(), 1u);
    copy.groups[0].sites[0].name = "changed";
    SITEINFO site;
    model.GetSite(0, 0, 0, site);
    EXPECT_EQ(site.name, "S");
}

// Each check returns 1 for free and 0 for in use. The last argument is a position to skip, and -1
// skips none. Sites are checked within one group, named by the first argument.
TEST(SiteModel, NameChecksAreExactAndSkipTheExceptedPosition) {
    CSiteModel model;
    model.AddModel("M");
    model.AddGroup(0, "G1");
    model.AddGroup(0, "G2");
    model.AddSite(0, 1, "S", "", "", "");
    struct Row {
        const char* what;
        int result, expected;
    };
    const Row rows[] = {
        {"a model name in use is not free", model.IsModelNameFree("M", -1), 0},
        {"names are compared case-sensitively", model.IsModelNameFree("m", -1), 1},
        {"the model's own name is free for itself", model.IsModelNameFree("M", 0), 1},
        {"a group name in use is not free", model.IsGroupNameFree(MODEL_TYPE_KELDRA, 0, "G2", -1), 0},
        {"a group's own name is free for itself", model.IsGroupNameFree(MODEL_TYPE_KELDRA, 0, "G2", 1), 1},
        {"another group's name is not free", model.IsGroupNameFree(MODEL_TYPE_KELDRA, 0, "G1", 1), 0},
        {"another type never clashes", model.IsGroupNameFree(7, 0, "G1", -1), 1},
        {"a site name in use is not free", model.IsSiteNameFree(1, MODEL_TYPE_KELDRA, 0, "S", -1), 0},
        {"a site name is free in another group", model.IsSiteNameFree(0, MODEL_TYPE_KELDRA, 0, "S", -1), 1},
        {"a site's own name is free for itself", model.IsSiteNameFree(1, MODEL_TYPE_KELDRA, 0, "S", 0), 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.result, row.expected) << row.what;
    // The name checks are separate from adding: AddGroup itself does not refuse a duplicate.
    EXPECT_EQ(model.AddGroup(0, "G1"), 1) << "adding accepts a duplicate name";
}

// Per the results below, names and addresses keep at most 63 units, and links and notes keep at
// most 1023.
TEST(SiteModel, TextsAreCutToTheirFieldsWithoutSplittingASurrogatePair) {
    CSiteModel model;
    const std::string longName(100, 'n');
    model.AddModel(longName);
    EXPECT_EQ(model.Models()[0].name, std::string(63, 'n'));
    model.AddGroup(0, "G");
    // 62 ASCII characters and then a character of two UTF-16 code units: it does not fit in 63.
    const std::string emoji = "\xF0\x9F\x98\x80";
    model.AddSite(0, 0, std::string(62, 's') + emoji, std::string(63, 'a') + "b", std::string(2000, 'l'),
                  std::string(1022, 'd') + emoji);
    SITEINFO site;
    model.GetSite(0, 0, 0, site);
    // 62 plus 2 units is 64, over 63. The whole pair is dropped rather than half of it.
    EXPECT_EQ(site.name, std::string(62, 's'));
    EXPECT_EQ(site.addr, std::string(63, 'a'));
    EXPECT_EQ(site.link, std::string(1023, 'l'));
    // 1022 plus the 2-unit character is 1024, over 1023, so only the 1022 ASCII characters remain.
    EXPECT_EQ(site.desc, std::string(1022, 'd'));
    EXPECT_EQ(FitToCapacity("\xC3\xA9\xFF", 64), "\xC3\xA9\xEF\xBF\xBD") << "invalid UTF-8 becomes U+FFFD";
}

// Loading drops empty-named entries at every level, along with everything under them. It fits the
// rest to their fields, sorts each list and merges with the existing "b".
TEST(SiteModel, LoadedModelsAreFittedOrderedAndNumberedLikeSingleAdds) {
    CSiteModel model;
    model.AddModel("b");
    std::vector<MODELINFO> loaded(3);
    loaded[0].name = "c";
    loaded[1].name = ""; // dropped with its groups
    loaded[1].groups.resize(1);
    loaded[2].name = "a";
    loaded[2].groups.resize(3);
    loaded[2].groups[0].name = "y";
    loaded[2].groups[1].name = "x";
    loaded[2].groups[1].sites.resize(3);
    loaded[2].groups[1].sites[0].name = "s2";
    loaded[2].groups[1].sites[1].name = "s1";
    loaded[2].groups[1].sites[1].addr = std::string(80, '1');
    loaded[2].groups[1].sites[2].name = "";
    loaded[2].groups[2].name = "";
    model.AddLoadedModels(std::move(loaded));
    EXPECT_EQ(ModelNames(model), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(GroupNames(model, 0), (std::vector<std::string>{"x", "y"}));
    SITEINFO site;
    ASSERT_EQ(model.GetSite(0, 0, 0, site), 1);
    EXPECT_EQ(site.name, "s1");
    // The 80-character address is cut to 63, like a single add.
    EXPECT_EQ(site.addr.size(), 63u);
    EXPECT_EQ(model.GetSiteCount(0, 0), 2);
    ExpectIdsArePositions(model);
}

// The model, group and site positions fill the three low bytes, and -1 becomes 0xFF. The top byte
// is the same in every row.
TEST(SiteKey, PacksTypeAndPositionsWith255ForAWholeLevel) {
    struct Row {
        const char* what;
        uint32_t key, expected;
    };
    const Row rows[] = {
        {"site 3 of group 2 of model 1", MakeSiteKey(1, 2, 3), 0xDA010203u},
        {"group 2 of model 1 itself", MakeSiteKey(1, 2, -1), 0xDA0102FFu},
        {"a whole model", MakeSiteKey(4, -1, -1), 0xDA04FFFFu},
        {"positions are taken modulo 256", MakeSiteKey(256, 257, 258), 0xDA000102u},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.key, row.expected) << row.what;
    const SiteKeyParts parts = SplitSiteKey(0xDA0102FFu);
    EXPECT_EQ(parts.type, MODEL_TYPE_KELDRA);
    EXPECT_EQ(parts.model, 1);
    EXPECT_EQ(parts.group, 2);
    EXPECT_EQ(parts.site, -1) << "the whole-level byte reads as -1, as traces print it";
}

// CR LF becomes the four characters backslash-r-backslash-n, so the stored form has no line-feed
// byte. A lone backslash passes through both ways, even at the end.
TEST(NoteText, LineBreaksRoundTripThroughTheStoredForm) {
    const std::string typed = "first line\r\nsecond line\r\nthird with a \\ backslash";
    const std::string stored = EscapeNoteLineBreaks(typed);
    EXPECT_EQ(stored, "first line\\r\\nsecond line\\r\\nthird with a \\ backslash");
    EXPECT_EQ(stored.find('\n'), std::string::npos);
    EXPECT_EQ(UnescapeNoteLineBreaks(stored), typed);
    EXPECT_EQ(UnescapeNoteLineBreaks("ends with \\"), "ends with \\");
}
