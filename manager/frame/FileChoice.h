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
// The save dialog asked before replacing the name the operator chose; when the default
// extension made another name that is an existing file, the operator is asked again.
bool AskBeforeReplacing(const std::string& chosen, const std::string& target, bool targetExists);

// Where a local file dialog starts: in the folder of the open project when it is on this
// computer, else in the folder of the last local project, else in the home folder. A save
// dialog also offers the open project's name (a shared project's name on the server).
struct DialogStart {
    std::string folder;
    std::string name;  // "" for open dialogs and without a project
};
DialogStart LocalDialogStart(const std::string& openPath, bool openShared, const std::string& lastPath,
                             bool lastShared, const std::string& home, bool saving);

// The local file commands' failure messages (keys with the path as their format argument):
// the project could not be read (open) or written (new, save as). "" when the result is 1.
std::string LocalFileFailureKey(bool opening, int result);

}  // namespace talvo::frame
