#include "manager/shared/SharedProjectStore.h"

#include <unistd.h>

#include "common/FileRead.h"
#include "common/StartupUtils.h"
#include "manager/model/ProjectFileStore.h"
#include "manager/model/ProjectPaths.h"
#include "manager/model/ProjectReader.h"
#include "manager/shared/InetMultipart.h"

namespace talvo {

namespace {

// "<data folder>temp" without the final slash; the download joins folder and name itself.
std::string DownloadFolderOf(const std::string& dataFolder) {
    std::string folder = TempFolderOf(dataFolder);
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

CSharedProjectStore::CSharedProjectStore(IDispatcher& dispatcher, CInetServ& serv, bool requestsOnWorker)
    : m_dispatcher(dispatcher), m_serv(serv), m_timeText(FileTimeText), m_queue(dispatcher, requestsOnWorker) {
    m_queue.SetAbort([&serv] { serv.Transfer().AbortRequests(); });
}

CSharedProjectStore::~CSharedProjectStore() {
    m_queue.Shutdown();
    m_serv.Transfer().CancelDownload();
}

void CSharedProjectStore::ShowError(CProjectFile& project, const char* textKey) {
    if (project.Services().notifier) project.Services().notifier->ShowErrorBox(textKey);
}

void CSharedProjectStore::StateChanged() {
    if (m_stateListener) m_stateListener();
}

void CSharedProjectStore::Submit(SharedRequest kind, CSharedRequestQueue::Request request) {
    const int index = static_cast<int>(kind);
    ++m_running[index];
    StateChanged();
    m_queue.Submit([this, index, request = std::move(request)]() -> std::function<void()> {
        // Read where the request ran, right after it: the client belongs to this thread.
        const unsigned long before = m_serv.ExchangeCount();
        std::function<void()> completion = request();
        std::optional<InetExchange> exchange;
        if (m_serv.ExchangeCount() != before) exchange = m_serv.LastExchange();
        return [this, index, completion = std::move(completion), exchange] {
            --m_running[index];
            if (exchange) NoteExchange(*exchange);
            if (completion) completion();
            StateChanged();
        };
    });
}

void CSharedProjectStore::NoteExchange(const InetExchange& exchange) {
    m_lastExchange = exchange;
    if (ServerAnswers(exchange)) {
        const bool wasFailing = m_reach == Reach::Failing;
        m_reach = Reach::Answering;
        m_reachFailure = InetExchange();
        if (wasFailing && m_reachListener) m_reachListener(true, std::string());
        return;
    }
    // One outage is told once, though its reason's wording changes from try to try.
    if (m_reach == Reach::Failing && SameFailure(exchange, m_reachFailure)) return;
    m_reach = Reach::Failing;
    m_reachFailure = exchange;
    if (m_reachListener) m_reachListener(false, exchange.failure.empty() ? "no reply" : exchange.failure);
}

bool CSharedProjectStore::Connect(const std::string& host, const std::string& code,
                                  std::function<void(bool connected)> done) {
    if (IsRunning(SharedRequest::Connect)) return false;
    Submit(SharedRequest::Connect, [this, host, code, done = std::move(done)]() -> std::function<void()> {
        const bool connected = m_serv.ConnectServer(host, code) == 1;
        return [connected, done] {
            if (done) done(connected);
        };
    });
    return true;
}

void CSharedProjectStore::Disconnect() {
    m_serv.Disconnect();
    StateChanged();
}

std::string CSharedProjectStore::SeenStamp(const std::string& slashName) {
    std::lock_guard<std::mutex> guard(m_seenLock);
    return m_seenName == slashName ? m_seenStamp : std::string();
}

void CSharedProjectStore::SetSeenStamp(const std::string& slashName, const std::string& stamp) {
    std::lock_guard<std::mutex> guard(m_seenLock);
    m_seenName = slashName;
    m_seenStamp = stamp;
}

int CSharedProjectStore::ConnectAndOpen(const std::string& path, std::function<void(bool connected)> connected) {
    if (!m_project) return 0;
    const ManagerSettings& settings = m_project->Data().settings;
    const std::string target = path.empty() ? settings.openFile : path;
    // A local project does not wait for the server.
    auto result = std::make_shared<int>(0);
    const bool afterConnect = IsSharedProjectPath(target);
    if (!afterConnect) *result = m_project->OpenProject(path);
    const bool asked =
        Connect(settings.cloudHost, settings.cloudCode, [this, path, afterConnect, result, connected](bool ok) {
            if (connected) connected(ok);
            if (afterConnect && m_project) *result = m_project->OpenProject(path);
        });
    // A connection attempt already under way: the shared project opens if it is connected now.
    if (!asked && afterConnect) *result = m_project->OpenProject(path);
    return *result;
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

    // Another project: the edits kept while the last one was not loaded stay in their file.
    if (data.openFile.openPath != slashName) {
        m_keptPath.clear();
        m_keptTold = false;
    }
    m_unloadedName = slashName;
    m_downloadName = slashName;
    m_loadCheck.reset();
    if (UsesWorker()) {
        // The download starts off this thread; the project is open meanwhile, empty and
        // never uploaded until its file was loaded (the state of a pending download).
        project.SetOpenFile(slashName, true);
        data.openFile.serverStamp.clear();
    }
    auto result = std::make_shared<int>(0);
    const std::string folder = DownloadFolderOf(data.DataFolder());
    InetFileNotify notify{&m_dispatcher, [this](unsigned wParam, uint32_t lParam) { OnInetFileMessage(wParam, lParam); }};
    Submit(SharedRequest::Download, [this, &project, slashName, folder, notify, result]() -> std::function<void()> {
        const int started = m_serv.DownloadFile(slashName, folder, notify);
        const std::string error = started == 1 ? std::string() : m_serv.Transfer().LastFileError();
        return [this, &project, slashName, started, error, result] {
            *result = DownloadStarted(project, slashName, started, error);
        };
    });
    return UsesWorker() ? 1 : *result;
}

int CSharedProjectStore::DownloadStarted(CProjectFile& project, const std::string& slashName, int started,
                                         const std::string& error) {
    CData& data = project.Data();
    // Another open was asked for since; its own result decides.
    if (m_downloadName != slashName) return 0;
    if (started != 1) {
        if (!error.empty()) Trace("shared project: %s\n", error.c_str());
        m_downloadName.clear();
        // The project still open had its model cleared for this open; keep its copy from
        // being uploaded as it is now.
        m_unloadedName = data.openFile.openPath;
        ShowError(project, "IDS_MSG_INET_DOWNFAILED");
        // With the worker the name is already open and empty: the poll timer tries again
        // while the server answers, as after a transfer that broke off.
        if (UsesWorker() && project.Services().timers) project.Services().timers->RestartPollTimer();
        return 0;
    }
    if (!UsesWorker()) {
        project.SetOpenFile(slashName, true);
        // Unknown until the loaded file is checked; a poll after a failed transfer then reopens.
        data.openFile.serverStamp.clear();
    }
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
        if (!UsesWorker()) {
            if (m_project->LoadProject()) return;
            std::string stamp;
            const int status = m_serv.CheckFile(m_downloadName, stamp);
            LoadFailed(*m_project, status, stamp);
            return;
        }
        // The copy is complete on disk; its stamp is asked off this thread first, then the
        // copy is read and the stamp taken as the load's check.
        const std::string name = m_downloadName;
        Submit(SharedRequest::Check, [this, name]() -> std::function<void()> {
            CheckResult check;
            check.name = name;
            check.status = m_serv.CheckFile(name, check.stamp);
            return [this, check] { LoadChecked(check); };
        });
        return;
    }
    // The transfer broke off: the project stays empty and is not uploaded; the poll timer
    // tries again while the server answers.
    ShowError(*m_project, "IDS_MSG_INET_DOWNFAILED");
    if (m_project->Services().timers) m_project->Services().timers->RestartPollTimer();
}

void CSharedProjectStore::LoadChecked(const CheckResult& check) {
    if (!m_project || m_project->Data().openFile.openPath != check.name || m_downloadName != check.name) return;
    m_loadCheck = check;
    const int loaded = m_project->LoadProject();
    m_loadCheck.reset();
    if (!loaded) LoadFailed(*m_project, check.status, check.stamp);
}

void CSharedProjectStore::LoadFailed(CProjectFile& project, int checkStatus, const std::string& stamp) {
    Trace("shared project: the downloaded copy could not be loaded\n");
    // The file on the server is no project (or its check failed): the poll reloads it once
    // it changes, and until then the operator is not told again at every poll.
    if (checkStatus == kInetOk) project.Data().openFile.serverStamp = stamp;
    if (project.Services().timers) project.Services().timers->RestartPollTimer();
    ShowError(project, "IDS_MSG_INET_DOWNFAILED");
}

int CSharedProjectStore::KeepUnloadedEdit(CProjectFile& project) {
    const OpenFileState& state = project.Data().openFile;
    if (m_unloadedName.empty() || state.openPath != m_unloadedName) return -1;
    const std::string& dataFolder = project.Data().DataFolder();
    if (m_keptPath.empty()) {
        m_keptPath = KeptEditPathOf(dataFolder, state.openPath, m_timeText());
        if (m_keptPath.empty() || !CreateDirectoryPath(KeptFolderOf(dataFolder))) {
            m_keptPath.clear();
            Trace("shared project: no local file for the edits of a project that is not loaded\n");
            return 0;
        }
    }
    if (!project.WriteModelTo(m_keptPath)) {
        Trace("shared project: the edit could not be kept in %s\n", m_keptPath.c_str());
        return 0;
    }
    if (!m_keptTold) {
        m_keptTold = true;
        if (project.Services().notifier)
            project.Services().notifier->SharedEditKept(IUserNotifier::KeptEdit::NotLoaded, state.openPath, m_keptPath);
    }
    return 1;
}

bool CSharedProjectStore::CheckSharedProject(CProjectFile& project, const std::string& slashName) {
    std::string stamp;
    if (m_loadCheck && m_loadCheck->name == slashName) {
        if (m_loadCheck->status != kInetOk) return false;
        stamp = m_loadCheck->stamp;
    } else if (UsesWorker()) {
        // The client belongs to the worker; a load without its check counts as failed.
        Trace("shared project: a copy was loaded without its check\n");
        return false;
    } else if (m_serv.CheckFile(slashName, stamp) != kInetOk) {
        return false;
    }
    project.Data().openFile.serverStamp = stamp;
    SetSeenStamp(slashName, stamp);
    if (m_unloadedName == slashName) m_unloadedName.clear();
    m_keptPath.clear();
    m_keptTold = false;
    if (m_unsentName == slashName) m_unsentName.clear();
    if (project.Services().timers) project.Services().timers->RestartPollTimer();
    return true;
}

int CSharedProjectStore::UploadDone(CProjectFile& project, const std::string& slashName,
                                    const std::string& writtenCopy, bool saveAs, int status,
                                    const std::string& stamp, bool tellOperator) {
    OpenFileState& state = project.Data().openFile;
    if (!saveAs) {
        // The stamp belongs to the project only while it is still the open one.
        if (status == kInetOk && state.openPath == slashName) state.serverStamp = stamp;
        return status == kInetOk ? 1 : 0;
    }
    if (status != kInetOk) {
        // A copy written only for this save is not left behind in the temporary folder.
        if (writtenCopy != state.tempCopyPath) ::unlink(writtenCopy.c_str());
        if (tellOperator) ShowError(project, "IDS_MSG_INET_SAVEFAILED");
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

void CSharedProjectStore::KeepUnsentEdits(CProjectFile& project) {
    const OpenFileState& state = project.Data().openFile;
    if (m_unsentName.empty() || state.openPath != m_unsentName) return;
    m_unsentName.clear();
    std::string content;
    if (state.tempCopyPath.empty() || !ReadRegularFile(state.tempCopyPath, content)) return;
    const std::string& dataFolder = project.Data().DataFolder();
    const std::string kept = KeptEditPathOf(dataFolder, state.openPath, m_timeText());
    if (kept.empty() || !CreateDirectoryPath(KeptFolderOf(dataFolder)) || !WriteProjectFile(kept, content)) {
        Trace("shared project: an edit the server never got could not be kept\n");
        return;
    }
    if (project.Services().notifier)
        project.Services().notifier->SharedEditKept(IUserNotifier::KeptEdit::NotSent, state.openPath, kept);
}

void CSharedProjectStore::UploadSharedCopy(CProjectFile& project, const std::string& writtenCopy) {
    const OpenFileState& state = project.Data().openFile;
    if (!m_unloadedName.empty() && state.openPath == m_unloadedName) {
        Trace("shared project: not uploaded, the server's file was never loaded\n");
        return;
    }
    // The bytes are taken now: a later save or a close may replace or delete the copy
    // before the request runs.
    std::string content;
    if (!ReadRegularFile(writtenCopy, content)) return;
    const std::string slashName = state.openPath;
    const std::string fileName = LocalFileName(writtenCopy);
    Submit(SharedRequest::Upload, [this, &project, slashName, fileName, content]() -> std::function<void()> {
        UploadOutcome out = UploadUnlessChanged(slashName, fileName, content, true);
        return [this, &project, slashName, content, out] { OrdinaryUploadDone(project, slashName, content, out); };
    });
}

CSharedProjectStore::UploadOutcome CSharedProjectStore::UploadUnlessChanged(const std::string& slashName,
                                                                            const std::string& fileName,
                                                                            const std::string& content, bool compare) {
    UploadOutcome out;
    const std::string seen = compare ? SeenStamp(slashName) : std::string();
    if (!seen.empty()) {
        std::string current;
        const int status = m_serv.CheckFile(slashName, current);
        if (status == kInetOk && current != seen) {
            UploadAsConflict(slashName, content, out);
            return out;
        }
        // A file the server does not have (any more) is written anew; a server that does
        // not answer gets nothing.
        if (status != kInetOk && status != kInetRefused) {
            out.status = status;
            return out;
        }
    }
    out.status = m_serv.UploadContent(fileName, content, out.stamp);
    if (out.status == kInetOk) SetSeenStamp(slashName, out.stamp);
    return out;
}

void CSharedProjectStore::UploadAsConflict(const std::string& slashName, const std::string& content,
                                           UploadOutcome& out) {
    out.conflictName = ConflictFileName(SharedProjectName(slashName), m_timeText());
    std::string stamp;
    out.conflictStatus = m_serv.UploadContent(out.conflictName, content, stamp);
    out.status = kInetRefused;
}

void CSharedProjectStore::OrdinaryUploadDone(CProjectFile& project, const std::string& slashName,
                                             const std::string& content, const UploadOutcome& out) {
    if (!out.conflictName.empty()) {
        ConflictKept(project, slashName, content, out);
        return;
    }
    if (out.status == kInetOk) {
        if (m_unsentName == slashName) m_unsentName.clear();
        m_refusalTold = false;
    } else if (project.Data().openFile.openPath == slashName) {
        // The copy holds an edit the server has not got; the next save or poll sends it.
        m_unsentName = slashName;
        // A server that answers but takes nothing (a file over its size limit, storage it
        // cannot write) would be retried in silence for ever: the operator hears of it once.
        if (out.status == kInetRefused && !m_refusalTold) {
            m_refusalTold = true;
            ShowError(project, "IDS_MSG_INET_SAVEFAILED");
        }
    }
    UploadDone(project, slashName, std::string(), false, out.status, out.stamp);
}

void CSharedProjectStore::ConflictKept(CProjectFile& project, const std::string& slashName,
                                       const std::string& content, const UploadOutcome& out) {
    using KeptEdit = IUserNotifier::KeptEdit;
    KeptEdit why = KeptEdit::ConflictOnServer;
    std::string keptAs = out.conflictName;
    if (out.conflictStatus != kInetOk) {
        // The server took neither file: the edit stays on this computer.
        const std::string folder = KeptFolderOf(project.Data().DataFolder());
        keptAs = folder + out.conflictName;
        why = KeptEdit::ConflictLocal;
        if (!CreateDirectoryPath(folder) || !WriteProjectFile(keptAs, content)) {
            // Nowhere to keep it: the copy keeps it, and the project is not reloaded over it.
            Trace("shared project: a conflicting edit could not be kept in %s\n", keptAs.c_str());
            if (project.Data().openFile.openPath == slashName) m_unsentName = slashName;
            return;
        }
    }
    Trace("shared project: %s changed on the server; the edit made here was kept as %s\n", slashName.c_str(),
          keptAs.c_str());
    if (m_unsentName == slashName) m_unsentName.clear();
    if (project.Services().notifier) project.Services().notifier->SharedEditKept(why, slashName, keptAs);
    // The colleague's version is the one the operator sees and edits from now on.
    if (project.Data().openFile.openPath == slashName) project.OpenProject(slashName);
}

int CSharedProjectStore::FinishSharedSaveAs(CProjectFile& project, const std::string& slashName,
                                            const std::string& writtenCopy) {
    auto result = std::make_shared<int>(0);
    UploadSaveAs(project, slashName, writtenCopy, true, [result](int saved) { *result = saved; });
    return UsesWorker() ? 1 : *result;
}

void CSharedProjectStore::UploadSaveAs(CProjectFile& project, const std::string& slashName,
                                       const std::string& writtenCopy, bool tellOperator,
                                       std::function<void(int saved)> done) {
    std::string content;
    // A copy that cannot be read is not sent (an empty file would replace the server's).
    if (!ReadRegularFile(writtenCopy, content)) {
        done(UploadDone(project, slashName, writtenCopy, true, kInetBadReply, std::string(), tellOperator));
        return;
    }
    const std::string fileName = LocalFileName(writtenCopy);
    Submit(SharedRequest::Upload, [this, &project, slashName, writtenCopy, fileName, content, tellOperator,
                                   done = std::move(done)]() -> std::function<void()> {
        std::string stamp;
        const int status = m_serv.UploadContent(fileName, content, stamp);
        if (status == kInetOk) SetSeenStamp(slashName, stamp);
        return [this, &project, slashName, writtenCopy, status, stamp, tellOperator, done] {
            done(UploadDone(project, slashName, writtenCopy, true, status, stamp, tellOperator));
        };
    });
}

bool CSharedProjectStore::SaveAsAndTell(const std::string& slashName, std::function<bool(bool saved)> done) {
    if (!m_project || !IsConnected() || IsRunning(SharedRequest::Upload)) return false;
    auto finish = [this, done](int saved) {
        const bool told = done && done(saved == 1);
        if (saved != 1 && !told && m_project) ShowError(*m_project, "IDS_MSG_INET_SAVEFAILED");
    };
    const std::string copy = TempCopyPathOf(m_project->Data().DataFolder(), slashName);
    if (copy.empty() || !m_project->WriteModelTo(copy)) {
        finish(0);
        return true;
    }
    UploadSaveAs(*m_project, slashName, copy, false, finish);
    return true;
}

bool CSharedProjectStore::CheckExists(const std::string& slashName, std::function<void(int status)> done) {
    if (IsRunning(SharedRequest::Check)) return false;
    Submit(SharedRequest::Check, [this, slashName, done = std::move(done)]() -> std::function<void()> {
        std::string stamp;
        const int status = m_serv.CheckFile(slashName, stamp);
        return [status, done] {
            if (done) done(status);
        };
    });
    return true;
}

bool CSharedProjectStore::OpenWhenFetched(const std::string& slashName, std::shared_ptr<const bool> wanted,
                                          std::function<void(bool opened)> done) {
    if (!m_project || !IsConnected() || IsRunning(SharedRequest::Download)) return false;
    Submit(SharedRequest::Download, [this, slashName, wanted, done = std::move(done)]() -> std::function<void()> {
        std::string content, stamp;
        int status = m_serv.FetchFile(slashName, content);
        // The stamp of the version that came; asked after the bytes, so that a save by a
        // colleague in between shows as a change at the next poll rather than being missed.
        if (status == kInetOk) status = m_serv.CheckFile(slashName, stamp);
        return [this, slashName, wanted, done, status, content = std::move(content), stamp] {
            if (wanted && !*wanted) return;
            const bool opened = status == kInetOk && AdoptFetched(slashName, content, stamp);
            if (!opened) Trace("shared project: %s was not opened (status %d)\n", slashName.c_str(), status);
            if (done) done(opened);
        };
    });
    return true;
}

bool CSharedProjectStore::AdoptFetched(const std::string& slashName, const std::string& content,
                                       const std::string& stamp) {
    std::vector<MODELINFO> models;
    if (!m_project || !ReadProjectXml(content.data(), content.size(), models)) return false;
    CProjectFile& project = *m_project;
    CData& data = project.Data();
    const std::string copy = TempCopyPathOf(data.DataFolder(), slashName);
    if (copy.empty()) return false;
    // From here the open project is replaced, as an open does it.
    KeepUnsentEdits(project);
    project.ResetToEmpty();
    if (data.openFile.openPath != slashName) {
        m_keptPath.clear();
        m_keptTold = false;
    }
    // Reopening the open name: its copy is rewritten below, so SetOpenFile must not delete it.
    if (data.openFile.tempCopyPath == copy) data.openFile.tempCopyPath.clear();
    project.SetOpenFile(slashName, true);
    data.openFile.serverStamp.clear();
    m_unloadedName = slashName;
    if (!WriteProjectFile(copy, content)) {
        // Open under its name but not loaded: edits go to a kept file, as after a failed download.
        LoadFailed(project, kInetOk, stamp);
        return true;
    }
    m_loadCheck = CheckResult{slashName, kInetOk, stamp};
    const int loaded = project.LoadProject();
    m_loadCheck.reset();
    if (!loaded) LoadFailed(project, kInetOk, stamp);
    return true;
}

void CSharedProjectStore::PollSharedProject() {
    if (!m_project || IsRunning(SharedRequest::Check)) return;
    const OpenFileState& state = m_project->Data().openFile;
    if (!IsSharedProjectPath(state.openPath) || state.tempCopyPath.empty()) return;
    const std::string name = state.openPath;
    Submit(SharedRequest::Check, [this, name]() -> std::function<void()> {
        std::string stamp;
        const int status = m_serv.CheckFile(name, stamp);
        return [this, name, status, stamp] {
            if (!m_project || status != kInetOk) return;
            const OpenFileState& now = m_project->Data().openFile;
            if (now.openPath != name || now.tempCopyPath.empty()) return;
            std::string unsent;
            if (m_unsentName == name && !ReadRegularFile(now.tempCopyPath, unsent)) unsent.clear();
            if (stamp == now.serverStamp) {
                // The server answers again and nobody changed the file: the edit it missed goes up.
                if (!unsent.empty()) UploadSharedCopy(*m_project, now.tempCopyPath);
                return;
            }
            if (!unsent.empty()) {
                // Changed by another manager while an edit of ours could not be sent: the
                // edit is kept under a conflict name before the colleague's version is loaded.
                Submit(SharedRequest::Upload, [this, name, unsent]() -> std::function<void()> {
                    UploadOutcome out;
                    UploadAsConflict(name, unsent, out);
                    return [this, name, unsent, out] {
                        if (m_project) ConflictKept(*m_project, name, unsent, out);
                    };
                });
                return;
            }
            m_project->OpenProject();
        };
    });
}

int CSharedProjectStore::DeleteSharedProject(const std::string& slashName, std::function<void(bool deleted)> done) {
    auto result = std::make_shared<int>(0);
    Submit(SharedRequest::Delete, [this, slashName, done, result]() -> std::function<void()> {
        const int status = m_serv.RemoveFile(slashName);
        // A file this manager deleted is written anew by the next save without a comparison.
        if (status == kInetOk && SeenStamp(slashName) != std::string()) SetSeenStamp(slashName, std::string());
        return [this, slashName, done, status, result] {
            *result = status == kInetOk ? 1 : 0;
            if (*result && m_project && m_project->IsOpenProject(slashName)) m_project->ResetToEmpty();
            if (done) done(*result == 1);
        };
    });
    return UsesWorker() ? 1 : *result;
}

bool CSharedProjectStore::ListFiles(std::function<void(int status, std::vector<std::string> names)> done) {
    if (IsRunning(SharedRequest::List)) return false;
    Submit(SharedRequest::List, [this, done = std::move(done)]() -> std::function<void()> {
        std::vector<std::string> names;
        const int status = m_serv.ListFiles(names);
        return [status, names, done] {
            if (done) done(status, names);
        };
    });
    return true;
}

}  // namespace talvo
