#pragma once
// What the property dialogs of tabs, groups and sites decide, without a toolkit: which
// sections they show and which of them are read-only, the texts they show first, and what OK
// does with the typed texts (cut to their fields, the note's line breaks escaped, empty and
// taken names refused with the key of the message to show).
//
// The dialogs share one layout that grows downwards: the tab section, then the group section,
// then the site section. A dialog shows the sections down to its own; the sections of the
// edited entry's parents are shown read-only.
#include <string>

#include "manager/grid/GridDialogs.h"
#include "manager/link/HostLookup.h"
#include "manager/model/SiteModel.h"

namespace talvo::dialogs {

enum class PropertyKind { Model, Group, Site };

// The one entry of the controller-type list.
constexpr const char* kModelTypeText = "TALVO Controller";
// The longest text a one-line edit keeps, in UTF-16 code units.
constexpr int kMaxNameLength = 63;
// The longest stored note (after its line breaks became two characters each).
constexpr int kMaxStoredNoteLength = 1023;

// The texts of the edits as the operator left them.
struct TypedTexts {
    int modelType = MODEL_TYPE_KELDRA; // item data of the selected list entry, -1 for none
    std::string modelName, groupName, siteName, siteAddress;
    std::string siteNote; // with real line breaks
};

class CPropertyForm {
public:
    // tab -1: a new tab; fields hold the edited tab's values otherwise.
    static CPropertyForm ForModel(const CSiteModel& model, int tab, const grid::ModelFields& fields);
    // group -1: a new group of the tab; name is the edited group's name otherwise.
    static CPropertyForm ForGroup(const CSiteModel& model, int tab, int group, const std::string& name);
    // site -1: a new site of the group; fields hold the edited site's values otherwise.
    static CPropertyForm ForSite(const CSiteModel& model, int tab, int group, int site, const grid::SiteFields& fields);

    PropertyKind Kind() const { return m_kind; }
    bool ShowsGroupSection() const { return m_kind != PropertyKind::Model; }
    bool ShowsSiteSection() const { return m_kind == PropertyKind::Site; }
    // The tab section is editable only in the tab's own dialog, the group section only in the
    // group's.
    bool ModelSectionEditable() const { return m_kind == PropertyKind::Model; }
    bool GroupSectionEditable() const { return m_kind == PropertyKind::Group; }

    // What the edits show when the dialog opens.
    const TypedTexts& Shown() const { return m_shown; }

    // OK with the typed texts: the key of the message that refuses them (IDS_MSG_EMPTY_FIELD,
    // IDS_MSG_INVALID_MODELNAME, ...GROUPNAME, ...SITENAME, IDS_MSG_INVALID_SITEADDR), or ""
    // when they are accepted and the outputs below hold them.
    // A changed site address must be a host with an optional port from 1 to 65535 (or
    // nothing: a site without an address is never connected); a host that is no IPv4 address
    // has to resolve first: then the answer is kLookUpHost, HostToLookUp() names the host and
    // AcceptLookup() gives the answer once it was looked up.
    std::string Accept(const TypedTexts& typed);
    static constexpr const char* kLookUpHost = "LOOKUP";
    const std::string& HostToLookUp() const { return m_lookUpHost; }
    // The lookup's answer: "" (accepted, outputs set), IDS_MSG_INVALID_SITEADDR_HOST or
    // IDS_MSG_SITEADDR_NOANSWER.
    std::string AcceptLookup(keldra::HostLookupResult result);
    // The text of a refusal's message, naming the host where the message does.
    std::string RefusalText(const std::string& key) const;

    const grid::ModelFields& ModelOut() const { return m_modelOut; }
    const std::string& GroupOut() const { return m_groupOut; }
    const grid::SiteFields& SiteOut() const { return m_siteOut; }

private:
    CPropertyForm(const CSiteModel& model, PropertyKind kind, int tab, int group, int site);
    void ShowParents();
    // The project may be reloaded while the dialog is open: the edited entry and its parents
    // are found again by the names they had, so names are checked against their own level.
    void FindAgain();

    const CSiteModel& m_model;
    PropertyKind m_kind;
    int m_tab, m_group, m_site;
    std::string m_tabName, m_groupName, m_siteName;  // as the dialog opened (empty: none)
    TypedTexts m_shown;
    grid::ModelFields m_modelOut;
    std::string m_groupOut;
    grid::SiteFields m_siteOut;
    grid::SiteFields m_siteChecked;  // accepted but for the host's lookup
    std::string m_lookUpHost;
};

// A one-line edit's text as it is kept: cut to kMaxNameLength UTF-16 code units.
std::string CutToField(const std::string& text);
// The note as a project file keeps it: every line break as CR LF, then escaped (backslash-r
// backslash-n), so files stay the same whichever system edited them.
std::string StoredNote(const std::string& typed);
// A stored note as the note edit shows it: one line feed per line break.
std::string ShownNote(const std::string& stored);
// Whether the note (real line breaks) fits its field once its line breaks are escaped.
bool NoteFits(const std::string& typed);
// The longest beginning of the note that fits (never splitting a character).
std::string CutNoteToFit(const std::string& typed);

} // namespace talvo::dialogs
