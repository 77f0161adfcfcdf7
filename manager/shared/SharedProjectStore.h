#pragma once
// Projects kept on the shared server: opens a "/name" project through a downloaded
// temporary copy and loads it when the download completes, uploads every save and keeps
// the server's stamp, polls the stamp and reloads when another manager changed the file,
// deletes server files, and reconnects and reopens the last project at start-up.
// Its requests go through a request queue: inline they run at once (each call has its result
// when it returns); with the queue's worker they run off the dispatcher's thread and their
// results are handled there in the order they were made, while the kind of request that runs
// cannot be started again (IsRunning). Main thread only (the dispatcher's thread).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Dispatcher.h"
#include "manager/model/ProjectFile.h"
#include "manager/model/ProjectServices.h"
#include "manager/shared/InetServ.h"
#include "manager/shared/SharedRequestQueue.h"

namespace talvo {

// The kinds of shared-server request.
enum class SharedRequest { Connect, Check, List, Upload, Delete, Download, Count };

class CSharedProjectStore : public ISharedProjectHandler {
public:
    // requestsOnWorker: run the requests on the queue's worker thread (see above).
    CSharedProjectStore(IDispatcher& dispatcher, CInetServ& serv, bool requestsOnWorker = false);
    // Waits for the request that runs, drops the queued ones and cancels a running download;
    // no completion is delivered afterwards.
    ~CSharedProjectStore() override;
    CSharedProjectStore(const CSharedProjectStore&) = delete;
    CSharedProjectStore& operator=(const CSharedProjectStore&) = delete;

    // The project whose shared files this store handles (it is given this store as its
    // shared-project handler).
    void SetProject(CProjectFile* project) { m_project = project; }

    // Told whenever the connection or the running state of a request changed.
    void SetStateListener(std::function<void()> listener) { m_stateListener = std::move(listener); }

    // Start-up: connects with the HOST and CODE settings (a failure shows nothing), then
    // reopens the last-opened project. The result of OpenProject (inline; with the worker 0,
    // the project opens when the connection's result arrives).
    int ConnectAndReopen() { return ConnectAndOpen(std::string()); }
    // The same with a path to open instead of the last-opened one. A local project is opened
    // at once; a "/name" one after the connection's result.
    int ConnectAndOpen(const std::string& path);
    // Connects with the host and code; done gets the result. False when a connection attempt
    // is already running (nothing is sent then).
    bool Connect(const std::string& host, const std::string& code, std::function<void(bool connected)> done);
    // Run by the 60 s poll timer: reopens the open shared project when its stamp on the
    // server changed. A poll while the previous one still runs does nothing.
    void PollSharedProject();
    // Deletes "/name" on the server; when it is the open project, its view and model are
    // emptied (the open path stays). 1 when the server deleted the file (inline; with the
    // worker 1 when the request was made, and done gets the result).
    int DeleteSharedProject(const std::string& slashName, std::function<void(bool deleted)> done = nullptr);
    // Lists the server's files; done gets the status and the names. False when a listing runs.
    bool ListFiles(std::function<void(int status, std::vector<std::string> names)> done);

    bool IsRunning(SharedRequest kind) const { return m_running[static_cast<int>(kind)] > 0; }
    bool UsesWorker() const { return m_queue.UsesWorker(); }

    bool IsConnected() const override { return m_serv.IsConnected(); }
    int OpenSharedProject(CProjectFile& project, const std::string& slashName) override;
    int FinishSharedSaveAs(CProjectFile& project, const std::string& slashName,
                           const std::string& writtenCopy) override;
    void UploadSharedCopy(CProjectFile& project, const std::string& writtenCopy) override;
    bool CheckSharedProject(CProjectFile& project, const std::string& slashName) override;

private:
    struct CheckResult {
        std::string name;
        int status = 0;
        std::string stamp;
    };

    // Runs one request of the kind; the completion it returns runs on the dispatcher's thread.
    void Submit(SharedRequest kind, CSharedRequestQueue::Request request);
    void StateChanged();
    // The download's notices ("UWM_INETFILE_MESSAGE").
    void OnInetFileMessage(unsigned wParam, uint32_t lParam);
    // The download of slashName started (or not).
    int DownloadStarted(CProjectFile& project, const std::string& slashName, int started, const std::string& error);
    // The loaded copy's check, asked before the copy is read (with the worker).
    void LoadChecked(const CheckResult& check);
    int UploadDone(CProjectFile& project, const std::string& slashName, const std::string& writtenCopy, bool saveAs,
                   int status, const std::string& stamp);
    static void ShowError(CProjectFile& project, const char* textKey);

    IDispatcher& m_dispatcher;
    CInetServ& m_serv;
    CProjectFile* m_project = nullptr;
    // The "/name" whose download runs or ran last; a completion for any other name is stale.
    std::string m_downloadName;
    // A "/name" that is open with an empty model because its server file has not been
    // loaded (download pending or failed). Its copy is never uploaded, so an edit made
    // then cannot replace the file on the server with an almost empty project.
    std::string m_unloadedName;
    // With the worker, the check of a downloaded copy is asked before the copy is loaded.
    std::optional<CheckResult> m_loadCheck;
    std::array<int, static_cast<int>(SharedRequest::Count)> m_running{};
    std::function<void()> m_stateListener;
    // Last member: destroyed first, so that no request runs while the members above go.
    CSharedRequestQueue m_queue;
};

}  // namespace talvo
