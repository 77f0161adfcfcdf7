/*
 * Opens, loads, saves, creates and closes the project held in CData. Optional services for timers,
 * view, shared server, notifier and event log are each checked for null before use. Shared paths
 * go through the shared service and a local temporary copy, while local paths are read and written
 * directly. SetOpenFile records the chosen path in the open-file state and the settings, saves
 * that setting and starts the schedule timer. unreadablePath keeps a local file that failed to
 * read from being overwritten until KeepUnreadableFile has set its content aside.
 */
#include "manager/model/ProjectFile.h"

#include "common/StartupUtils.h"
#include "manager/model/FieldText.h"
#include "manager/model/ProjectFileStore.h"
#include "manager/model/ProjectPaths.h"
#include "manager/model/ProjectWriter.h"

namespace talvo {

CProjectFile::CProjectFile(CData& data, ProjectServices services) : m_data(data), m_services(services) {}

// Polling stops and the view is cleared before the model empties, and the view is rebuilt last to
// show the empty model.
void CProjectFile::ResetToEmpty() {
    if (m_services.timers) m_services.timers->StopPollTimer();
    if (m_services.view) m_services.view->ClearView();
    m_data.model.ClearModels();
    if (m_services.view) m_services.view->RebuildView();
}

// An empty path reopens the project named in the settings, and if that is empty too the model is
// emptied and 0 returned. A shared path without a connection returns 0 before anything changes.
// Unsent shared edits are handed off before the reset discards them.
int CProjectFile::OpenProject(const std::string& path) {
    const std::string target = path.empty() ? m_data.settings.openFile : path;
    if (target.empty()) {
        ResetToEmpty();
        return 0;
    }
    const bool shared = IsSharedProjectPath(target);
    if (shared && !(m_services.shared && m_services.shared->IsConnected())) return 0;
    const std::string previous = m_data.openFile.openPath;
    if (m_services.shared) m_services.shared->KeepUnsentEdits(*this);
    ResetToEmpty();
    if (shared) {
        const int opened = m_services.shared->OpenSharedProject(*this, target);
        // When the download could not even start, the local project is still the open one:
        // show its sites again so that the next edit does not save an empty model over it.
        if (opened != 1 && !previous.empty() && !IsSharedProjectPath(previous) && m_data.openFile.openPath == previous)
            LoadProject(previous);
        return opened;
    }
    // The path is recorded before loading, so a file that fails to load still becomes the open one
    // and can be marked unreadable by LoadProject.
    SetOpenFile(target, true);
    return LoadProject(target);
}

// An empty path reloads from the temporary copy of the open shared project, and fails unless both
// paths are set. The result is 1 only when the read succeeds and, for a temporary copy, the shared
// service accepts it. On failure polling stops and the model is emptied.
int CProjectFile::LoadProject(const std::string& path) {
    OpenFileState& state = m_data.openFile;
    const bool fromTempCopy = path.empty();
    if (fromTempCopy && !(IsSharedProjectPath(state.openPath) && !state.tempCopyPath.empty())) return 0;
    const std::string source = fromTempCopy ? state.tempCopyPath : path;

    std::vector<MODELINFO> models;
    const ProjectReadResult read = ReadProjectFile(source, models);
    bool loaded = read == ProjectReadResult::Read;
    if (!fromTempCopy) {
        // Only the user's own file needs protecting; the temporary copy is ours.
        if (read == ProjectReadResult::Unreadable)
            state.unreadablePath = source;
        else if (state.unreadablePath == source)
            state.unreadablePath.clear();
    }
    if (loaded) m_data.model.AddLoadedModels(std::move(models));
    if (loaded && fromTempCopy)
        loaded = m_services.shared && m_services.shared->CheckSharedProject(*this, state.openPath);
    if (!loaded) {
        if (m_services.timers) m_services.timers->StopPollTimer();
        if (m_services.view) m_services.view->ClearView();
        m_data.model.ClearModels();
    }
    if (m_services.view) m_services.view->RebuildView();
    return loaded ? 1 : 0;
}

// Returns true at once unless target is the file marked unreadable. For that file, writing is
// allowed only after KeepUnreadableFile succeeds, and the mark is then cleared. A notice is sent
// only when a kept path comes back.
bool CProjectFile::ProtectUnreadableFile(const std::string& target) {
    OpenFileState& state = m_data.openFile;
    if (state.unreadablePath.empty() || state.unreadablePath != target) return true;
    std::string keptPath;
    if (!KeepUnreadableFile(target, keptPath)) {
        Trace("project: the unreadable file could not be kept aside; it is not overwritten\n");
        return false;
    }
    state.unreadablePath.clear();
    if (!keptPath.empty()) {
        Trace("project: the unreadable file was kept as %s\n", keptPath.c_str());
        if (m_services.notifier) m_services.notifier->UnreadableProjectKept(target, keptPath);
    }
    return true;
}

bool CProjectFile::WriteModelTo(const std::string& path) {
    // Writing stops at an empty path, or when an unreadable file could not be set aside.
    if (path.empty() || !ProtectUnreadableFile(path)) return false;
    return WriteProjectFile(path, WriteProjectXml(m_data.model));
}

int CProjectFile::SaveProject(const std::string& path) {
    const OpenFileState& state = m_data.openFile;
    // With a path this is Save As. A shared target is written to its temporary copy, and
    // FinishSharedSaveAs decides the result. A local target is written and then becomes the open
    // file.
    if (!path.empty()) {
        if (IsSharedProjectPath(path)) {
            if (!(m_services.shared && m_services.shared->IsConnected())) return 0;
            const std::string copy = TempCopyPathOf(m_data.DataFolder(), path);
            if (copy.empty() || !WriteModelTo(copy)) return 0;
            return m_services.shared->FinishSharedSaveAs(*this, path, copy);
        }
        if (!WriteModelTo(path)) return 0;
        SetOpenFile(path);
        return 1;
    }
    if (state.openPath.empty()) return 0;
    if (IsSharedProjectPath(state.openPath)) {
        if (m_services.shared) {
            // A result of zero or more from KeepUnloadedEdit settles the save. A negative result
            // falls through to writing the temporary copy and uploading it.
            const int kept = m_services.shared->KeepUnloadedEdit(*this);
            if (kept >= 0) return kept;
        }
        // A shared project is only ever written to its temporary copy.
        const std::string copy = state.tempCopyPath;
        if (copy.empty() || !WriteModelTo(copy)) return 0;
        if (m_services.shared) m_services.shared->UploadSharedCopy(*this, copy);
        return 1;
    }
    const std::string target = state.openPath;
    if (!WriteModelTo(target)) return 0;
    SetOpenFile(target);
    return 1;
}

// The model is emptied and the path recorded, then SaveProject with no path writes the empty model
// to the chosen file. Its result is returned.
int CProjectFile::NewProject(const std::string& path) {
    if (path.empty()) return 0;
    if (IsSharedProjectPath(path) && !(m_services.shared && m_services.shared->IsConnected())) return 0;
    if (m_services.shared) m_services.shared->KeepUnsentEdits(*this);
    ResetToEmpty();
    SetOpenFile(path, true);
    // The chosen file is replaced on purpose: whatever it held is no project to protect.
    m_data.openFile.unreadablePath.clear();
    if (m_services.view) {
        m_services.view->ClearView();
        m_services.view->RebuildView();
    }
    return SaveProject();
}

void CProjectFile::CloseProject() {
    if (m_services.shared) m_services.shared->KeepUnsentEdits(*this);
    ResetToEmpty();
    // The close is logged before openPath is cleared, so the entry names the file that was open.
    LogFileEvent("IDS_LOG_FILECLOSE", m_data.openFile.openPath);
    m_data.DeleteTempCopy();
    m_data.openFile.openPath.clear();
    m_data.openFile.unreadablePath.clear();
    if (m_services.view) m_services.view->ShowOpenPath(std::string());
    // Clearing and saving the setting means the next start opens no project.
    m_data.settings.openFile.clear();
    m_data.SaveOpenFileSetting();
    if (m_services.timers) m_services.timers->StopScheduleTimer();
}

// The old temporary copy is deleted before a new one is named, and only a shared path gets one. A
// save to the same path is not logged unless opening is set. The stored setting is cut to
// kPathCapacity - 1 UTF-16 units.
void CProjectFile::SetOpenFile(const std::string& path, bool opening) {
    const bool pathChanged = path != m_data.openFile.openPath;
    m_data.DeleteTempCopy();
    if (m_data.openFile.unreadablePath != path) m_data.openFile.unreadablePath.clear();
    if (IsSharedProjectPath(path)) m_data.openFile.tempCopyPath = TempCopyPathOf(m_data.DataFolder(), path);
    m_data.openFile.openPath = path;
    if (m_services.view) m_services.view->ShowOpenPath(path);
    if (opening || pathChanged) LogFileEvent("IDS_LOG_FILEOPEN", path);
    m_data.settings.openFile = FitToCapacity(path, kPathCapacity);
    m_data.SaveOpenFileSetting();
    if (m_services.timers) m_services.timers->StartScheduleTimer();
}

int CProjectFile::IsOpenProject(const std::string& path) const {
    // Exact string comparison: paths spelled differently for the same file do not match.
    return path == m_data.openFile.openPath ? 1 : 0;
}

void CProjectFile::LogFileEvent(const char* textKey, const std::string& path) {
    // Nothing is logged unless logAppInfo is on and an event log service is present.
    if (m_data.settings.logAppInfo && m_services.eventLog) m_services.eventLog->LogAppEvent(textKey, path);
}

} // namespace talvo
