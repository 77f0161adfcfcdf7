#pragma once
// Where Talvoset finds and keeps its files. The language files are run-time resources: beside
// the program in a build tree, in "<prefix>/share/talvo" when installed as
// "<prefix>/bin/talvoset", as the manager finds its own. Firmware files are the user's: the
// chooser opens the folder of the last file chosen, or "firmware/" in the data folder.
#include <string>

namespace talvo {

struct UtilityFolders {
    std::string resources; // holds "language/utility"
    std::string data;      // the user's data folder, with a trailing slash
};

// The folders of a program whose executable lies in exeFolder and whose data folder is
// dataFolder ("talvoset/" below the user's data folder).
UtilityFolders FindUtilityFolders(const std::string& exeFolder, const std::string& dataFolder);

// The language files of the utility below a resource folder.
std::string UtilityLanguageFolder(const std::string& resourceFolder);

// The registry value (user's store, the utility's key) holding the folder of the firmware
// file chosen last.
inline constexpr const char* kFirmwareFolderValue = "FirmwareFolder";
inline constexpr const char* kFirmwareSubFolder = "firmware";

// The folder the firmware chooser opens: the last folder used while it still exists, else
// "firmware/" in the data folder, made when missing.
std::string FirmwareBrowseFolder(const std::string& dataFolder);
// Keeps the folder of a chosen firmware file for the next time; false when not stored.
bool RememberFirmwareFolder(const std::string& filePath);

} // namespace talvo
