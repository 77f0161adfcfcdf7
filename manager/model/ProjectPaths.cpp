#include "manager/model/ProjectPaths.h"

#include <ctime>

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

namespace {

// Longest stem kept in a derived name, so the name with its mark stays well inside the
// server's and the file system's limits.
constexpr std::size_t kMaxStemBytes = 180;

// The name split before the extension of its last dot ("plan.xml" -> "plan", ".xml").
// A leading dot starts no extension.
void SplitExtension(const std::string& name, std::string& stem, std::string& extension) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        stem = name;
        extension.clear();
    } else {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    if (stem.size() > kMaxStemBytes) {
        std::size_t cut = kMaxStemBytes;
        // Never between the bytes of one UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
}

std::string WithMark(const std::string& name, const std::string& mark) {
    std::string stem, extension;
    SplitExtension(name, stem, extension);
    return stem + mark + extension;
}

}  // namespace

std::string FileTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string ConflictFileName(const std::string& name, const std::string& timeText) {
    return WithMark(name, "-conflict-" + timeText);
}

std::string KeptFolderOf(const std::string& dataFolder) {
    return dataFolder + "kept/";
}

std::string KeptEditPathOf(const std::string& dataFolder, const std::string& slashName, const std::string& timeText) {
    // The same rule as the temporary copy keeps the file inside its folder.
    if (TempCopyPathOf(dataFolder, slashName).empty()) return std::string();
    return KeptFolderOf(dataFolder) + WithMark(SharedProjectName(slashName), "-" + timeText);
}

} // namespace talvo
