#pragma once
// The manager without windows: the manager's own objects (CManagerCore) with a front end that
// keeps one link per site of the open project and turns what the operator would see into
// lines: each recorded event, the open project, error boxes and event-log failures
// (talvo-demo and talvomon-headless print them). Lives on the dispatcher's thread.
// Nobody watches a service's screen, so the shared server is not left to chance: an access
// code that stands in clear in the settings is sealed at start, a server that stops answering
// (or never answered) is recorded as an event with the reason, and a shared project that
// could not be opened is tried again at every poll until the server lets it open.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "common/Dispatcher.h"
#include "manager/app/ManagerCore.h"
#include "manager/app/SiteLinkTable.h"
#include "manager/headless/SiteShard.h"

namespace talvo::headless {

struct HeadlessOptions {
    std::string dataFolder; // holds the settings file; ends with "/"
    std::string exeName = "talvomon";
    std::string machineKeyPath; // empty: the machine's own
    // Logs into this folder instead of [LOG] PATH (the settings file is not changed).
    std::string logFolder;
    // The shared-server poll period and time-outs (tests shorten them).
    std::chrono::milliseconds pollInterval{60000};
    InetTimeouts inetTimeouts;
    // The tabs and groups this monitor watches (all when empty).
    CSiteShard shard;
};

// What the monitor counted since it started, for its metrics.
struct HeadlessCounts {
    std::map<std::string, uint64_t> eventsByKey; // site events by their text key
    uint64_t workbookRows = 0;
    uint64_t autoShutdownWrites = 0;
};

class CHeadlessManager : private IManagerFrontEnd,
                         private keldra::ISiteEventCounter,
                         private alerts::IAlertFrontEnd {
public:
    using LineSink = std::function<void(const std::string&)>;
    using SettingsAdjustment = CManagerCore::SettingsAdjustment;

    CHeadlessManager(IDispatcher& dispatcher, HeadlessOptions options, LineSink sink,
                     const ILocalClock& clock = CSystemClock::Instance());
    // Stop() if still running.
    ~CHeadlessManager() override;
    CHeadlessManager(const CHeadlessManager&) = delete;
    CHeadlessManager& operator=(const CHeadlessManager&) = delete;

    // The manager's start-up (see CManagerCore::Start). False when the data folder cannot be made.
    bool Start(const SettingsAdjustment& adjust = nullptr);
    // Opens a project file through the project operations; 1 when it was opened.
    int OpenProject(const std::string& path);
    // Connects to the shared server with [CLOUD] HOST and CODE, then opens the path (a local
    // file or "/name" on the server), or the last-opened project when it is empty. The result
    // of opening a local project; 0 for a shared one (it opens when the server answered; when
    // the connection fails it is tried again every poll period).
    int ConnectAndOpen(const std::string& path = std::string());
    // The program's exit: only the exit event is logged; the open project stays in OPENFILE.
    void Stop();

    CManagerCore& Core() { return m_core; }
    CData& Data() { return m_core.Data(); }
    // The day file being written ("" when none could be opened).
    std::string LogFilePath() const { return m_core.LogFilePath(); }
    std::size_t SiteCount() const { return m_links.Size(); }
    const CSiteLinkTable& Links() const { return m_links; }
    const HeadlessCounts& Counts() const { return m_counts; }
    // Every site row with a link gets system power off (what the schedule does).
    int ShutDownAll() override;

private:
    // The project view: one link per site of the model.
    void ClearView() override { m_links.Clear(); }
    // Only the shard's groups get rows; a tab or group it names that the project lacks is said.
    void RebuildView() override;
    void ShowOpenPath(const std::string& path) override;
    // Notices for the operator become lines.
    void ShowErrorBox(const std::string& textKey) override;
    void UnreadableProjectKept(const std::string& path, const std::string& keptPath) override;
    void OnEventRecorded(const RecordedEvent& event) override;
    void OnLogError(const std::string& message) override;
    void OnSitesWithoutLink(const std::string& text) override;
    // Acknowledgements and maintenance changes, this manager's or a colleague's, print as the
    // logged events they are; a companion file that cannot be read or written is a line.
    void CompanionFailed(const std::string& why) override;
    void KnownAtOpen(const alerts::AlertChange& change) override;
    // " [acknowledged]" or " [maintenance]" after an event line of such a room.
    std::string AlarmMark(const RecordedEvent& event) const;
    // The connection's result for the project path: a shared project that could not be
    // opened is tried again after the poll period.
    void ConnectResult(const std::string& path, bool connected);
    void StopRetry();
    // The server stopped answering, or answers again: an event with the reason.
    void ReachChanged(bool reachable, const std::string& failure);
    // A program event of the language key with its argument, or only its line when the
    // settings do not record program events.
    void RecordOrPrint(const char* textKey, const std::string& argument);
    // An access code in clear in the settings file is written sealed; says what happened.
    void SealAccessCode();
    void CountSiteEvent(const keldra::SiteEvent& event) override { ++m_counts.eventsByKey[event.textKey]; }

    HeadlessOptions m_options;
    LineSink m_sink;
    std::chrono::milliseconds m_retryInterval;
    TimerId m_retryTimer = 0;
    bool m_retryTold = false;   // the retries were announced (once per outage)
    bool m_refusalTold = false; // a refused access code was told (once)
    CManagerCore m_core;
    CSiteLinkTable m_links;
    HeadlessCounts m_counts;
};

} // namespace talvo::headless
