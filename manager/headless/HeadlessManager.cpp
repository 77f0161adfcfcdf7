/*
 * Turns what the manager core would show an operator into text lines for the sink, and keeps one
 * site link per watched group in m_links. The constructor registers this object with the core as
 * its front end, alert front end, event counter and reach listener. Start runs the core's start-up
 * and then seals an access code left in clear. ConnectAndOpen passes its path to the core with
 * ConnectResult as the callback; when a shared project fails to open, ConnectResult arms a timer
 * that calls ConnectAndOpen again. StopRetry drops that timer before each new attempt and on Stop.
 */
#include "manager/headless/HeadlessManager.h"

#include "common/StartupUtils.h"
#include "manager/model/ProjectPaths.h"

namespace talvo::headless {
namespace {

// Copies only what the core needs; the shard stays in m_options and filters the view in
// RebuildView.
ManagerCoreOptions CoreOptions(const HeadlessOptions& options) {
    ManagerCoreOptions core;
    core.dataFolder = options.dataFolder;
    core.exeName = options.exeName;
    core.machineKeyPath = options.machineKeyPath;
    core.logFolder = options.logFolder;
    core.pollInterval = options.pollInterval;
    core.inetTimeouts = options.inetTimeouts;
    return core;
}

} // namespace

// The initialisers follow the header's member order: m_options comes before m_retryInterval and
// m_core, which read it, and m_core comes before m_links, which takes its recorder and error
// watch.
CHeadlessManager::CHeadlessManager(IDispatcher& dispatcher, HeadlessOptions options, LineSink sink,
                                   const ILocalClock& clock)
    : m_options(std::move(options)), m_sink(std::move(sink)), m_retryInterval(m_options.pollInterval),
      m_core(dispatcher, CoreOptions(m_options), *this, clock),
      m_links(dispatcher, m_core.Recorder(), m_core.ErrorWatch()) {
    m_core.Alerts().SetFrontEnd(this);
    m_core.Recorder().SetEventCounter(this);
    m_core.SharedStore().SetReachListener(
        [this](bool reachable, const std::string& failure) { ReachChanged(reachable, failure); });
}

// Stop runs first, while the listeners still point here, so the retry timer and the core's exit
// see a whole object; the reach listener and alert front end are cleared after it.
CHeadlessManager::~CHeadlessManager() {
    Stop();
    m_core.SharedStore().SetReachListener(nullptr);
    m_core.Alerts().SetFrontEnd(nullptr);
}

bool CHeadlessManager::Start(const SettingsAdjustment& adjust) {
    // When the core fails to start, nothing is sealed.
    if (!m_core.Start(adjust)) return false;
    SealAccessCode();
    return true;
}

void CHeadlessManager::SealAccessCode() {
    const CData& data = m_core.Data();
    // An empty machine key path reads "(none)" in the messages below.
    const std::string key = data.MachineKeyPath().empty() ? "(none)" : data.MachineKeyPath();
    // Each sealing outcome gives at most one line; NothingToSeal prints nothing.
    switch (data.SealPlainCode()) {
    case CSettingsFile::CodeSealing::NothingToSeal:
        break;
    case CSettingsFile::CodeSealing::Sealed:
        m_sink("the shared server's access code in " + data.SettingsPath() + " is now sealed with the machine key " +
               key);
        break;
    case CSettingsFile::CodeSealing::NoKey:
        m_sink("warning: the shared server's access code stays in clear in " + data.SettingsPath() +
               ": no machine key can be made at " + key);
        break;
    case CSettingsFile::CodeSealing::NotWritten:
        m_sink("warning: the shared server's access code stays in clear: " + data.SettingsPath() +
               " cannot be written");
        break;
    }
}

int CHeadlessManager::OpenProject(const std::string& path) {
    return m_core.Project().OpenProject(path);
}

int CHeadlessManager::ConnectAndOpen(const std::string& path) {
    StopRetry();
    // The path is captured by value, so a retry repeats the same request, and an empty path again
    // means the last-opened project.
    return m_core.ConnectAndOpen(path, [this, path](bool connected) { ConnectResult(path, connected); });
}

void CHeadlessManager::ConnectResult(const std::string& path, bool connected) {
    // A success, or a core that is no longer started, ends the outage, so the next failure
    // announces its retries again.
    if (connected || !m_core.Started()) {
        m_retryTold = false;
        return;
    }
    const ManagerSettings& s = m_core.Data().settings;
    if (s.cloudHost.empty() || s.cloudCode.empty()) return;  // no shared server is set up
    // A failure although the server answered is logged as a refusal, and only once in this
    // object's life because m_refusalTold is never reset.
    if (ServerAnswers(m_core.SharedStore().LastExchange()) && !m_refusalTold) {
        m_refusalTold = true;
        RecordOrPrint("IDS_LOG_INETREFUSED", s.cloudHost);
    }
    // Only a shared project waits for the server; a local one is open already.
    if (!IsSharedProjectPath(path.empty() ? s.openFile : path)) return;
    // Announced once per outage; with pollInterval 60000 ms the line reads "trying again every 60
    // s".
    if (!m_retryTold) {
        m_retryTold = true;
        m_sink("shared server " + s.cloudHost + ": trying again every " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(m_retryInterval).count()) + " s");
    }
    // The callback clears m_retryTimer first so that StopRetry will not stop a timer that has
    // already fired. It skips the attempt when the server is already connected or a connect is
    // still running.
    m_retryTimer = m_core.Dispatcher().startTimer(m_retryInterval, false, [this, path] {
        m_retryTimer = 0;
        if (!m_core.IsSharedConnected() && !m_core.IsSharedRequestRunning(SharedRequest::Connect))
            ConnectAndOpen(path);
    });
}

