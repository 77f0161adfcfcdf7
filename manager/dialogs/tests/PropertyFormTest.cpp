// The property dialogs' decisions: names refused when empty or taken on their level, notes
// kept with their line breaks, texts cut to their fields.
#include <gtest/gtest.h>

#include "manager/dialogs/PropertyForm.h"

using namespace talvo;
using namespace talvo::dialogs;

namespace {

// Tabs "Hall A" and "Hall B"; each has groups "1F" and "2F"; "Hall A"/"1F" has sites "101" and
// "102" (the second with a two-line note).
CSiteModel Campus() {
    // Tabs come out as models 0 and 1 in the order listed, and each tab's groups as 0 ("1F") and 1
    // ("2F"); the tests address entries by these indices.
    CSiteModel model;
    for (const char* tab : {"Hall A", "Hall B"}) {
        const int m = model.AddModel(tab);
        model.AddGroup(m, "1F");
        model.AddGroup(m, "2F");
    }
    // Site 0 of Hall A/1F carries a link, so the edit test can show that accepting an edit drops
    // it.
    model.AddSite(0, 0, "101", "10.0.0.1", "old link", "");
    // The doubled backslashes make the note hold the four characters backslash, r, backslash, n:
    // the stored form of one line break, which the form shows as a real break.
    model.AddSite(0, 0, "102", "10.0.0.2", "", "first\\r\\nsecond");
    return model;
}

// Copies a stored site into the fields a site form is opened with for editing: name, address, link
// and note, in that order.
grid::SiteFields FieldsOf(const CSiteModel& model, int m, int g, int s) {
    SITEINFO site;
    model.GetSite(m, g, s, site);
    return {site.name, site.addr, site.link, site.desc};
}

// Typed texts with only the name of the given level filled in; every kind other than Model and
// Group fills the site name.
TypedTexts Name(PropertyKind kind, const std::string& name) {
    TypedTexts t;
    (kind == PropertyKind::Model ? t.modelName : kind == PropertyKind::Group ? t.groupName : t.siteName) = name;
    return t;
}

} // namespace

// Each row types one name into its own form; an empty refusal means accepted, anything else is the
// message id returned. Names are compared exactly, so a difference in case alone passes. Only
// siblings count: a site name used in another group of the same tab is free.
TEST(PropertyForm, NamesAreRefusedWhenEmptyOrTakenOnTheirOwnLevelOnly) {
    const CSiteModel model = Campus();
    struct Row {
        const char* what;
        CPropertyForm form;
        PropertyKind kind;
        std::string name;
        std::string refusal;
    };
    // The current fields of tab 0, used by the rows that edit it rather than create a new tab.
    const grid::ModelFields hallA{MODEL_TYPE_KELDRA, "Hall A"};
    // An index of -1 opens a form for a new entry at that level; any other index edits the
    // existing entry, whose own name never counts as taken.
    const std::vector<Row> rows = {
        {"a new tab without a name", CPropertyForm::ForModel(model, -1, {}), PropertyKind::Model, "", "IDS_MSG_EMPTY_FIELD"},
        {"a new tab named like another", CPropertyForm::ForModel(model, -1, {}), PropertyKind::Model, "Hall B",
         "IDS_MSG_INVALID_MODELNAME"},
        {"a new tab differing only in case", CPropertyForm::ForModel(model, -1, {}), PropertyKind::Model, "hall b", ""},
        {"a tab keeps its own name", CPropertyForm::ForModel(model, 0, hallA), PropertyKind::Model, "Hall A", ""},
        {"a tab renamed like another", CPropertyForm::ForModel(model, 0, hallA), PropertyKind::Model, "Hall B",
         "IDS_MSG_INVALID_MODELNAME"},
        {"a new group named like a group of the same tab", CPropertyForm::ForGroup(model, 0, -1, ""),
         PropertyKind::Group, "2F", "IDS_MSG_INVALID_GROUPNAME"},
        {"a group renamed like its sibling", CPropertyForm::ForGroup(model, 1, 0, "1F"), PropertyKind::Group, "2F",
         "IDS_MSG_INVALID_GROUPNAME"},
        {"a group keeps its own name", CPropertyForm::ForGroup(model, 1, 0, "1F"), PropertyKind::Group, "1F", ""},
        {"a new group without a name", CPropertyForm::ForGroup(model, 0, -1, ""), PropertyKind::Group, "",
         "IDS_MSG_EMPTY_FIELD"},
        {"a new site named like a site of the same group", CPropertyForm::ForSite(model, 0, 0, -1, {}),
         PropertyKind::Site, "102", "IDS_MSG_INVALID_SITENAME"},
        {"a new site named like a site of another group", CPropertyForm::ForSite(model, 0, 1, -1, {}),
         PropertyKind::Site, "102", ""},
        {"a site renamed like its sibling", CPropertyForm::ForSite(model, 0, 0, 0, FieldsOf(model, 0, 0, 0)),
         PropertyKind::Site, "102", "IDS_MSG_INVALID_SITENAME"},
        {"a new site without a name", CPropertyForm::ForSite(model, 0, 1, -1, {}), PropertyKind::Site, "",
         "IDS_MSG_EMPTY_FIELD"},
    };
    // Each row is taken by value, so every check runs on its own copy of the form.
    for (Row row : rows) EXPECT_EQ(row.form.Accept(Name(row.kind, row.name)), row.refusal) << row.what;
}

