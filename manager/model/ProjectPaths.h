#pragma once
// Names of open projects. A project on the shared server is named by a slash and its name
// on the server ("/plan.xml"); its local temporary copy lives in "<data folder>temp/".
// Local projects have full paths, which on this platform also begin with a slash but hold
// a folder, so a path whose only slash is the first character names a shared project.
#include <string>

namespace talvo {

bool IsSharedProjectPath(const std::string& path);
// The server name without its slash ("" for a local path).
std::string SharedProjectName(const std::string& slashName);
// "<data folder>temp/" (the data folder ends with "/").
std::string TempFolderOf(const std::string& dataFolder);
// The temporary copy of a shared project: "<data folder>temp/<name>". Empty when the name
// could leave that folder or is empty ("", ".", "..", a backslash, a control character).
std::string TempCopyPathOf(const std::string& dataFolder, const std::string& slashName);

} // namespace talvo
