#pragma once
// Small decisions of the manager's shell: hidden start, the path pane's text, what the
// show-or-hide command does, the single-instance name, the language menu's mark.
#include <string>
#include <vector>

namespace talvo::frame {

// Started by the logon entry ("/startup") with both start-up switches on: only the tray icon.
// Without a tray to hold the icon the window shows, as the icon would be the only way back.
bool StartHidden(bool startupSwitch, bool appStartup, bool trayStartup, bool trayShown);

// What the close box (and Alt+F4) does: the window hides to the tray while the icon is there;
// on a desktop without a tray it is minimised instead (hidden, it could not be brought back);
// the exit command closes it for real.
enum class CloseAction { Hide, Minimize, Close };
CloseAction CloseBoxAction(bool exiting, bool trayShown);

// How the tray icon was used. Trays of the StatusNotifierItem kind only ever send a single
// click; the legacy ones send a single click before each double click.
enum class TrayUse { Click, DoubleClick, Other };
// Whether this use shows or hides the window: each single click does, so a double click
// toggles once (its first click) on every kind of tray.
bool TrayUseToggles(TrayUse use);

// The path pane: the key of its format and the text that goes into it, and the tooltip. A
// shared project shows its name on the server (never the server's address, its access code
// or a made-up path); a local project its path; no project the closed text.
struct PathPane {
    std::string formatKey; // ID_INDICATOR_PATH, ID_INDICATOR_INETPATH or ID_INDICATOR_CLOSE
    std::string argument;  // the path or the server name ("" when closed)
};
PathPane PathPaneOf(const std::string& path, bool sharedProject);

enum class WindowAction { Hide, Restore, ShowMaximized, ShowNormal };
// The show-or-hide command: a visible window hides unless minimised (then it is restored); a
// hidden one comes back maximised when it was maximised last.
WindowAction ToggleWindow(bool visible, bool minimized, bool maximizedLast);

// Name of the local socket that keeps one manager per user: the executable's name and the
// user's, reduced to characters every platform accepts.
std::string InstanceServerName(const std::string& exeName, const std::string& userName);

// The language menu: names in menu order with ids from 181 (at most 31), and the id of the
// current language (0 when none matches, ignoring case).
struct LanguageMenu {
    std::vector<std::string> names;
    int currentId = 0;
};
LanguageMenu BuildLanguageMenu(const std::vector<std::string>& names, const std::string& current);

}  // namespace talvo::frame