// The forms are opened first and the model is then changed under them; the expectations show each
// form checking against the current siblings of the entry it was opened on, not the indices it was
// given.
TEST(PropertyForm, AReloadWhileTheDialogIsOpenChecksNamesWhereTheEntriesNowAre) {
    CSiteModel model = Campus();
    CPropertyForm site = CPropertyForm::ForSite(model, 0, 0, 0, FieldsOf(model, 0, 0, 0));     // 101
    CPropertyForm group = CPropertyForm::ForGroup(model, 0, 1, "2F");                           // 2F of Hall A
    CPropertyForm tab = CPropertyForm::ForModel(model, 1, grid::ModelFields{MODEL_TYPE_KELDRA, "Hall B"});
    // The reloaded project has another tab first, another group first and another site first.
    model.AddModel("Annex");
    // After these three additions, none of the indices the forms were opened with still names
    // their entry.
    model.AddGroup(1, "0F");
    model.AddSite(1, 1, "100", "10.0.0.9", "", "");
    EXPECT_EQ(site.Accept(Name(PropertyKind::Site, "101")), "") << "its own name, wherever it now sits";
    // Site "100" now sits in the same group as 101, so it is refused, though it did not exist when
    // the form opened.
    EXPECT_EQ(site.Accept(Name(PropertyKind::Site, "100")), "IDS_MSG_INVALID_SITENAME") << "taken beside it now";
    EXPECT_EQ(site.Accept(Name(PropertyKind::Site, "103")), "");
    EXPECT_EQ(group.Accept(Name(PropertyKind::Group, "2F")), "");
    EXPECT_EQ(group.Accept(Name(PropertyKind::Group, "0F")), "IDS_MSG_INVALID_GROUPNAME");
    EXPECT_EQ(tab.Accept(Name(PropertyKind::Model, "Hall B")), "");
    EXPECT_EQ(tab.Accept(Name(PropertyKind::Model, "Annex")), "IDS_MSG_INVALID_MODELNAME");
    // Gone: accepted here; the grid tells the operator that nothing was changed.
    model.RemoveSite(1, 1, 1);
    EXPECT_EQ(site.Accept(Name(PropertyKind::Site, "101b")), "");
}

// Group names clash only within one tab: "Basement" exists in Hall B, yet a new group of Hall A
// may take it, and GroupOut returns the accepted name.
TEST(PropertyForm, ANewGroupMayShareTheNameOfAGroupOfAnotherTab) {
    CSiteModel model = Campus();
    model.AddGroup(1, "Basement");
    CPropertyForm form = CPropertyForm::ForGroup(model, 0, -1, "");
    EXPECT_EQ(form.Accept(Name(PropertyKind::Group, "Basement")), "");
    EXPECT_EQ(form.GroupOut(), "Basement");
}

// A form edits only the section of its own level; sections of the levels above are shown read-only
// with their current names, and sections below are hidden.
TEST(PropertyForm, SectionsGrowDownwardsAndParentsAreReadOnly) {
    const CSiteModel model = Campus();
    const CPropertyForm tab = CPropertyForm::ForModel(model, -1, {});
    EXPECT_TRUE(tab.ModelSectionEditable());
    EXPECT_FALSE(tab.ShowsGroupSection());
    EXPECT_FALSE(tab.ShowsSiteSection());

    const CPropertyForm group = CPropertyForm::ForGroup(model, 1, 1, "2F");
    EXPECT_FALSE(group.ModelSectionEditable());
    EXPECT_TRUE(group.GroupSectionEditable());
    EXPECT_FALSE(group.ShowsSiteSection());
    EXPECT_EQ(group.Shown().modelName, "Hall B");
    EXPECT_EQ(group.Shown().groupName, "2F");

    const CPropertyForm site = CPropertyForm::ForSite(model, 0, 0, -1, {});
    EXPECT_FALSE(site.ModelSectionEditable());
    EXPECT_FALSE(site.GroupSectionEditable());
    EXPECT_TRUE(site.ShowsSiteSection());
    EXPECT_EQ(site.Shown().modelName, "Hall A");
    EXPECT_EQ(site.Shown().groupName, "1F");
    EXPECT_EQ(site.Shown().siteName, "") << "a new site starts empty";
    // Campus never gives a tab a type, so this is the type a tab gets when it is added by name
    // alone.
    EXPECT_EQ(site.Shown().modelType, MODEL_TYPE_KELDRA);
}

