#pragma once
// The logon entry: an XDG autostart file "TalvoManager.desktop" whose command starts the
// manager with "/startup".
#include <string>

namespace talvo::frame {

// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart), without a trailing slash.
std::string AutoStartFolder();
// Full path of the entry in that folder.
std::string AutoStartEntryPath(const std::string& folder = AutoStartFolder());

// The file's text for the executable's full path.
std::string AutoStartEntryText(const std::string& exePath);

// With on, writes the entry for exePath (replacing the file as a whole); with off, removes it.
// Failures are silent; the result says whether the entry is now as asked.
bool SetAutoStart(bool on, const std::string& exePath, const std::string& folder = AutoStartFolder());

}  // namespace talvo::frame
