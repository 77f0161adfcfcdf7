/*
 * Connects a CDunvelProc session to the backup functions. A record is saved or exported only when
 * the session is connected and its info carries a firmware version. An import plan's blocks are
 * stored into the session's record and written one by one.
 */
#include "utility/config/ConfigTransfer.h"

#include "common/StartupUtils.h"

namespace talvo {

namespace {
bool HoldsControllerRecord(const CDunvelProc& session) {
    return session.IsConnected() && session.Info().HasFirmwareVersion();
}
} // namespace

std::string AutomaticBackupFolder() {
    std::string data = GetDataFolder("talvoset");
    return data.empty() ? std::string() : data + "backup";
}

std::string BackupConnectedController(const CDunvelProc& session, const std::string& folder) {
    if (!HoldsControllerRecord(session)) return std::string();
    // An empty folder argument falls back to AutomaticBackupFolder; if that is empty too,
    // SaveAutomaticBackup returns an empty path.
    return SaveAutomaticBackup(folder.empty() ? AutomaticBackupFolder() : folder, session.Record(), session.Info());
}

bool ExportConfiguration(const CDunvelProc& session, const std::string& path) {
    return HoldsControllerRecord(session) && WriteBackupFile(path, session.Record(), session.Info());
}

int ApplyImportPlan(CDunvelProc& session, const ImportPlan& plan) {
    int sent = 0;
    for (RecordChange& change : PlanWrites(plan)) {
        // The session's record is updated before the write is handed over, so it already holds the
        // block being sent.
        session.Record().Store(change.block, change.distance, change.bytes);
        // Only writes that WriteChange accepted are counted; a refused one does not stop the
        // remaining blocks.
        sent += session.WriteChange(change) ? 1 : 0;
    }
    return sent;
}

} // namespace talvo
