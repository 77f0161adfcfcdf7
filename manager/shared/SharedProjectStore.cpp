#include "manager/shared/SharedProjectStore.h"

#include <unistd.h>

#include "common/StartupUtils.h"
#include "manager/model/ProjectPaths.h"

namespace talvo {

namespace {

// "<data folder>temp" without the final slash; the download joins folder and name itself.
std::string DownloadFolderOf(const std::string& dataFolder) {
    std::string folder = TempFolderOf(dataFolder);
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

CSharedProjectStore::CSharedProjectStore(IDispatcher& dispatcher, CInetServ& serv)
    : m_dispatcher(dispatcher), m_serv(serv) {}

CSharedProjectStore::~CSharedProjectStore() { m_serv.Transfer().CancelDownload(); }

void CSharedProjectStore::ShowError(CProjectFile& project, const char* textKey) {
    if (project.Services().notifier) project.Services().notifier->ShowErrorBox(textKey);
}

int CSharedProjectStore::ConnectAndReopen() {
    if (!m_project) return 0;
    const ManagerSettings& settings = m_project->Data().settings;
    m_serv.ConnectServer(settings.cloudHost, settings.cloudCode);
    return m_project->OpenProject();
}

int CSharedProjectStore::OpenSharedProject(CProjectFile& project, const std::string& slashName) {
    CData& data = project.Data();
    const std::string copy = TempCopyPathOf(data.DataFolder(), slashName);
    if (copy.empty()) {
        ShowError(project, "IDS_MSG_INET_DOWNFAILED");
        return 0;
    }
    // The download may finish before SetOpenFile below runs, and SetOpenFile deletes the
    // previous copy first: when that is the same file (a reload), only forget its path, so
    // the new copy is not deleted; the old bytes stay until the new ones replace them.
    if (data.openFile.tempCopyPath == copy)
        data.openFile.tempCopyPath.clear();
    else
        data.DeleteTempCopy();

    m_unloadedName = slashName;
    m_downloadName = slashName;
    InetFileNotify notify{&m_dispatcher, [this](unsigned wParam, uint32_t lParam) { OnInetFileMessage(wParam, lParam); }};
    if (m_serv.DownloadFile(slashName, DownloadFolderOf(data.DataFolder()), std::move(notify)) != 1) {
        if (!m_serv.Transfer().LastFileError().empty())
            Trace("shared project: %s\n", m_serv.Transfer().LastFileError().c_str());
        m_downloadName.clear();
        // The project still open had its model cleared for this open; keep its copy from
        // being uploaded as it is now.
        m_unloadedName = data.openFile.openPath;
        ShowError(project, "IDS_MSG_INET_DOWNFAILED");
        return 0;
    }
    project.SetOpenFile(slashName);
    // Unknown until the loaded file is checked; a poll after a failed transfer then reopens.
    data.openFile.serverStamp.clear();
    return 1;
}

void CSharedProjectStore::OnInetFileMessage(unsigned wParam, uint32_t) {
    if (!m_project || (wParam != kInetFileComplete && wParam != kInetFileFailed)) return;
    const OpenFileState& state = m_project->Data().openFile;
    if (state.openPath != m_downloadName) {
        Trace("shared project: a download for a project that is no longer open was ignored\n");
        const std::string stray = TempCopyPathOf(m_project->Data().DataFolder(), m_downloadName);
        if (wParam == kInetFileComplete && !stray.empty() && stray != state.tempCopyPath) ::unlink(stray.c_str());
        return;
    }
    if (wParam == kInetFileComplete) {
        m_project->LoadProject();
        return;
    }
    // The transfer broke off: the project stays empty and is not uploaded; the poll timer
    // tries again while the server answers.
    ShowError(*m_project, "IDS_MSG_INET_DOWNFAILED");
    if (m_project->Services().timers) m_project->Services().timers->RestartPollTimer();
}

bool CSharedProjectStore::CheckSharedProject(CProjectFile& project, const std::string& slashName) {
    std::string stamp;
    if (m_serv.CheckFile(slashName, stamp) != kInetOk) return false;
    project.Data().openFile.serverStamp = stamp;
    if (m_unloadedName == slashName) m_unloadedName.clear();
    if (project.Services().timers) project.Services().timers->RestartPollTimer();
    return true;
}

void CSharedProjectStore::UploadSharedCopy(CProjectFile& project, const std::string& writtenCopy) {
    OpenFileState& state = project.Data().openFile;
    if (!m_unloadedName.empty() && state.openPath == m_unloadedName) {
        Trace("shared project: not uploaded, the server's file was never loaded\n");
        return;
    }
    std::string stamp;
    if (m_serv.UploadFile(writtenCopy, stamp) == kInetOk) state.serverStamp = stamp;
}

int CSharedProjectStore::FinishSharedSaveAs(CProjectFile& project, const std::string& slashName,
                                            const std::string& writtenCopy) {
    OpenFileState& state = project.Data().openFile;
    std::string stamp;
    if (m_serv.UploadFile(writtenCopy, stamp) != kInetOk) {
        // A copy written only for this save is not left behind in the temporary folder.
        if (writtenCopy != state.tempCopyPath) ::unlink(writtenCopy.c_str());
        ShowError(project, "IDS_MSG_INET_SAVEFAILED");
        return 0;
    }
    // Saving under the open name rewrote the open copy; SetOpenFile must not delete it.
    if (state.tempCopyPath == writtenCopy) state.tempCopyPath.clear();
    project.SetOpenFile(slashName);
    state.serverStamp = stamp;
    if (m_unloadedName == slashName) m_unloadedName.clear();
    // The server now holds this model, so changes by others are polled for from now on.
    if (project.Services().timers) project.Services().timers->RestartPollTimer();
    return 1;
}

void CSharedProjectStore::PollSharedProject() {
    if (!m_project) return;
    const OpenFileState& state = m_project->Data().openFile;
    if (!IsSharedProjectPath(state.openPath) || state.tempCopyPath.empty()) return;
    std::string stamp;
    if (m_serv.CheckFile(state.openPath, stamp) != kInetOk || stamp == state.serverStamp) return;
    m_project->OpenProject();
}

int CSharedProjectStore::DeleteSharedProject(const std::string& slashName) {
    if (m_serv.RemoveFile(slashName) != kInetOk) return 0;
    if (m_project && m_project->IsOpenProject(slashName)) m_project->ResetToEmpty();
    return 1;
}

}  // namespace talvo
