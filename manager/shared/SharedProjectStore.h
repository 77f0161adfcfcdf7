#pragma once
// Projects kept on the shared server: opens a "/name" project through a downloaded
// temporary copy and loads it when the download completes, uploads every save and keeps
// the server's stamp, polls the stamp and reloads when another manager changed the file,
// deletes server files, and reconnects and reopens the last project at start-up.
// No edit is dropped: before an upload the server's stamp is compared with the one of the
// version this manager loaded or sent last, and a file that changed meanwhile is not
// overwritten (the edit becomes a new server file with a conflict mark, the colleague's
// version is reloaded and the operator told); while the open project's server file is not
// loaded, edits go to a local file whose path the operator is shown.
// Its requests go through a request queue: inline they run at once (each call has its result
// when it returns); with the queue's worker they run off the dispatcher's thread and their
// results are handled there in the order they were made, while the kind of request that runs
// cannot be started again (IsRunning). Main thread only (the dispatcher's thread).
#include <array>
#include <functional>
#include <memory>
#include <mutex>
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

    // Told when the server stops answering (failure says why: no connection, a certificate
    // that does not verify, a redirect, a server error) and when it answers again after that
    // (failure empty). A server that answered from the start is not announced.
    using ReachListener = std::function<void(bool reachable, const std::string& failure)>;
    void SetReachListener(ReachListener listener) { m_reachListener = std::move(listener); }
    // What became of the last request that went out to the server (the access code masked).
    const InetExchange& LastExchange() const { return m_lastExchange; }

    // Start-up: connects with the HOST and CODE settings (a failure shows nothing), then
    // reopens the last-opened project. The result of OpenProject (inline; with the worker 0,
    // the project opens when the connection's result arrives).
    int ConnectAndReopen() { return ConnectAndOpen(std::string()); }
    // The same with a path to open instead of the last-opened one. A local project is opened
    // at once; a "/name" one after the connection's result.
    // connected (optional) hears the connection's result before the project is opened.
    int ConnectAndOpen(const std::string& path, std::function<void(bool connected)> connected = nullptr);
    // Connects with the host and code; done gets the result. False when a connection attempt
    // is already running (nothing is sent then).
    bool Connect(const std::string& host, const std::string& code, std::function<void(bool connected)> done);
    // The operator disconnects: later requests fail as not connected; the open project stays.
    void Disconnect();
    // Run by the 60 s poll timer: reopens the open shared project when its stamp on the
    // server changed. A poll while the previous one still runs does nothing.
    void PollSharedProject();
    // Deletes "/name" on the server; when it is the open project, its view and model are
    // emptied (the open path stays). 1 when the server deleted the file (inline; with the
    // worker 1 when the request was made, and done gets the result).
    int DeleteSharedProject(const std::string& slashName, std::function<void(bool deleted)> done = nullptr);
    // Lists the server's files; done gets the status and the names. False when a listing runs.
    bool ListFiles(std::function<void(int status, std::vector<std::string> names)> done);

    // For the file dialog, which waits for each outcome and tells the operator itself (no
    // error box shows from here). Each is false when a request of its kind runs already.
    // Opens "/name" only once its whole file arrived and reads as a project: until then, and
    // when it does not, the open project stays as it is. done(true) when it was opened. When
    // the asker no longer wants it by then (*wanted false: its dialog was closed), nothing
    // is opened and done is not called.
    bool OpenWhenFetched(const std::string& slashName, std::shared_ptr<const bool> wanted,
                         std::function<void(bool opened)> done);
    // Writes the model as "/name" on the server; done(true) once the server holds it (it is
    // then the open project), done(false) when not (the open project stays). done returns
    // whether it told the operator of a failure; when it did not, an error box does.
    bool SaveAsAndTell(const std::string& slashName, std::function<bool(bool saved)> done);
    // Whether the server holds "/name": done(kInetOk) it does, kInetRefused it does not, any
    // other status when the server could not tell.
    bool CheckExists(const std::string& slashName, std::function<void(int status)> done);

    bool IsRunning(SharedRequest kind) const { return m_running[static_cast<int>(kind)] > 0; }
    bool UsesWorker() const { return m_queue.UsesWorker(); }

    bool IsConnected() const override { return m_serv.IsConnected(); }
    int OpenSharedProject(CProjectFile& project, const std::string& slashName) override;
    int FinishSharedSaveAs(CProjectFile& project, const std::string& slashName,
                           const std::string& writtenCopy) override;
    void UploadSharedCopy(CProjectFile& project, const std::string& writtenCopy) override;
    bool CheckSharedProject(CProjectFile& project, const std::string& slashName) override;
    int KeepUnloadedEdit(CProjectFile& project) override;
    void KeepUnsentEdits(CProjectFile& project) override;

    // The local file that holds the edits made while the open project is not loaded ("" when none).
    const std::string& KeptEditPath() const { return m_keptPath; }
    // The time text of the names of kept files (tests fix it).
    void SetTimeText(std::function<std::string()> timeText) { m_timeText = std::move(timeText); }

