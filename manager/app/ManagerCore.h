#pragma once
// The manager without its windows: every object the program is made of, built and wired in
// this one place, for the Talvomon window and for talvomon-headless alike.
//
//   CManagerCore core(dispatcher, options, frontEnd);
//   core.Start();              // folders, settings, language, event log, start event
//   ...show the window...
//   core.ConnectAndOpen();     // shared server with [CLOUD] HOST/CODE, then the last project
//   ...run the dispatcher's loop...
//   core.Exit();               // the exit event only; the open project stays in OPENFILE
//
// The core owns the document data (settings, site model, open-file state), the project
// operations, the event settings and error watch, the event recorder, the daily event log,
// the weekly auto-shutdown with its 200 ms schedule timer, the 60 s shared-server poll timer,
// the shared-server client and the shared-project store. Shared-server requests run on a
// worker thread; their results are handled on the dispatcher's thread in the order they were
// made, and IsSharedRequestRunning tells which kinds are under way (for enable rules).
//
// The front end (the main window, or the headless monitor) implements IManagerFrontEnd: the
// tab host and path pane, the operator's message boxes, the site rows (which own the links
// and hand each change to Recorder().Refresh) and the auto-shutdown's "every site off". The
// pop-up and the error pane are set on Recorder() by the front end when it has them.
// Everything here runs on the dispatcher's thread. The front end calls Exit() before it goes
// (Exit clears the front end's view).
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Dispatcher.h"
#include "common/LanguageText.h"
#include "manager/alerts/AlertCenter.h"
#include "manager/link/AutoShutdown.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/EventRecorder.h"
#include "manager/link/EventSettings.h"
#include "manager/log/EventLogWriter.h"
#include "manager/log/LocalClock.h"
#include "manager/log/Log.h"
#include "manager/log/LogErrorSink.h"
#include "manager/model/Data.h"
#include "manager/model/ProjectFile.h"
#include "manager/model/ProjectServices.h"
#include "manager/shared/InetServ.h"
#include "manager/shared/InetTimeouts.h"
#include "manager/shared/SharedProjectStore.h"

