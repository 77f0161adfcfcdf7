/*
 * Holds one property dialog for a tab, a group or a site: the private constructor remembers the
 * edited entry's names, the factory methods fill the texts shown first and preset the outputs, and
 * Accept turns typed texts into ModelOut, GroupOut or SiteOut or names a refusal. A site address
 * changed to a host name takes two steps: Accept keeps the checked fields and returns kLookUpHost,
 * the caller resolves HostToLookUp(), and AcceptLookup passes the answer on. RefusalText then
 * names that host. The note helpers move line breaks between the edit's single LF and the stored
 * escaped CR LF.
 */
#include "manager/dialogs/PropertyForm.h"

#include "common/HostResolver.h"
#include "common/LanguageText.h"
#include "manager/link/KeldraAddress.h"
#include "manager/model/FieldText.h"
#include "manager/model/NoteText.h"

namespace talvo::dialogs {

namespace {

// Bytes of the UTF-8 character that begins with this byte (1 for a stray byte).
std::size_t CharLength(unsigned char lead) {
    // 0xF0..0xF7 start 4 bytes, 0xE0..0xEF 3 bytes, 0xC0..0xDF 2 bytes. Bytes from 0xF8 up, ASCII
    // and continuation bytes all count as 1.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Line breaks as CR LF, the form a note takes in a project file whatever system typed it.
std::string WithCrLf(const std::string& note) {
    std::string out;
    out.reserve(note.size() + 8);
    for (std::size_t i = 0; i < note.size(); ++i) {
        // A bare LF gets a CR before it ("a\nb" gives "a\r\nb"); an LF that already follows a CR
        // is copied as it is.
        if (note[i] == '\n' && (i == 0 || note[i - 1] != '\r')) out += '\r';
        out += note[i];
        // A lone CR, including one at the very end, gets an LF after it.
        if (note[i] == '\r' && (i + 1 == note.size() || note[i + 1] != '\n')) out += '\n';
    }
    return out;
}

// Line breaks as single line feeds, the form the note edit shows.
std::string WithLf(const std::string& note) {
    std::string out;
    out.reserve(note.size());
    for (std::size_t i = 0; i < note.size(); ++i) {
        if (note[i] == '\r') {
            out += '\n';
            // CR LF collapses to one LF, and a lone CR also becomes LF.
            if (i + 1 < note.size() && note[i + 1] == '\n') ++i;
        } else {
            out += note[i];
        }
    }
    return out;
}

} // namespace

// Line breaks are made CR LF before escaping, so each break escapes to the same four characters.
std::string StoredNote(const std::string& typed) { return EscapeNoteLineBreaks(WithCrLf(typed)); }
// The reverse order: unescape first, then collapse CR LF to LF.
std::string ShownNote(const std::string& stored) { return WithLf(UnescapeNoteLineBreaks(stored)); }

std::string CutToField(const std::string& text) { return FitToCapacity(text, kNameCapacity); }

std::string CutNoteToFit(const std::string& typed) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < typed.size()) {
        const unsigned char c = static_cast<unsigned char>(typed[i]);
        // The min keeps a multi-byte character cut short at the end of the text from reading past
        // it.
        const std::size_t length = std::min(CharLength(c), typed.size() - i);
        // A line break is stored as CR LF, each escaped as two characters (a lone CR or LF gets
        // its partner); a character beyond U+FFFF takes two code units.
        std::size_t cost = length == 4 ? 2 : 1;
        // A CR followed by LF costs 2 and that LF another 2, together the four escaped characters.
        // A lone CR or LF costs 4 because it gains a partner. Example: "ab\n" costs 1 + 1 + 4 = 6.
        if (c == '\r') cost = (i + 1 < typed.size() && typed[i + 1] == '\n') ? 2 : 4;
        if (c == '\n') cost = (i > 0 && typed[i - 1] == '\r') ? 2 : 4;
        // Stops before the first character that would pass kMaxStoredNoteLength units, so a
        // character is never split.
        if (units + cost > std::size_t(kMaxStoredNoteLength)) break;
        units += cost;
        i += length;
    }
    // A CR LF pair stays whole.
    if (i > 0 && i < typed.size() && typed[i - 1] == '\r' && typed[i] == '\n') --i;
    return typed.substr(0, i);
}

