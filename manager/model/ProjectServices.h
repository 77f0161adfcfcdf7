#pragma once
// What the project operations need from the rest of the manager. The windows, the event
// log and the shared-server client implement these; tests record what reaches them.
#include <string>

namespace talvo {

// The tab host and the status bar's path pane.
class IProjectView {
public:
    virtual ~IProjectView() = default;
    // Removes every tab and every site session and empties the error pane.
    virtual void ClearView() = 0;
    // Creates one tab per model of the site model.
    virtual void RebuildView() = 0;
    // Shows the open project's path; the empty text shows the closed state.
    virtual void ShowOpenPath(const std::string& path) = 0;
};

// The main frame's timers: the 200 ms schedule timer (id 10001) that runs the auto-shutdown
// check, and the 60 s poll timer of a shared-server project.
class IFrameTimers {
public:
    virtual ~IFrameTimers() = default;
    virtual void StartScheduleTimer() = 0; // starts or restarts it
    virtual void StopScheduleTimer() = 0;
    virtual void RestartPollTimer() = 0;
    virtual void StopPollTimer() = 0;
};

// Program events for the event log ("IDS_LOG_FILEOPEN", "IDS_LOG_FILECLOSE"): the key's
// text is the format, the argument its only value, the category IDS_LOG_SORT_APPINFO.
class IAppEventLog {
public:
    virtual ~IAppEventLog() = default;
    virtual void LogAppEvent(const std::string& textKey, const std::string& argument) = 0;
};

// Message boxes and notices for the operator.
class IUserNotifier {
public:
    virtual ~IUserNotifier() = default;
    // An error box whose message and caption are the text of the language key before and
    // after its last line feed.
    virtual void ShowErrorBox(const std::string& textKey) = 0;
    // The open project's file could not be read; before the first save replaced it, its
    // content was kept under keptPath.
    virtual void UnreadableProjectKept(const std::string& path, const std::string& keptPath) = 0;

    // Why an edit of the open shared project did not go into its file on the server.
    enum class KeptEdit {
        NotLoaded,        // the server's file is not loaded here; the edit is in a local file
        ConflictOnServer, // the file changed on the server first; the edit is in a new server file
        ConflictLocal,    // the same, but the new server file could not be written: a local file
        NotSent,          // the server never got it and another project replaces it: a local file
    };
    // The operator's edit of slashName is kept under keptAs (a server name or a local path).
    virtual void SharedEditKept(KeptEdit, const std::string& /*slashName*/, const std::string& /*keptAs*/) {}
};

class CProjectFile;

// The shared-server side of the project operations: every path that begins with "/" is a
// project on the shared server and goes here. Without one, the manager behaves as when it
// is not connected to a shared server.
class ISharedProjectHandler {
public:
    virtual ~ISharedProjectHandler() = default;
    virtual bool IsConnected() const = 0;
    // Opens "/name" (the view is already cleared): starts the download and sets the open
    // file, or shows why it could not. 1 when the download started.
    virtual int OpenSharedProject(CProjectFile& project, const std::string& slashName) = 0;
    // After the temporary copy of "/name" was written by a save-as: uploads it and makes it
    // the open project. 1 on success.
    virtual int FinishSharedSaveAs(CProjectFile& project, const std::string& slashName,
                                   const std::string& writtenCopy) = 0;
    // After the open shared project's temporary copy was written: uploads it.
    virtual void UploadSharedCopy(CProjectFile& project, const std::string& writtenCopy) = 0;
    // After the temporary copy of "/name" was read: asks the server for its stamp and
    // starts the poll timer. False makes the load fail.
    virtual bool CheckSharedProject(CProjectFile& project, const std::string& slashName) = 0;
    // Before a save of the open shared project: while its server file is not loaded, the
    // edit is written to a local file of its own instead (1 written, 0 not); -1 when the
    // project is loaded and the save goes the usual way.
    virtual int KeepUnloadedEdit(CProjectFile& /*project*/) { return -1; }
    // Before the open project's model is dropped (another project opened, a new one, close):
    // an edit the server never got is kept in a local file the operator is shown.
    virtual void KeepUnsentEdits(CProjectFile& /*project*/) {}
};

// The services one project works with; a missing one does nothing.
struct ProjectServices {
    IProjectView* view = nullptr;
    IFrameTimers* timers = nullptr;
    IAppEventLog* eventLog = nullptr;
    IUserNotifier* notifier = nullptr;
    ISharedProjectHandler* shared = nullptr;
};

} // namespace talvo
