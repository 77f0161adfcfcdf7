/*
 * Resolves the utility's resource, language and firmware folders. RememberFirmwareFolder stores
 * the firmware chooser's last folder in the current user's registry key, and FirmwareBrowseFolder
 * reads it back.
 */
#include "utility/form/UtilityFolders.h"

#include <sys/stat.h>

#include "common/RegistryFunc.h"
#include "common/StartupUtils.h"
#include "utility/form/UtilityLanguage.h"

namespace talvo {

namespace {
bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSlash(std::string folder) {
    // A lone "/" is kept as the root, while "/data//" becomes "/data".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
} // namespace

UtilityFolders FindUtilityFolders(const std::string& exeFolder, const std::string& dataFolder) {
    return {ResourceFolderFor(exeFolder), dataFolder};
}

std::string UtilityLanguageFolder(const std::string& resourceFolder) {
    return resourceFolder + "/language/utility";
}

std::string FirmwareBrowseFolder(const std::string& dataFolder) {
    CRegistryFunc registry(RegistryRoot::CurrentUser, true);
    std::string last;
    if (registry.OpenKey(kUtilityLanguageKey)) registry.ReadString(kFirmwareFolderValue, last);
    // A stored folder that is empty or no longer a directory falls back to the data folder's
    // "firmware" subfolder.
    if (IsFolder(last)) return WithoutTrailingSlash(last);
    if (dataFolder.empty()) return std::string();
    const std::string folder = WithoutTrailingSlash(dataFolder) + "/" + kFirmwareSubFolder;
    CreateDirectoryPath(folder);
    return folder;
}

bool RememberFirmwareFolder(const std::string& filePath) {
    const size_t slash = filePath.find_last_of('/');
    if (slash == std::string::npos) return false;
    // "/fw.hex" gives "/" and "a/b/fw.hex" gives "a/b". A bare file name has no slash and is not
    // stored.
    const std::string folder = slash == 0 ? std::string("/") : filePath.substr(0, slash);
    CRegistryFunc registry(RegistryRoot::CurrentUser, false);
    return registry.CreateKey(kUtilityLanguageKey) && registry.WriteString(kFirmwareFolderValue, folder);
}

} // namespace talvo
