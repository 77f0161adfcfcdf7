#pragma once
// A whole controller configuration in one file: the settings record block by block, the
// controller's firmware version and MAC address, and a readable summary of every field.
// Import compares a file with the connected controller and writes only the blocks that
// differ; a file from another controller never brings its MAC address along, nor its IP
// address unless the operator asks for it.
#include <ctime>
#include <string>
#include <vector>

#include "utility/config/ControllerInfo.h"
#include "utility/config/NetworkFields.h"
#include "utility/config/RecordSummary.h"

namespace talvo {

struct BackupFile {
    SettingsRecord record;
    std::array<uint8_t, 4> firmware{};
    std::string savedAt; // as written, for display
};

enum class BackupReadResult { Ok, Unreadable, Foreign, Damaged };

// The file's text: identification, record blocks with a checksum, summary.
std::string BackupText(const SettingsRecord& record, const ControllerInfo& info, std::time_t now);
// Writes the file atomically; false when it could not be written.
bool WriteBackupFile(const std::string& path, const SettingsRecord& record, const ControllerInfo& info,
                     std::time_t now = std::time(nullptr));
// Reads a file; anything but Ok leaves out untouched.
BackupReadResult ReadBackupFile(const std::string& path, BackupFile& out);
BackupReadResult ParseBackupText(const std::string& text, BackupFile& out);
// Language key of the message for a failed read ("" for Ok).
const char* BackupReadMessageKey(BackupReadResult result);

struct ImportPlan {
    SettingsRecord target;                // what the controller holds after the import
    std::vector<FieldDifference> changes; // field by field, for the operator to confirm
    std::vector<RecordBlock> blocks;      // blocks to write, NETWORK last
    bool otherController = false;         // the file's MAC differs from this controller's
    bool ipKept = false;                  // this controller's IP address stays
    bool firmwareDiffers = false;         // the file was saved from other firmware
};

// What importing the file into the connected controller would change. From another
// controller the MAC address always stays, the IP address unless copyIp.
ImportPlan PlanImport(const SettingsRecord& current, const ControllerInfo& info, const BackupFile& file, bool copyIp);
// The block writes of a plan, each the whole block, with the default reply time-out.
std::vector<RecordChange> PlanWrites(const ImportPlan& plan);

// One automatic backup file per controller and moment: "<MAC>_<YYYYMMDD-HHMMSS>.ini" in the
// folder (created when missing); a second one in the same second gets "_2", "_3" ....
// Returns its path, empty when nothing could be written.
std::string SaveAutomaticBackup(const std::string& folder, const SettingsRecord& record, const ControllerInfo& info,
                                std::time_t now = std::time(nullptr));

} // namespace talvo
