/*
 * Pure decision functions for the manager's shell. Each takes plain flags or strings and returns
 * an enum, a struct or a string without keeping state, so the window code calls them and acts on
 * the answer.
 */
#include "manager/frame/ShellRules.h"

#include "manager/frame/FrameCommands.h"

namespace talvo::frame {

namespace {

// ASCII-only case folding: only A to Z are lowered, so bytes of other scripts must match exactly.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool StartHidden(bool startupSwitch, bool appStartup, bool trayStartup, bool trayShown) {
    return startupSwitch && appStartup && trayStartup && trayShown;
}

CloseAction CloseBoxAction(bool exiting, bool trayShown) {
    if (exiting) return CloseAction::Close;
    return trayShown ? CloseAction::Hide : CloseAction::Minimize;
}

bool TrayUseToggles(TrayUse use) { return use == TrayUse::Click; }

PathPane PathPaneOf(const std::string& path, bool sharedProject) {
    // An empty path means no project, whatever sharedProject says.
    if (path.empty()) return {"ID_INDICATOR_CLOSE", std::string()};
    if (!sharedProject) return {"ID_INDICATOR_PATH", path};
    std::string name = path;
    // One leading slash is removed, so "/campus.xml" shows as "campus.xml".
    if (!name.empty() && name.front() == '/') name.erase(0, 1);
    return {"ID_INDICATOR_INETPATH", name};
}

WindowAction ToggleWindow(bool visible, bool minimized, bool maximizedLast) {
    if (visible) return minimized ? WindowAction::Restore : WindowAction::Hide;
    return maximizedLast ? WindowAction::ShowMaximized : WindowAction::ShowNormal;
}

std::string InstanceServerName(const std::string& exeName, const std::string& userName) {
    std::string out;
    // The two parts are joined with '-'. Every character other than letters, digits, '_' and '.'
    // becomes '_', so "a/b c" gives "a_b_c" and no path separator reaches the socket name.
    for (const std::string* part : {&exeName, &userName}) {
        if (!out.empty()) out += '-';
        for (char c : *part) {
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '.';
            out += plain ? c : '_';
        }
    }
    return out;
}

LanguageMenu BuildLanguageMenu(const std::vector<std::string>& names, const std::string& current) {
    LanguageMenu menu;
    // There are 31 slots, ids 181 to 211. Names past them are dropped and cannot be marked, so a
    // current name at index 35 leaves currentId at 0.
    const size_t most = kCmdLanguageLast - kCmdLanguageFirst + 1;
    for (size_t i = 0; i < names.size() && i < most; ++i) {
        menu.names.push_back(names[i]);
        // Only the first match counts: "korean" matches index 1, which gives 182.
        if (menu.currentId == 0 && EqualIgnoringCase(names[i], current)) menu.currentId = kCmdLanguageFirst + int(i);
    }
    return menu;
}

}  // namespace talvo::frame
