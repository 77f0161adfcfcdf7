#include "manager/model/ProjectPaths.h"

namespace talvo {

bool IsSharedProjectPath(const std::string& path) {
    return !path.empty() && path[0] == '/' && path.find('/', 1) == std::string::npos;
}

std::string SharedProjectName(const std::string& slashName) {
    return IsSharedProjectPath(slashName) ? slashName.substr(1) : std::string();
}

std::string TempFolderOf(const std::string& dataFolder) {
    return dataFolder + "temp/";
}

std::string TempCopyPathOf(const std::string& dataFolder, const std::string& slashName) {
    const std::string name = SharedProjectName(slashName);
    if (name.empty() || name == "." || name == ".." || dataFolder.empty()) return std::string();
    for (unsigned char c : name)
        if (c == '\\' || c < 0x20 || c == 0x7F) return std::string();
    return TempFolderOf(dataFolder) + name;
}

} // namespace talvo
