#pragma once
// The whole configuration between the connected controller and files: export, import of
// the blocks that differ, and the automatic backup taken before an operation that replaces
// the controller's settings (factory reset, firmware upload).
#include <string>

#include "utility/config/ConfigBackup.h"
#include "utility/link/DunvelProc.h"

namespace talvo {

// Folder of the automatic backups: "backup/" in the utility's data folder.
std::string AutomaticBackupFolder();

// Saves the connected controller's record into the folder (default: AutomaticBackupFolder)
// and returns the file's path; empty when no controller's record is known or the file could
// not be written. Call it before sending a factory reset or starting a firmware upload.
std::string BackupConnectedController(const CDunvelProc& session, const std::string& folder = std::string());

// Writes the connected controller's whole record to a file; false when not connected or
// the file could not be written.
bool ExportConfiguration(const CDunvelProc& session, const std::string& path);

// Stores the plan's blocks into the session's record and writes each of them; the number of
// block writes handed to the link.
int ApplyImportPlan(CDunvelProc& session, const ImportPlan& plan);

} // namespace talvo