void CHeadlessManager::StopRetry() {
    // A zero id means no timer is pending.
    if (m_retryTimer) m_core.Dispatcher().stopTimer(m_retryTimer);
    m_retryTimer = 0;
}

void CHeadlessManager::ReachChanged(bool reachable, const std::string& failure) {
    // Reach changes while the core is not started print nothing.
    if (!m_core.Started()) return;
    const std::string& host = m_core.Data().settings.cloudHost;
    if (reachable)
        RecordOrPrint("IDS_LOG_INETREACHED", host);
    else
        RecordOrPrint("IDS_LOG_INETFAILED", host + ": " + failure);
}

void CHeadlessManager::RecordOrPrint(const char* textKey, const std::string& argument) {
    // The event prints as it is recorded; with program events switched off it is printed alone.
    if (m_core.EventSettings().IsRecorded(keldra::EventCategory::App))
        m_core.Recorder().RecordProgramEvent(textKey, argument);
    else
        m_sink(FormatText(textKey, argument));
}

// The retry timer goes first so it cannot start a new connection during the core's exit; the links
// are cleared after the exit.
void CHeadlessManager::Stop() {
    StopRetry();
    m_core.Exit();
    m_links.Clear();
}

void CHeadlessManager::RebuildView() {
    const CSiteShard& shard = m_options.shard;
    // Only rows in tabs and groups the shard covers get links.
    m_links.Build(m_core.Data().model, [&](const std::string& tab, const std::string& group) {
        return shard.Covers(tab, group);
    });
    // A name containing '/' is reported as a group and any other name as a tab; for example
    // "North/Pumps" gives "the project has no group North/Pumps to watch".
    for (const std::string& name : shard.Unmatched(m_core.Data().model))
        m_sink("the project has no " + std::string(name.find('/') == std::string::npos ? "tab " : "group ") + name +
               " to watch");
}

void CHeadlessManager::ShowOpenPath(const std::string& path) {
    m_sink(path.empty() ? "project closed" : "project " + path);
}

int CHeadlessManager::ShutDownAll() {
    // Rooms in maintenance are left alone unless the operator ticked that they are switched off too.
    alerts::CAlertCenter& alerts = m_core.Alerts();
    // A row whose room ShutdownSkips returns true gets no command; the number actually sent feeds
    // the metrics counter and the log line.
    int sent = m_links.ShutDownAll([&alerts](const keldra::CommandRow& row) {
        return alerts.ShutdownSkips(alerts::RoomName{row.tab, row.group, row.name});
    });
    m_counts.autoShutdownWrites += static_cast<uint64_t>(sent);
    m_sink(FormatLogTime(m_core.Clock().Now()) + "  auto-shutdown: system power off to " + std::to_string(sent) +
           " sites");
    return sent;
}

void CHeadlessManager::ShowErrorBox(const std::string& textKey) {
    m_sink("error: " + TextBeforeLastBreak(textKey));
}

void CHeadlessManager::UnreadableProjectKept(const std::string& path, const std::string& keptPath) {
    m_sink("the project " + path + " could not be read; its content was kept as " + keptPath);
}

// Every recorded event counts as one workbook row; the tab / group / site part is added only when
// the event has a site or a tab.
void CHeadlessManager::OnEventRecorded(const RecordedEvent& e) {
    ++m_counts.workbookRows;
    std::string line = FormatLogTime(e.time) + "  ";
    if (!e.site.empty() || !e.tab.empty())
        line += e.tab + " / " + e.group + " / " + e.site + " (" + (e.address.empty() ? "no address" : e.address) + ")  ";
    m_sink(line + e.category + ": " + e.text + AlarmMark(e));
}

std::string CHeadlessManager::AlarmMark(const RecordedEvent& e) const {
    if (e.site.empty()) return std::string();
    const alerts::CAlertCenter& alerts = m_core.Alerts();
    const alerts::RoomName room{e.tab, e.group, e.site};
    // Maintenance is checked first, so a room that is both in maintenance and acknowledged shows
    // only the maintenance mark.
    if (alerts.MaintenanceOf(room)) return "  [" + LoadText("IDS_ALERT_MARK_MAINT") + "]";
    if (alerts.Mark(room) == alerts::RoomMark::Acknowledged) return "  [" + LoadText("IDS_ALERT_MARK_ACK") + "]";
    return std::string();
}

void CHeadlessManager::KnownAtOpen(const alerts::AlertChange& change) {
    const alerts::RoomScope& s = change.scope;
    // Empty parts are left out; a scope with tab "A", no group and site "S" prints as "A / S".
    std::string where = s.tab;
    if (!s.group.empty()) where += " / " + s.group;
    if (!s.site.empty()) where += " / " + s.site;
    m_sink("alerts: " + where + ": " + alerts::DescribeChange(change));
}

void CHeadlessManager::CompanionFailed(const std::string& why) {
    m_sink("alerts: the companion file cannot be used: " + why);
}

void CHeadlessManager::OnLogError(const std::string& message) {
    m_sink("event log: " + message);
}

void CHeadlessManager::OnSitesWithoutLink(const std::string& text) {
    m_sink("warning: " + text);
}

} // namespace talvo::headless
