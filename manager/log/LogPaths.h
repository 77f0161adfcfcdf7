#pragma once
// Path pieces the event log builds its file names from.
#include <string>

namespace talvo {

// The folder part of a path ("." for a bare name, "/" for the root).
std::string FolderOf(const std::string& path);
// The path with the text put before its extension: ("/log/20240305.xls", "_copy") gives
// "/log/20240305_copy.xls"; a name without an extension gets the text at its end.
std::string InsertBeforeExtension(const std::string& path, const std::string& text);

} // namespace talvo
