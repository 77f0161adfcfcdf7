/*
 * Describes the grid's context menu as a static tree of entries and answers what its commands may
 * do. Row keys are decoded into a GridSelection, and named GridTargets are found again in the
 * model through KeyForNames. Commands are then enabled, mapped from keys, refused or worded from
 * that selection. Every text comes from the language table, or from the TextLookup when one is
 * passed. A command's status text finds its wording by searching the same tree GridContextMenu
 * builds.
 */
#include "manager/grid/GridCommands.h"

#include "common/LanguageText.h"
#include "common/SafeFormat.h"
#include "manager/grid/SiteKeys.h"
#include "manager/model/SiteKey.h"

namespace talvo::grid {

namespace {

MenuEntry Item(int id, const char* key) {
    return MenuEntry{MenuEntry::Command, id, key, {}};
}
// Separators carry id 0 and a null text key; CommandTextKey skips them by kind, so that null is
// never returned as a command's key.
MenuEntry Separator() {
    return MenuEntry{MenuEntry::Separator, 0, nullptr, {}};
}

} // namespace

const std::vector<MenuEntry>& GridContextMenu() {
    // Built once on first call and kept for the program's life, so callers may hold the reference;
    // the literal ids 412 to 422 are exactly the kCmdFirstControl to kCmdLastControl range.
    static const std::vector<MenuEntry> menu = {
        MenuEntry{MenuEntry::Submenu,
                  0,
                  "IDM_VIEWLISTKELDRA_POPUP_PWRCTRL",
                  {Item(412, "IDM_VIEWLISTKELDRA_SYSTEMON"), Item(413, "IDM_VIEWLISTKELDRA_SYSTEMOFF"), Separator(),
                   Item(414, "IDM_VIEWLISTKELDRA_PCON"), Item(415, "IDM_VIEWLISTKELDRA_PCOFF"), Separator(),
                   Item(416, "IDM_VIEWLISTKELDRA_PROJON"), Item(417, "IDM_VIEWLISTKELDRA_PROJOFF"), Separator(),
                   Item(418, "IDM_VIEWLISTKELDRA_SCRUP"), Item(419, "IDM_VIEWLISTKELDRA_SCRDN"), Separator(),
                   Item(420, "IDM_VIEWLISTKELDRA_EVUP"), Item(421, "IDM_VIEWLISTKELDRA_EVDN"), Separator(),
                   Item(422, "IDM_VIEWLISTKELDRA_REBOOT")}},
        Separator(),
        MenuEntry{MenuEntry::Submenu,
                  0,
                  "IDM_VIEWLISTKELDRA_POPUP_NEW",
                  {Item(kCmdNewModel, "IDM_VIEWLISTKELDRA_NEWMODEL"), Item(kCmdNewGroup, "IDM_VIEWLISTKELDRA_NEWGROUP"),
                   Item(kCmdNewSite, "IDM_VIEWLISTKELDRA_NEWSITE")}},
        Item(kCmdRemove, "IDM_VIEWLISTKELDRA_REMOVE"),
        Separator(),
        Item(kCmdProperties, "IDM_VIEWLISTKELDRA_PROPERTIES"),
    };
    return menu;
}

GridSelection SelectRow(uint32_t rowKey) {
    GridSelection s;
    SiteKeyParts parts = SplitSiteKey(rowKey);
    s.key = rowKey;
    s.tab = parts.model;
    s.group = parts.group;
    s.site = parts.site;
    // The deepest level with a position decides the kind: (0, 1, -1) gives Group, (0, -1, -1)
    // gives Tab. name and address stay empty here; ResolveTarget fills them.
    s.kind = s.site >= 0 ? GridSelection::Site : s.group >= 0 ? GridSelection::Group : GridSelection::Tab;
    return s;
}

GridSelection SelectTab(int tabIndex) {
    return SelectRow(MakeSiteKey(tabIndex, -1, -1));
}

bool IsCommandEnabled(int command, const GridSelection& selection) {
    switch (command) {
    // A selection straight from SelectRow has no address, so only one completed by ResolveTarget
    // can enable this.
    case kCmdLaunchSetup: return selection.kind == GridSelection::Site && !selection.address.empty();
    case kCmdNewSite: return selection.group >= 0;
    // These are enabled whatever is selected, even nothing; an id not listed, such as
    // kCmdNewModelFromTabs, is disabled.
    default: return (command >= kCmdFirstControl && command <= kCmdLastControl) || command == kCmdNewModel ||
                    command == kCmdNewGroup || command == kCmdRemove || command == kCmdProperties;
    }
}

int CommandForKey(GridKey key) {
    switch (key) {
    case GridKey::Delete: return kCmdRemove;
    case GridKey::F2:
    case GridKey::Enter: return kCmdProperties;
    case GridKey::Other: return 0;
    }
    return 0;
}

std::string SetupRefusalKey(const std::string& address, bool connected, uint32_t version) {
    // Checked in this order, so the first failing condition names the notice: no connection gives
    // NOTCONNECTED even when the version is also too old.
    if (address.empty()) return "IDS_MSG_SETUP_NOADDRESS";
    if (!connected) return "IDS_MSG_SETUP_NOTCONNECTED";
    if (!CanLaunchSetup(connected, version)) return "IDS_MSG_SETUP_OLDVERSION";
    return std::string();
}

std::string EmptyViewHintKey(bool projectOpen, int tabCount) {
    if (tabCount > 0) return std::string();
    return projectOpen ? "IDS_VIEW_HINT_NOTAB" : "IDS_VIEW_HINT_NOPROJECT";
}

const std::string& GridTarget::Name() const {
    return kind == GridSelection::Site ? site : kind == GridSelection::Group ? group : tab;
}

std::optional<GridSelection> ResolveTarget(const CSiteModel& model, const GridTarget& target) {
    // Names below the target's level are dropped because KeyForNames stops at the first empty
    // name: a Tab target with a leftover group name still resolves to the tab.
    const std::string group = target.kind == GridSelection::Tab ? std::string() : target.group;
    const std::string site = target.kind == GridSelection::Site ? target.site : std::string();
    const uint32_t key = KeyForNames(model, target.tab, group, site);
    if (key == kNoKey) return std::nullopt;
    GridSelection s = SelectRow(key);
    s.name = target.Name();
    if (s.kind == GridSelection::Site) {
        SITEINFO info;
        // If the site cannot be read the address stays empty, which keeps kCmdLaunchSetup
        // disabled.
        if (model.GetSite(s.tab, s.group, s.site, info)) s.address = info.addr;
    }
    return s;
}

bool CanLaunchSetup(bool connected, uint32_t version) {
    return connected && version >= kMinimumSetupVersion;
}

namespace {

// The menu text key of a command of the grid's menu, or null.
const char* CommandTextKey(const std::vector<MenuEntry>& entries, int command) {
    // Depth first through submenus; the first entry with the id wins, and an id absent from the
    // menu, such as kCmdLaunchSetup, gives null.
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntry::Command && e.id == command) return e.textKey;
        if (e.kind == MenuEntry::Submenu)
            if (const char* key = CommandTextKey(e.entries, command)) return key;
    }
    return nullptr;
}

