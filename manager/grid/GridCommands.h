#pragma once
// The grid's context menu and what its commands may do with the current selection: the menu's
// structure, the enable rules, the selection key, the remove questions and the rule for
// starting the setup program. Plain C++; the grid view builds its menu from these.
#include <cstdint>
#include <string>
#include <vector>

#include "manager/grid/GridCells.h"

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

// The selection of a row whose key is rowKey, or of the tab (nothing or the tab row selected).
// A group's placeholder row carries its group's key and so selects the group.
GridSelection SelectRow(uint32_t rowKey);
GridSelection SelectTab(int tabIndex);

bool IsCommandEnabled(int command, const GridSelection& selection);

// The setup program starts only for a connected site whose controller is at least version 1.4.9.1.
inline constexpr uint32_t kMinimumSetupVersion = 0x01040901;
bool CanLaunchSetup(bool connected, uint32_t version);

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
// Every "$NAME$" of the message replaced by name, once (a name holding "$NAME$" stays as it is).
std::string ReplaceName(const std::string& message, const std::string& name);

} // namespace talvo::grid
