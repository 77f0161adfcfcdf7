#pragma once
// The project file dialogs' filter list and default extension (key IDS_FILTER: the filter list
// in "description|patterns|..." notation, a line feed, the default extension with its dot).
#include <string>
#include <vector>

namespace talvo::frame {

struct FileFilter {
    std::string description;
    std::string patterns;  // "*.xml" or "*.xml;*.XML"
};

std::vector<FileFilter> ParseFileFilters(const std::string& list);
// The path with the default extension appended unless its extension (from the last dot of
// the file name) already equals it ignoring case.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

}  // namespace talvo::frame