// Shown() fed straight back into Accept is an edit with nothing typed; it passes and keeps the
// name and address as stored.
TEST(PropertyForm, EditingASiteWithoutChangesIsAcceptedAndEmptiesItsLink) {
    const CSiteModel model = Campus();
    CPropertyForm form = CPropertyForm::ForSite(model, 0, 0, 0, FieldsOf(model, 0, 0, 0));
    ASSERT_EQ(form.Accept(form.Shown()), "");
    EXPECT_EQ(form.SiteOut().name, "101");
    EXPECT_EQ(form.SiteOut().address, "10.0.0.1");
    // Site 101 was stored with the link "old link"; the accepted fields hold none.
    EXPECT_EQ(form.SiteOut().link, "") << "every edit empties the link";
}

TEST(PropertyForm, ANoteKeepsItsLinesThroughTheFileForm) {
    const CSiteModel model = Campus();
    // Stored CR LF pairs show as lines.
    CPropertyForm stored = CPropertyForm::ForSite(model, 0, 0, 1, FieldsOf(model, 0, 0, 1));
    // The stored backslash-r backslash-n pair of site 102 becomes a single newline in the shown
    // note.
    EXPECT_EQ(stored.Shown().siteNote, "first\nsecond");

    // Three typed lines are kept as two escaped CR LF pairs and come back as the same lines.
    CPropertyForm form = CPropertyForm::ForSite(model, 0, 1, -1, {});
    TypedTexts typed = Name(PropertyKind::Site, "201");
    typed.siteNote = "projector\nscreen\nlift";
    ASSERT_EQ(form.Accept(typed), "");
    // Each newline becomes four characters, so the two breaks add eight to the nineteen letters.
    EXPECT_EQ(form.SiteOut().description, "projector\\r\\nscreen\\r\\nlift");
    EXPECT_EQ(form.SiteOut().description.find('\n'), std::string::npos);
    // ShownNote undoes the escaping and gives back the three typed lines.
    EXPECT_EQ(ShownNote(form.SiteOut().description), "projector\nscreen\nlift");
}

// Name and address are cut by UTF-16 code units, not bytes: the 70-letter name keeps 63, and the
// address of 64 three-byte syllables keeps 63, which is 189 bytes.
TEST(PropertyForm, TextsAreCutToTheirFields) {
    const CSiteModel model = Campus();
    CPropertyForm form = CPropertyForm::ForSite(model, 0, 1, -1, {});
    TypedTexts typed = Name(PropertyKind::Site, std::string(70, 'n'));
    // 63 Korean characters are 63 code units though 189 bytes; one more is cut.
    typed.siteAddress = "";
    for (int i = 0; i < 64; ++i) typed.siteAddress += "가";
    // An address that is not an IPv4 address asks for a lookup before the site is accepted; the
    // host handed over is already cut.
    ASSERT_EQ(form.Accept(typed), CPropertyForm::kLookUpHost) << "a host name is looked up first";
    EXPECT_EQ(form.HostToLookUp().size(), 63u * 3);
    // Found completes the pending Accept; only after it do SiteOut's fields hold the cut texts.
    ASSERT_EQ(form.AcceptLookup(keldra::HostLookupResult::Found), "");
    EXPECT_EQ(form.SiteOut().name, std::string(63, 'n'));
    EXPECT_EQ(form.SiteOut().address.size(), 63u * 3);
}