namespace talvo {

// The English language file built into the manager's programs: the texts of keys that the
// language files lack.
inline constexpr int kBuiltInEnglishTextsId = 104;

// One event as it went to the event log.
struct RecordedEvent {
    LocalTime time;
    std::string tab, group, site, address, category, text;
};

// What the core needs from the program's windows (or from the headless monitor).
class IManagerFrontEnd : public IProjectView, public IUserNotifier {
public:
    // The weekly schedule's moment: system power off to every site row with a link. Returns
    // the number of sites the command went to.
    virtual int ShutDownAll() = 0;
    // After each recorded event was handed to the event log.
    virtual void OnEventRecorded(const RecordedEvent&) {}
    // The opened project has more sites than this computer lets the manager keep links open
    // for; text says how many cannot be monitored and why. Once per project and count.
    virtual void OnSitesWithoutLink(const std::string& text) = 0;
    // The event log could not write (on the dispatcher's thread; the window shows a box).
    virtual void OnLogError(const std::string&) {}
    // The shared-server connection or a request's running state changed: enable rules and
    // the path pane may need another look.
    virtual void OnSharedStateChanged() {}
};

struct ManagerCoreOptions {
    // Holds the settings file and "temp/"; ends with "/". Created by Start.
    std::string dataFolder;
    std::string exeName = "talvomon";
    std::string machineKeyPath; // empty: the machine's own
    // Logs into this folder instead of [LOG] PATH (the settings file keeps it).
    std::string logFolder;
    // The shared-server poll period (60 s in the program; tests shorten it).
    std::chrono::milliseconds pollInterval{60000};
    InetTimeouts inetTimeouts;
    // Shared-server requests on a worker thread (the program); false runs them inline.
    bool sharedRequestsOnWorker = true;
};

class CManagerCore : private IProjectView,
                     private IFrameTimers,
                     private keldra::ISiteAlarms,
                     private IEventLogWriter,
                     private ILogErrorSink,
                     private ILanguageNameStore {
public:
    using SettingsAdjustment = std::function<void(ManagerSettings&)>;

    CManagerCore(IDispatcher& dispatcher, ManagerCoreOptions options, IManagerFrontEnd& frontEnd,
                 const ILocalClock& clock = CSystemClock::Instance());
    // Exit() if it has not run.
    ~CManagerCore() override;
    CManagerCore(const CManagerCore&) = delete;
    CManagerCore& operator=(const CManagerCore&) = delete;

    // Start-up up to the window: creates the data folder and its "temp/" folder, loads the
    // settings (the file is created from the built-in default), lets adjust change them in
    // memory, sets up the error watch, chooses the language, starts the event log and records
    // the program start. False when the folders cannot be created (nothing else ran then).
    bool Start(const SettingsAdjustment& adjust = nullptr);
    // The step after the window is shown: connects to the shared server with [CLOUD] HOST and
    // CODE (a failure shows nothing), then opens the path, or the last-opened project when the
    // path is empty. A local project opens at once (the result of OpenProject is returned);
    // a "/name" one is opened when the connection's result arrives (0 is returned).
    // connected (optional) hears the connection's result first.
    int ConnectAndOpen(const std::string& path = std::string(), std::function<void(bool connected)> connected = nullptr);
    // Program exit: clears the view (the site links close), records the program exit and
    // stops the timers and the event log. The open project is not closed: no close event,
    // and DEFAULT/OPENFILE keeps it for the next start.
    void Exit();
    bool Started() const { return m_started; }

    // Settings changed by the options dialog (already in Data().settings): the error watch
    // takes the new masks.
    void ApplySettings();
    // The event log closes its day file and opens one in the folder (the options dialog
    // changed the log's folder or switch); the events from now on go there.
    void RestartEventLog(const std::string& folder);
    // Writes the settings file. A log folder given at start (ManagerCoreOptions::logFolder)
    // stays out of the file: it keeps its own [LOG] PATH unless another folder was chosen.
    bool SaveSettings();

    // Shared server, for the dialogs and commands. Each result arrives on the dispatcher's
    // thread; a command of a kind that is running is refused (returns false, nothing sent).
    // Connects with the host and code (the settings dialog stores them itself).
    bool ConnectShared(const std::string& host, const std::string& code, std::function<void(bool connected)> done);
    // The operator disconnects: later shared-server requests fail as not connected; the open
    // project, its copy and the poll timer stay as they are.
    void DisconnectShared() { m_store.Disconnect(); }
    // The server's project names.
    bool ListSharedFiles(std::function<void(int status, std::vector<std::string> names)> done);
    // Deletes "/name"; when it is the open project, the view and model are emptied.
    bool DeleteSharedProject(const std::string& slashName, std::function<void(bool deleted)> done);
    // Runs the shared-server poll now (what the poll timer does).
    void PollSharedProject();
    bool IsSharedConnected() const { return m_store.IsConnected(); }
    bool IsSharedRequestRunning(SharedRequest kind) const { return m_store.IsRunning(kind); }
    bool IsPollTimerRunning() const { return m_pollTimer != 0; }

    CData& Data() { return m_data; }
    const CData& Data() const { return m_data; }
    CProjectFile& Project() { return m_project; }
    CSharedProjectStore& SharedStore() { return m_store; }
    keldra::CEventRecorder& Recorder() { return m_recorder; }
    keldra::CErrorWatchSettings& ErrorWatch() { return m_errorWatch; }
    keldra::CManagerEventSettings& EventSettings() { return m_eventSettings; }
    keldra::CShutdownTimer& ShutdownTimer() { return m_shutdown; }
    // Acknowledgements, maintenance, notifications and sound; its companion file follows the
    // open project and is read again every poll period.
    alerts::CAlertCenter& Alerts() { return m_alerts; }
    const alerts::CAlertCenter& Alerts() const { return m_alerts; }
    CLog& Log() { return m_log; }
    IDispatcher& Dispatcher() { return m_dispatcher; }
    const ManagerCoreOptions& Options() const { return m_options; }
    const ILocalClock& Clock() const { return m_clock; }
    // The day file being written ("" when none).
    std::string LogFilePath() const { return m_log.DayFilePath(); }

private:
    // The frame's timers: the 200 ms schedule and the shared-server poll.
    void StartScheduleTimer() override { m_shutdown.Start(); }
    void StopScheduleTimer() override { m_shutdown.Stop(); }
    void RestartPollTimer() override;
    void StopPollTimer() override;
    // The project view is the front end's; the alerts follow the open project and its rooms.
    // Rebuilding the view first checks that every site can have its link.
    void ClearView() override;
    void RebuildView() override;
    void ShowOpenPath(const std::string& path) override;
    // The recorder's site refreshes go to the alert center by the rooms' names.
    bool SiteFault(const keldra::SiteRow& row, int state, uint8_t errorBits) override;
    void SiteEvent(const keldra::SiteRow& row, const keldra::SiteEvent& event, const std::string& text) override;
    // An alert change is logged as an event of its room (with its address) or group or tab.
    void LogAlertChange(const alerts::RoomScope& scope, const std::string& text);
    // Each recorded event: a row of the event log, then the front end hears of it, both with
    // the event's one time.
    void Write(const LocalTime& at, const std::string& tab, const std::string& group, const std::string& site,
               const std::string& address, const std::string& category, const std::string& text) override;
    // Event-log failures arrive on the log's threads and reach the front end on the dispatcher's.
    void OnLogError(const std::string& message) override;
    // The language name lives in the settings.
    std::string GetLanguageName() const override { return m_data.settings.language; }
    bool StoreLanguageName(const std::string& name) override;

    IDispatcher& m_dispatcher;
    ManagerCoreOptions m_options;
    IManagerFrontEnd& m_frontEnd;
    std::size_t m_sitesWithoutLinkTold = 0; // the count last told (0: none missing)
    const ILocalClock& m_clock;

    CData m_data;
    keldra::CErrorWatchSettings m_errorWatch;
    keldra::CManagerEventSettings m_eventSettings;
    CLog m_log;
    keldra::CEventRecorder m_recorder;
    keldra::CShutdownTimer m_shutdown;
    alerts::CAlertCenter m_alerts;
    std::string m_alertsPath; // the project path whose companion file the alerts use
    TimerId m_alertsTimer = 0;
    CInetServ m_serv;
    CSharedProjectStore m_store;
    CProjectFile m_project;
    TimerId m_pollTimer = 0;
    std::string m_fileLogPath; // [LOG] PATH as the file had it before the start's log folder
    bool m_started = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // read and cleared on the dispatcher's thread
};

} // namespace talvo
