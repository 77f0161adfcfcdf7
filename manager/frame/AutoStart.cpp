#include "manager/frame/AutoStart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/AtomicFile.h"
#include "common/StartupUtils.h"

namespace talvo::frame {

namespace {

// One argument of an Exec line: quoted, with the characters that keep a meaning inside
// quotes escaped, and "%" doubled so that it is not taken for a field code.
std::string ExecArgument(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            out += "\\\\";  // the file format's own escape of the backslash comes first
            out += c;
        } else if (c == '%') {
            out += "%%";
        } else if (c == '\n' || c == '\r') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string AutoStartFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/autostart";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/autostart";
}

std::string AutoStartEntryPath(const std::string& folder) { return folder + "/TalvoManager.desktop"; }

std::string AutoStartEntryText(const std::string& exePath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=TalvoManager\n"
           "Exec=" + ExecArgument(exePath) + " /startup\n"
           "X-GNOME-Autostart-enabled=true\n"
           "Terminal=false\n";
}

bool SetAutoStart(bool on, const std::string& exePath, const std::string& folder) {
    const std::string path = AutoStartEntryPath(folder);
    if (!on) return std::remove(path.c_str()) == 0 || errno == ENOENT;
    if (!CreateDirectoryPath(folder)) return false;
    return WriteFileAtomically(path, AutoStartEntryText(exePath));
}

}  // namespace talvo::frame