private:
    struct CheckResult {
        std::string name;
        int status = 0;
        std::string stamp;
    };

    // Runs one request of the kind; the completion it returns runs on the dispatcher's thread.
    void Submit(SharedRequest kind, CSharedRequestQueue::Request request);
    void StateChanged();
    // Each exchange a request made, on the dispatcher's thread: tells the reach listener
    // when the server stopped or started answering.
    void NoteExchange(const InetExchange& exchange);
    // The download's notices ("UWM_INETFILE_MESSAGE").
    void OnInetFileMessage(unsigned wParam, uint32_t lParam);
    // The download of slashName started (or not).
    int DownloadStarted(CProjectFile& project, const std::string& slashName, int started, const std::string& error);
    // The loaded copy's check, asked before the copy is read (with the worker).
    void LoadChecked(const CheckResult& check);
    int UploadDone(CProjectFile& project, const std::string& slashName, const std::string& writtenCopy, bool saveAs,
                   int status, const std::string& stamp, bool tellOperator = true);
    // Uploads the written copy as "/name"; done gets the result of UploadDone.
    void UploadSaveAs(CProjectFile& project, const std::string& slashName, const std::string& writtenCopy,
                      bool tellOperator, std::function<void(int saved)> done);
    // A fetched file that reads as a project becomes the open project.
    bool AdoptFetched(const std::string& slashName, const std::string& content, const std::string& stamp);
    static void ShowError(CProjectFile& project, const char* textKey);

    // What became of an upload of the open project's copy (worked out off this thread).
    struct UploadOutcome {
        int status = 0;            // of the upload; kInetOk, or why it was not sent
        std::string stamp;         // the stored file's new stamp
        std::string conflictName;  // set when the server's file had changed: the edit's new name
        int conflictStatus = 0;    // of the upload under that name
    };
    // Uploads the content as the file unless the server's file changed since this manager
    // saw it last; then it goes up under a conflict name instead. Runs where requests run.
    UploadOutcome UploadUnlessChanged(const std::string& slashName, const std::string& fileName,
                                      const std::string& content, bool compare);
    // Uploads the content under a conflict name of slashName. Runs where requests run.
    void UploadAsConflict(const std::string& slashName, const std::string& content, UploadOutcome& out);
    void OrdinaryUploadDone(CProjectFile& project, const std::string& slashName, const std::string& content,
                            const UploadOutcome& out);
    // The edit in content was not written over a changed server file: tells the operator where
    // it is (keeping it locally when the conflict file could not be written) and reloads.
    void ConflictKept(CProjectFile& project, const std::string& slashName, const std::string& content,
                      const UploadOutcome& out);
    // The open project's server file could not be loaded: tells the operator at once; the
    // poll watches the stamp the check gave.
    void LoadFailed(CProjectFile& project, int checkStatus, const std::string& stamp);
    // The stamp of slashName's version this manager loaded or sent last; guarded, as the
    // request thread updates it after each upload.
    std::string SeenStamp(const std::string& slashName);
    void SetSeenStamp(const std::string& slashName, const std::string& stamp);

    IDispatcher& m_dispatcher;
    CInetServ& m_serv;
    CProjectFile* m_project = nullptr;
    // The "/name" whose download runs or ran last; a completion for any other name is stale.
    std::string m_downloadName;
    // A "/name" that is open with an empty model because its server file has not been
    // loaded (download pending or failed). Its copy is never uploaded, so an edit made
    // then cannot replace the file on the server with an almost empty project.
    std::string m_unloadedName;
    // Edits made while m_unloadedName is open go to this local file (chosen at the first one).
    std::string m_keptPath;
    bool m_keptTold = false;  // the operator was shown m_keptPath
    // The open "/name" whose last edit did not reach the server (its copy holds more).
    std::string m_unsentName;
    bool m_refusalTold = false;  // the operator was told the server refuses the open project's uploads
    std::mutex m_seenLock;
    std::string m_seenName;
    std::string m_seenStamp;
    std::function<std::string()> m_timeText;
    // With the worker, the check of a downloaded copy is asked before the copy is loaded.
    std::optional<CheckResult> m_loadCheck;
    std::array<int, static_cast<int>(SharedRequest::Count)> m_running{};
    std::function<void()> m_stateListener;
    ReachListener m_reachListener;
    InetExchange m_lastExchange;
    enum class Reach { Unknown, Answering, Failing } m_reach = Reach::Unknown;
    InetExchange m_reachFailure;  // the failure last told
    // Last member: destroyed first, so that no request runs while the members above go.
    CSharedRequestQueue m_queue;
};

}  // namespace talvo
