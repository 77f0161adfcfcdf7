/*
 * Stateless helpers for the local file dialogs: splitting a "label|pattern|...||" filter list into
 * pairs, appending a default extension, deciding whether to confirm a replace, choosing a failure
 * message id, and choosing the folder and name a dialog opens with.
 */
#include "manager/frame/FileChoice.h"

#include "common/StartupUtils.h"

namespace talvo::frame {

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

std::vector<FileFilter> ParseFileFilters(const std::string& list) {
    std::vector<std::string> pieces;
    SplitText(list, "|", false, pieces);
    std::vector<FileFilter> filters;
    // Pieces are taken as label/pattern pairs; an empty pair ends the list, and an unpaired last
    // piece is dropped.
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
        if (pieces[i].empty() && pieces[i + 1].empty()) break;  // the closing "||"
        filters.push_back({pieces[i], pieces[i + 1]});
    }
    return filters;
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
    if (extension.empty()) return path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash, and the match ignores ASCII case: with ".xml",
    // "a.XML" stays as it is and "a.txt" becomes "a.txt.xml".
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasDot && Lower(path.substr(dot)) == Lower(extension)) return path;
    return path + extension;
}

bool AskBeforeReplacing(const std::string& chosen, const std::string& target, bool targetExists) {
    return targetExists && target != chosen;
}

std::string LocalFileFailureKey(bool opening, int result) {
    if (result) return {};
    return opening ? "IDS_MSG_FILE_OPENFAILED" : "IDS_MSG_FILE_SAVEFAILED";
}

DialogStart LocalDialogStart(const std::string& openPath, bool openShared, const std::string& lastPath,
                             bool lastShared, const std::string& home, bool saving) {
    // "/x" gives "/"; a bare name gives "", which later falls back to home.
    auto folderOf = [](const std::string& path) {
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
    };
    DialogStart start;
    if (!openPath.empty() && !openShared)
        start.folder = folderOf(openPath);
    else if (!lastPath.empty() && !lastShared)
        start.folder = folderOf(lastPath);
    if (start.folder.empty()) start.folder = home;
    // Without a slash, npos + 1 wraps to 0 and the whole path becomes the name.
    if (saving && !openPath.empty()) start.name = openPath.substr(openPath.find_last_of('/') + 1);
    return start;
}

}  // namespace talvo::frame
