/*
 * Path helpers that split at the last '/' or '.' to get a folder or insert text before an
 * extension.
 */
#include "manager/log/LogPaths.h"

namespace talvo {

std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string InsertBeforeExtension(const std::string& path, const std::string& text) {
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, so the text goes at the end.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + text;
    return path.substr(0, dot) + text + path.substr(dot);
}

} // namespace talvo