// Every row uses a fresh form for a new site in Hall A/2F. A port must be a decimal number from 1
// to 65535, with a host before it.
TEST(PropertyForm, ANewAddressMustBeAHostWithAPortFrom1To65535ThatResolves) {
    const CSiteModel model = Campus();
    const struct {
        const char* what;
        const char* address;
        const char* refusal;
    } rows[] = {
        {"no address: a site that is never connected", "", ""},
        {"an IPv4 address needs no lookup", "10.0.0.5", ""},
        {"an IPv4 address with a port", "10.0.0.5:5000", ""},
        {"a port above 65535 is refused", "10.0.0.5:65536", "IDS_MSG_INVALID_SITEADDR"},
        {"port 0 is refused", "10.0.0.5:0", "IDS_MSG_INVALID_SITEADDR"},
        {"a port that is no number is refused", "10.0.0.5:http", "IDS_MSG_INVALID_SITEADDR"},
        {"a port without a host is refused", ":5000", "IDS_MSG_INVALID_SITEADDR"},
        {"a name is looked up", "room101.campus:5000", CPropertyForm::kLookUpHost},
    };
    for (const auto& row : rows) {
        CPropertyForm form = CPropertyForm::ForSite(model, 0, 1, -1, {});
        TypedTexts typed = Name(PropertyKind::Site, "201");
        typed.siteAddress = row.address;
        EXPECT_EQ(form.Accept(typed), row.refusal) << row.what;
        // An accepted address is taken exactly as typed, port included.
        if (std::string(row.refusal).empty()) {
            EXPECT_EQ(form.SiteOut().address, row.address) << row.what;
        }
    }

    CPropertyForm form = CPropertyForm::ForSite(model, 0, 1, -1, {});
    TypedTexts typed = Name(PropertyKind::Site, "201");
    typed.siteAddress = "room101.campus:5000";
    // A name with a port leaves the decision to the lookup; the host handed over is the part
    // before the colon.
    ASSERT_EQ(form.Accept(typed), CPropertyForm::kLookUpHost);
    EXPECT_EQ(form.HostToLookUp(), "room101.campus");
    // Each failed answer returns its own message and leaves the lookup pending, so the same form
    // can take a later answer.
    EXPECT_EQ(form.AcceptLookup(keldra::HostLookupResult::NotFound), "IDS_MSG_INVALID_SITEADDR_HOST");
    EXPECT_EQ(form.AcceptLookup(keldra::HostLookupResult::NoAnswer), "IDS_MSG_SITEADDR_NOANSWER");
    EXPECT_EQ(form.SiteOut().address, "") << "nothing is taken while the name does not resolve";
    EXPECT_EQ(form.AcceptLookup(keldra::HostLookupResult::Found), "");
    EXPECT_EQ(form.SiteOut().address, "room101.campus:5000");

    // An address kept as it was is not looked at again (a name server that is down does not
    // keep the operator from renaming the room).
    CSiteModel stored = Campus();
    // Port 99999 would be refused if typed. Stored this way and kept through a rename, it is
    // neither checked nor looked up.
    stored.UpdateSite(0, 0, 0, "101", "gone.campus:99999", "", "");
    CPropertyForm edit = CPropertyForm::ForSite(stored, 0, 0, 0, FieldsOf(stored, 0, 0, 0));
    TypedTexts renamed = edit.Shown();
    renamed.siteName = "101 Lecture";
    EXPECT_EQ(edit.Accept(renamed), "");
    EXPECT_EQ(edit.SiteOut().address, "gone.campus:99999");
}

TEST(PropertyForm, ANoteStopsWhereItsStoredFormWouldNotFit) {
    // 1023 stored characters: each line break costs four (backslash-r backslash-n).
    const std::string full = std::string(1019, 'x') + "\n";
    EXPECT_TRUE(NoteFits(full));
    EXPECT_EQ(StoredNote(full).size(), 1023u);
    EXPECT_FALSE(NoteFits(full + "y"));
    // CutNoteToFit drops the text that would not fit, here the final "y".
    EXPECT_EQ(CutNoteToFit(full + "y"), full);
    // A break that would only half fit is left out whole.
    EXPECT_EQ(CutNoteToFit(std::string(1020, 'x') + "\nz"), std::string(1020, 'x'));
    // A typed CR LF is one break and costs the same four characters as a lone newline.
    EXPECT_EQ(CutNoteToFit(std::string(1020, 'x') + "\r\nz"), std::string(1020, 'x'));
    // Korean characters count one each, characters beyond U+FFFF two.
    std::string korean;
    // 1023 Korean syllables count 1023 units and just fit; a trailing letter is one too many.
    for (int i = 0; i < 1023; ++i) korean += "한";
    EXPECT_TRUE(NoteFits(korean));
    EXPECT_FALSE(NoteFits(korean + "a"));
    std::string emoji;
    // Each four-byte UTF-8 sequence counts two units. 512 of them make 1024, so the cut keeps 511
    // (1022 units, 2044 bytes) without splitting a character.
    for (int i = 0; i < 512; ++i) emoji += "\xF0\x9F\x98\x80";
    EXPECT_EQ(CutNoteToFit(emoji).size(), 511u * 4);
}
