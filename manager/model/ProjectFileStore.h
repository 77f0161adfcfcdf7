#pragma once
// The project file on disk: reading it whole with a size limit, replacing it atomically,
// and keeping an unreadable file's content before it is replaced.
#include <string>
#include <vector>

#include "manager/model/ModelRecords.h"

namespace talvo {

enum class ProjectReadResult {
    Read,       // the file is a project; models were read
    Missing,    // no file at the path
    Unreadable, // a file is there but cannot be read or is no project
};

ProjectReadResult ReadProjectFile(const std::string& path, std::vector<MODELINFO>& models);

// Replaces the file with the bytes (temporary file, flush, rename). An existing file keeps
// its permissions. False, with the old file whole, when it could not be written.
bool WriteProjectFile(const std::string& path, const std::string& bytes);

// Keeps the current content of the file under a new name beside it ("<path>.unreadable",
// or "<path>.unreadable-2" and so on when taken) before it is replaced. True when the
// content is kept or there is no file any more; keptPath names the copy ("" when none).
bool KeepUnreadableFile(const std::string& path, std::string& keptPath);

} // namespace talvo
