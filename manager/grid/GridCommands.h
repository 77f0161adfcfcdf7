#pragma once
// The grid's context menu and what its commands may do with the current selection: the menu's
// structure, the enable rules, the selection key, the remove questions and the rule for
// starting the setup program. Plain C++; the grid view builds its menu from these.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "manager/grid/GridCells.h"
#include "manager/model/SiteModel.h"

namespace talvo::grid {

enum GridCommandId : int {
    kCmdNewModelFromTabs = 401, // the tab strip's only command
    kCmdLaunchSetup = 411,      // double click
    kCmdFirstControl = 412,     // 412 to 422: control commands
    kCmdLastControl = 422,
    kCmdNewModel = 423,
    kCmdNewGroup = 424,
    kCmdNewSite = 425,
    kCmdRemove = 426,
    kCmdProperties = 427,
};
inline constexpr int kGridMenuId = 410;

struct MenuEntry {
    enum Kind { Command, Separator, Submenu } kind = Command;
    int id = 0;                     // command id (0 for separators and submenus)
    const char* textKey = nullptr;  // language key of the text
    std::vector<MenuEntry> entries; // a submenu's entries
};

// The grid's context menu, top level first.
const std::vector<MenuEntry>& GridContextMenu();

// What is selected in a grid, decoded from the selected row.
struct GridSelection {
    enum Kind { Tab, Group, Site } kind = Tab; // Tab: the tab row or nothing selected
    uint32_t key = 0;                          // the selection key
    int tab = -1, group = -1, site = -1;       // positions, -1 for a whole level
    std::string name;                          // site, group or tab name as the question names it
    std::string address;                       // a site's address
};

// What a command works on, by name, as the operator chose it. Keys are positions in name order
// and move when anything is added, renamed or removed (also by a reload while the command's
// question or dialog is open), so a command finds its tab, group or site again by these names.
struct GridTarget {
    GridSelection::Kind kind = GridSelection::Tab;
    std::string tab, group, site; // the names down to the target's level
    // The name the operator knows the target by: the site's, group's or tab's.
    const std::string& Name() const;
};

// The target in the model as it is now (key, positions and name), or nothing when its tab,
// group or site is no longer there.
std::optional<GridSelection> ResolveTarget(const CSiteModel& model, const GridTarget& target);

// The selection of a row whose key is rowKey, or of the tab (nothing or the tab row selected).
// A group's placeholder row carries its group's key and so selects the group.
GridSelection SelectRow(uint32_t rowKey);
GridSelection SelectTab(int tabIndex);

bool IsCommandEnabled(int command, const GridSelection& selection);

// Keys the grid takes as commands: Delete removes (with its question), F2 and Enter open the
// properties.
enum class GridKey { Delete, F2, Enter, Other };
// The command of a key; 0 when the key is no command.
int CommandForKey(GridKey key);

// The setup program starts only for a connected site whose controller is at least version 1.4.9.1.
inline constexpr uint32_t kMinimumSetupVersion = 0x01040901;
bool CanLaunchSetup(bool connected, uint32_t version);
// Why a double click on a site cannot start the setup program: the key of the notice
// (IDS_MSG_SETUP_NOADDRESS, ..._NOTCONNECTED, ..._OLDVERSION), or "" when it can start.
std::string SetupRefusalKey(const std::string& address, bool connected, uint32_t version);

// What the empty grid area tells the operator to do next: open or make a project, or add its
// first tab (IDS_VIEW_HINT_NOPROJECT, IDS_VIEW_HINT_NOTAB); "" once a tab is there.
std::string EmptyViewHintKey(bool projectOpen, int tabCount);

// The status bar's word after a control command (412 to 422): the command as its menu item
// names it, how many rooms its write went to, and the rooms among them that were not
// connected (the first five by name, then how many more).
std::string CommandStatusText(int command, int sent, const std::vector<std::string>& notConnected,
                              const TextLookup& lookup = nullptr);

// A yes/no question: the key's message with "$NAME$" replaced by the name, and its caption.
struct Question {
    std::string textKey;
    std::string message;
    std::string caption;
};
Question RemoveQuestion(const GridSelection& selection, const TextLookup& lookup = nullptr);
// The key's message with "$NAME$" replaced by the name, and its caption.
Question NamedMessage(const std::string& textKey, const std::string& name, const TextLookup& lookup = nullptr);
// The notice that what a command was meant for is no longer in the project (a reload removed or
// renamed it while the command's question or dialog was open): nothing was changed.
Question GoneNotice(const GridTarget& target, const TextLookup& lookup = nullptr);
// Every "$NAME$" of the message replaced by name, once (a name holding "$NAME$" stays as it is).
std::string ReplaceName(const std::string& message, const std::string& name);

} // namespace talvo::grid
