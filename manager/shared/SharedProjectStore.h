#pragma once
// Projects kept on the shared server: opens a "/name" project through a downloaded
// temporary copy and loads it when the download completes, uploads every save and keeps
// the server's stamp, polls the stamp and reloads when another manager changed the file,
// deletes server files, and reconnects and reopens the last project at start-up.
// Main thread only (the dispatcher's thread).
#include <string>

#include "common/Dispatcher.h"
#include "manager/model/ProjectFile.h"
#include "manager/model/ProjectServices.h"
#include "manager/shared/InetServ.h"

namespace talvo {

class CSharedProjectStore : public ISharedProjectHandler {
public:
    CSharedProjectStore(IDispatcher& dispatcher, CInetServ& serv);
    // Cancels a running download; its completion is never delivered.
    ~CSharedProjectStore() override;
    CSharedProjectStore(const CSharedProjectStore&) = delete;
    CSharedProjectStore& operator=(const CSharedProjectStore&) = delete;

    // The project whose shared files this store handles (it is given this store as its
    // shared-project handler).
    void SetProject(CProjectFile* project) { m_project = project; }

    // Start-up: connects with the HOST and CODE settings (a failure shows nothing), then
    // reopens the last-opened project. The result of OpenProject.
    int ConnectAndReopen();
    // Run by the 60 s poll timer: reopens the open shared project when its stamp on the
    // server changed.
    void PollSharedProject();
    // Deletes "/name" on the server; when it is the open project, its view and model are
    // emptied (the open path stays). 1 when the server deleted the file.
    int DeleteSharedProject(const std::string& slashName);

    bool IsConnected() const override { return m_serv.IsConnected(); }
    int OpenSharedProject(CProjectFile& project, const std::string& slashName) override;
    int FinishSharedSaveAs(CProjectFile& project, const std::string& slashName,
                           const std::string& writtenCopy) override;
    void UploadSharedCopy(CProjectFile& project, const std::string& writtenCopy) override;
    bool CheckSharedProject(CProjectFile& project, const std::string& slashName) override;

private:
    // The download's notices ("UWM_INETFILE_MESSAGE").
    void OnInetFileMessage(unsigned wParam, uint32_t lParam);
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
};

}  // namespace talvo