// Equal sizes mean nothing was cut.
bool NoteFits(const std::string& typed) { return CutNoteToFit(typed).size() == typed.size(); }

CPropertyForm::CPropertyForm(const CSiteModel& model, PropertyKind kind, int tab, int group, int site)
    : m_model(model), m_kind(kind), m_tab(tab), m_group(group), m_site(site) {
    MODELINFO tabInfo;
    GROUPINFO groupInfo;
    SITEINFO siteInfo;
    // A lookup that fails leaves its name empty, and FindAgain then keeps that index unchanged, as
    // it does for -1 (new) entries.
    if (m_model.GetModel(tab, tabInfo)) m_tabName = tabInfo.name;
    if (m_model.GetGroup(tab, group, groupInfo)) m_groupName = groupInfo.name;
    if (m_model.GetSite(tab, group, site, siteInfo)) m_siteName = siteInfo.name;
}

void CPropertyForm::FindAgain() {
    // Index of the first entry with this name, or -1 when none has it.
    auto position = [](const auto& list, const std::string& name) {
        for (int i = 0; i < int(list.size()); ++i)
            if (list[i].name == name) return i;
        return -1;
    };
    const std::vector<MODELINFO>& models = m_model.Models();
    if (!m_tabName.empty()) m_tab = position(models, m_tabName);
    // A new tab (-1), or a name no longer found, leaves no group or site to look for.
    if (m_tab < 0 || m_tab >= int(models.size())) {
        m_group = m_site = -1;
        return;
    }
    const auto& groups = models[m_tab].groups;
    if (!m_groupName.empty()) m_group = position(groups, m_groupName);
    if (m_group < 0 || m_group >= int(groups.size())) {
        m_site = -1;
        return;
    }
    if (!m_siteName.empty()) m_site = position(groups[m_group].sites, m_siteName);
}

void CPropertyForm::ShowParents() {
    MODELINFO info;
    // Also runs for new entries, so a new group or site shows the tab it goes into.
    if (m_model.GetModel(m_tab, info)) {
        m_shown.modelType = info.type;
        m_shown.modelName = info.name;
    }
    // Only the site dialog shows the group section.
    if (m_kind == PropertyKind::Site) {
        GROUPINFO group;
        if (m_model.GetGroup(m_tab, m_group, group)) m_shown.groupName = group.name;
    }
}

CPropertyForm CPropertyForm::ForModel(const CSiteModel& model, int tab, const grid::ModelFields& fields) {
    CPropertyForm form(model, PropertyKind::Model, tab, -1, -1);
    // The list's one entry is selected; an edited tab also shows its name.
    form.m_shown.modelType = MODEL_TYPE_KELDRA;
    if (tab >= 0) form.m_shown.modelName = fields.name;
    // The output starts as the edited values, so Accept only has to replace the name (and the kind
    // for a new tab).
    form.m_modelOut = fields;
    return form;
}

CPropertyForm CPropertyForm::ForGroup(const CSiteModel& model, int tab, int group, const std::string& name) {
    CPropertyForm form(model, PropertyKind::Group, tab, group, -1);
    form.ShowParents();
    // A new group (-1) keeps an empty name field.
    if (group >= 0) form.m_shown.groupName = name;
    form.m_groupOut = name;
    return form;
}

CPropertyForm CPropertyForm::ForSite(const CSiteModel& model, int tab, int group, int site,
                                     const grid::SiteFields& fields) {
    CPropertyForm form(model, PropertyKind::Site, tab, group, site);
    form.ShowParents();
    if (site >= 0) {
        form.m_shown.siteName = fields.name;
        form.m_shown.siteAddress = fields.address;
        // The stored note is shown with single LF breaks.
        form.m_shown.siteNote = ShownNote(fields.description);
    }
    form.m_siteOut = fields;
    return form;
}

