#pragma once
// Small decisions of the manager's shell: hidden start, the path pane's text, what the
// show-or-hide command does, the single-instance name, the language menu's mark.
#include <string>
#include <vector>

namespace talvo::frame {

// Started by the logon entry ("/startup") with both start-up switches on: only the tray icon.
bool StartHidden(bool startupSwitch, bool appStartup, bool trayStartup);

// The path pane's display text: a shared project shows "/#CLOUD#/" and its name on the server
// (never the server's address or access code); a local project its path.
std::string OpenPathDisplay(const std::string& path, bool sharedProject);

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
