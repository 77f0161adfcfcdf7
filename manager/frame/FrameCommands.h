#pragma once
// The main frame's commands: ids, menu text keys, the menus they sit in, and when each is
// enabled or marked. Windows only build menus from this and ask it before a menu opens.
#include <string>
#include <vector>

namespace talvo::frame {

enum CommandId : int {
    kCmdFileClose = 151,
    kCmdFileNew = 152,
    kCmdFileOpen = 153,
    kCmdFileSaveAs = 154,
    kCmdInetSetting = 155,
    kCmdInetNew = 156,
    kCmdInetOpen = 157,
    kCmdInetSaveAs = 158,
    kCmdInetDelete = 159,
    kCmdLogOpenPath = 160,
    kCmdAppOptions = 161,
    kCmdViewError = 171,
    kCmdViewLog = 172,
    kCmdViewStatusBar = 173,
    kCmdLanguageFirst = 181,
    kCmdLanguageLast = 211,
    kCmdLookFirst = 221,
    kCmdLookLast = 229,
    kCmdShowWindow = 301,
    kCmdNewTab = 401,  // the tab strip's command, also in the File menu
    kCmdAppAbout = 57664,
    kCmdAppExit = 57665,
};

// Which part of a two-part text names the menu item.
enum class TextPart { Whole, BeforeLastBreak };

struct CommandInfo {
    int id;
    const char* textKey;
    TextPart part;
};

// Every command with a fixed text key (languages have their names as texts).
const std::vector<CommandInfo>& CommandTable();
// The command's entry, or null (language commands, unknown ids).
const CommandInfo* FindCommand(int id);
// The text the menu item shows now: the key's text (or its part before the last line feed);
// empty when the language files have none, so the item keeps its built-in text.
std::string CommandText(int id);

// What the enable and mark rules depend on.
struct FrameState {
    bool projectOpen = false;
    bool connected = false;        // to the shared server
    int lookId = 0;                // marked style command, 0 when none is marked
    int languageId = 0;            // marked language command, 0 when none
    bool errorPaneVisible = true;
    bool logPaneVisible = true;
    bool statusBarVisible = true;
};

struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool radio = false;  // the mark is a radio mark (styles, languages)
};

CommandState StateOf(int id, const FrameState& state);

// The keys that choose a command from anywhere in the window, as the desktop's conventions
// have them ("Ctrl+N"); none for most commands.
std::vector<std::string> CommandShortcuts(int id);

// Menu layout: the File, View and Help menus of the menu bar, and the tray menu.
struct MenuItem {
    enum Kind { Command, Separator, Popup, LanguageList } kind = Command;
    int id = 0;                 // Command
    std::string titleKey;       // Popup: the key of its title
    std::vector<MenuItem> items;  // Popup
};

struct MenuSpec {
    std::string titleKey;
    std::vector<MenuItem> items;
};

// The three top-level menus, in order.
const std::vector<MenuSpec>& MainMenus();
// The tray menu: show or hide (the default item), exit.
const MenuSpec& TrayMenu();

}  // namespace talvo::frame
