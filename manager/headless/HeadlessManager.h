#pragma once
// The manager without windows: the settings and the site model, a project opened through the
// project operations, one link per site, the status interpretation with its events, the weekly
// auto-shutdown and the daily event log. Each recorded event is also handed to a line sink
// (talvo-demo and talvomon-headless print them). Lives on the dispatcher's thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Dispatcher.h"
#include "common/LanguageText.h"
#include "manager/link/AutoShutdown.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/EventRecorder.h"
#include "manager/link/EventSettings.h"
#include "manager/link/KELDRA.h"
#include "manager/log/Log.h"
#include "manager/model/Data.h"
#include "manager/model/ProjectFile.h"

namespace talvo::headless {

struct HeadlessOptions {
    std::string dataFolder; // holds the settings file; ends with "/"
    std::string exeName = "talvomon";
    std::string machineKeyPath; // empty: the machine's own
    // Logs into this folder whatever [LOG] USED and PATH say (the settings file is not changed).
    std::string logFolder;
};

class CHeadlessManager : public IKeldraRowView,
                         public IProjectView,
                         public IFrameTimers,
                         public IUserNotifier,
                         public IEventLogWriter,
                         public ILogErrorSink,
                         public ILanguageNameStore {
public:
    using LineSink = std::function<void(const std::string&)>;
    using SettingsAdjustment = std::function<void(ManagerSettings&)>;

    CHeadlessManager(IDispatcher& dispatcher, HeadlessOptions options, LineSink sink,
                     const ILocalClock& clock = CSystemClock::Instance());
    // Stop() if still running.
    ~CHeadlessManager() override;
    CHeadlessManager(const CHeadlessManager&) = delete;
    CHeadlessManager& operator=(const CHeadlessManager&) = delete;

    // Loads the settings (creating the file from the built-in default), lets adjust change them
    // in memory, chooses the language, starts the event log and records the program start.
    void Start(const SettingsAdjustment& adjust = nullptr);
    // Opens a project file through the project operations; 1 when it was opened.
    int OpenProject(const std::string& path);
    // Closes the project, records the program exit and stops the event log.
    void Stop();

    CData& Data() { return m_data; }
    // The day file being written ("" when the log is off).
    std::string LogFilePath() const { return m_log.DayFilePath(); }
    std::size_t SiteCount() const { return m_rows.size(); }
    // Every site row with a link gets system power off (what the schedule does).
    int ShutDownAll();

    // Row view of the site links.
    void RefreshRow(CKELDRA& site) override;
    // Project view: one link per site of the model.
    void ClearView() override;
    void RebuildView() override;
    void ShowOpenPath(const std::string& path) override;
    // Frame timers: the 200 ms schedule; there is no shared-server poll here.
    void StartScheduleTimer() override { m_shutdown.Start(); }
    void StopScheduleTimer() override { m_shutdown.Stop(); }
    void RestartPollTimer() override {}
    void StopPollTimer() override {}
    // Notices for the operator become lines.
    void ShowErrorBox(const std::string& textKey) override;
    void UnreadableProjectKept(const std::string& path, const std::string& keptPath) override;
    // Each recorded event: a line, then a row of the event log.
    void Write(const std::string& tab, const std::string& group, const std::string& site, const std::string& address,
               const std::string& category, const std::string& text) override;
    // Event-log failures arrive on the log's threads and are printed on the dispatcher's.
    void OnLogError(const std::string& message) override;
    // The language name lives in the settings.
    std::string GetLanguageName() const override { return m_data.settings.language; }
    bool StoreLanguageName(const std::string& name) override;

private:
    struct Row {
        keldra::SiteRow info;
        uint32_t key = 0;
        std::unique_ptr<CKELDRA> link;
    };

    IDispatcher& m_dispatcher;
    HeadlessOptions m_options;
    LineSink m_sink;
    const ILocalClock& m_clock;

    CData m_data;
    keldra::CErrorWatchSettings m_errorWatch;
    keldra::CManagerEventSettings m_eventSettings;
    CLog m_log;
    keldra::CEventRecorder m_recorder;
    keldra::CShutdownTimer m_shutdown;
    CProjectFile m_project;
    std::vector<Row> m_rows;
    bool m_started = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // read and cleared on the dispatcher's thread
};

} // namespace talvo::headless