std::string CPropertyForm::Accept(const TypedTexts& typed) {
    // Indices are refreshed before the name checks, so a reload during the dialog checks against
    // the current project.
    FindAgain();
    switch (m_kind) {
    case PropertyKind::Model: {
        const std::string name = CutToField(typed.modelName);
        // Checked after cutting, so empty input is refused.
        if (name.empty()) return "IDS_MSG_EMPTY_FIELD";
        // The tab's own index is passed, so keeping its current name is not refused as taken.
        if (!m_model.IsModelNameFree(name, m_tab)) return "IDS_MSG_INVALID_MODELNAME";
        // Only a new tab takes the list's type; an edited tab keeps its kind.
        if (m_tab < 0) m_modelOut.kind = typed.modelType;
        m_modelOut.name = name;
        return {};
    }
    case PropertyKind::Group: {
        const std::string name = CutToField(typed.groupName);
        if (name.empty()) return "IDS_MSG_EMPTY_FIELD";
        if (!m_model.IsGroupNameFree(m_shown.modelType, m_tab, name, m_group)) return "IDS_MSG_INVALID_GROUPNAME";
        m_groupOut = name;
        return {};
    }
    case PropertyKind::Site: {
        const std::string name = CutToField(typed.siteName);
        if (name.empty()) return "IDS_MSG_EMPTY_FIELD";
        if (!m_model.IsSiteNameFree(m_group, m_shown.modelType, m_tab, name, m_site)) return "IDS_MSG_INVALID_SITENAME";
        // The note is cut in its typed form and only then escaped, so the stored note stays within
        // kMaxStoredNoteLength.
        grid::SiteFields fields{name, CutToField(typed.siteAddress), std::string(),
                                StoredNote(CutNoteToFit(typed.siteNote))};
        // Cleared on every OK, so RefusalText never names a host from an earlier attempt.
        m_lookUpHost.clear();
        // An address kept as it was is not looked at again: a name server that is down must
        // not keep the operator from renaming a room.
        if (!fields.address.empty() && fields.address != m_shown.siteAddress) {
            // Kept before the checks so that AcceptLookup can move these fields to the output once
            // the host resolves.
            m_siteChecked = fields;
            if (keldra::CheckAddressForm(fields.address) != keldra::AddressProblem::None)
                return "IDS_MSG_INVALID_SITEADDR";
            const std::string host = keldra::SplitAddress(fields.address).host;
            // An IPv4 address needs no lookup and is accepted at once.
            if (!IsIpv4Address(host)) {
                m_lookUpHost = host;
                return kLookUpHost;
            }
        }
        // An empty or unchanged address arrives here with no check at all.
        m_siteOut = fields;
        return {};
    }
    }
    return {};
}

std::string CPropertyForm::AcceptLookup(keldra::HostLookupResult result) {
    switch (result) {
    case keldra::HostLookupResult::Found: m_siteOut = m_siteChecked; return {};
    case keldra::HostLookupResult::NotFound: return "IDS_MSG_INVALID_SITEADDR_HOST";
    case keldra::HostLookupResult::NoAnswer: return "IDS_MSG_SITEADDR_NOANSWER";
    }
    // Any other result value is treated like NotFound.
    return "IDS_MSG_INVALID_SITEADDR_HOST";
}

std::string CPropertyForm::RefusalText(const std::string& key) const {
    if (key == "IDS_MSG_INVALID_SITEADDR_HOST" || key == "IDS_MSG_SITEADDR_NOANSWER") {
        // When no lookup was asked for in this OK, the host comes from the last checked address.
        const std::string host =
            m_lookUpHost.empty() ? keldra::SplitAddress(m_siteChecked.address).host : m_lookUpHost;
        return FormatText(key, host);
    }
    // Messages without a host placeholder are loaded as they are.
    return LoadText(key);
}

} // namespace talvo::dialogs
