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

// "YYYYMMDD-HHMMSS" of the local time now; names files kept for the operator.
std::string FileTimeText();
// The server name of an edit that could not replace a changed file: the name with a
// conflict mark and the time before its extension ("plan.xml" -> "plan-conflict-20261214-031500.xml").
std::string ConflictFileName(const std::string& name, const std::string& timeText);
// Folder of edits kept on this computer: "<data folder>kept/".
std::string KeptFolderOf(const std::string& dataFolder);
// A local file for edits of "/name" that cannot go to the server:
// "<data folder>kept/<name with the time before its extension>"; "" for an unsafe name.
std::string KeptEditPathOf(const std::string& dataFolder, const std::string& slashName, const std::string& timeText);

} // namespace talvo