constexpr std::size_t kNamedRooms = 5;

} // namespace

std::string CommandStatusText(int command, int sent, const std::vector<std::string>& notConnected,
                              const TextLookup& lookup) {
    // A caller's lookup replaces the language table for every text of this call.
    auto text = [&](const std::string& key) { return lookup ? lookup(key) : LoadText(key); };
    const char* commandKey = CommandTextKey(GridContextMenu(), command);
    // A command not in the menu is named by its number, as "411".
    const std::string name = commandKey ? text(commandKey) : std::to_string(command);
    // No room got the write, so the not-connected list is not shown at all.
    if (sent == 0) return SafeFormat(text("ID_INDICATOR_COMMAND_NONE"), name);
    if (notConnected.empty()) return SafeFormat(text("ID_INDICATOR_COMMAND"), name, sent);
    std::string names;
    // With seven names: the first five joined by ", ", then the MORE text with 2, and the whole
    // count 7 goes to the NOTCONNECTED format.
    for (std::size_t i = 0; i < notConnected.size() && i < kNamedRooms; ++i)
        names += (i ? ", " : "") + notConnected[i];
    if (notConnected.size() > kNamedRooms)
        names += " " + SafeFormat(text("ID_INDICATOR_COMMAND_MORE"), static_cast<int>(notConnected.size() - kNamedRooms));
    return SafeFormat(text("ID_INDICATOR_COMMAND_NOTCONNECTED"), name, sent, static_cast<int>(notConnected.size()),
                      names);
}

std::string ReplaceName(const std::string& message, const std::string& name) {
    static const std::string placeholder = "$NAME$";
    std::string out;
    size_t start = 0;
    // The search resumes after the placeholder in the message and the name goes only into out, so
    // a name holding "$NAME$" is never replaced again. "Remove $NAME$?" with "Floor 1" gives
    // "Remove Floor 1?".
    for (size_t at; (at = message.find(placeholder, start)) != std::string::npos; start = at + placeholder.size())
        out += message.substr(start, at - start) + name;
    return out + message.substr(start);
}

Question NamedMessage(const std::string& textKey, const std::string& name, const TextLookup& lookup) {
    Question q;
    q.textKey = textKey;
    // One text holds both parts: what TextBeforeLastBreakOf returns becomes the message with the
    // name put in, and what TextAfterLastBreakOf returns becomes the caption unchanged.
    std::string text = lookup ? lookup(q.textKey) : LoadText(q.textKey);
    q.message = ReplaceName(TextBeforeLastBreakOf(text), name);
    q.caption = TextAfterLastBreakOf(text);
    return q;
}

Question RemoveQuestion(const GridSelection& selection, const TextLookup& lookup) {
    // Tab also covers nothing selected, so that case asks the tab question.
    const char* key = selection.kind == GridSelection::Site    ? "IDS_MSG_REMOVE_SITE"
                      : selection.kind == GridSelection::Group ? "IDS_MSG_REMOVE_GROUP"
                                                               : "IDS_MSG_REMOVE_MODEL";
    return NamedMessage(key, selection.name, lookup);
}

Question GoneNotice(const GridTarget& target, const TextLookup& lookup) {
    // The name comes from the target as chosen, since the model no longer has it.
    return NamedMessage("IDS_MSG_TARGET_GONE", target.Name(), lookup);
}

} // namespace talvo::grid
