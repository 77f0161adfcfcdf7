// Any bytes as a whole-settings file chosen for import: reading never crashes, and what an
// accepted file would do to the connected controller (the field list the operator confirms,
// the block writes) is worked out without fault. Behind the file's checksum: any 437 bytes as
// the file's record write out as a file that reads back to the same record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "utility/config/ConfigBackup.h"

namespace {

void PlanBothWays(const talvo::SettingsRecord& current, const talvo::ControllerInfo& info,
                  const talvo::BackupFile& file) {
    for (bool copyIp : {false, true}) {
        talvo::ImportPlan plan = talvo::PlanImport(current, info, file, copyIp);
        for (const talvo::RecordChange& write : talvo::PlanWrites(plan))
            if (write.bytes.empty()) std::abort();
        // Nothing to write means nothing would change.
        if (plan.blocks.empty() && plan.target.Bytes() != current.Bytes()) std::abort();
    }
    talvo::DescribeRecord(file.record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    talvo::SettingsRecord current;
    talvo::ControllerInfo info;
    info.Bytes()[talvo::ControllerInfo::kFirmware] = 1;

    talvo::BackupFile file;
    if (talvo::ParseBackupText(text, file) == talvo::BackupReadResult::Ok) PlanBothWays(current, info, file);

    if (size < talvo::SettingsRecord::kSize) return 0;
    talvo::SettingsRecord fromBytes;
    fromBytes.Assign(data);
    talvo::BackupFile read;
    if (talvo::ParseBackupText(talvo::BackupText(fromBytes, info, 0), read) != talvo::BackupReadResult::Ok) std::abort();
    if (read.record.Bytes() != fromBytes.Bytes()) std::abort();
    PlanBothWays(current, info, read);
    PlanBothWays(fromBytes, info, file);
    return 0;
}
