#include "manager/app/ManagerCore.h"

#include <algorithm>

#include "common/StartupUtils.h"
#include "manager/alerts/CompanionFile.h"
#include "manager/app/SharedCompanion.h"
#include "manager/link/DescriptorRoom.h"
#include "manager/model/ModelRecords.h"
#include "manager/model/ProjectPaths.h"

namespace talvo {

CManagerCore::CManagerCore(IDispatcher& dispatcher, ManagerCoreOptions options, IManagerFrontEnd& frontEnd,
                           const ILocalClock& clock)
    : m_dispatcher(dispatcher), m_options(std::move(options)), m_frontEnd(frontEnd), m_clock(clock),
      m_data(m_options.dataFolder, m_options.exeName,
             m_options.machineKeyPath.empty() ? DefaultMachineKeyPath() : m_options.machineKeyPath),
      m_eventSettings(m_data.settings), m_log(clock, this), m_recorder(m_eventSettings, m_errorWatch, clock),
      m_shutdown(
          dispatcher, m_data.settings, [this] { m_frontEnd.ShutDownAll(); }, clock),
      m_alerts(dispatcher, m_data.settings, clock), m_serv(m_options.inetTimeouts),
      m_store(dispatcher, m_serv, m_options.sharedRequestsOnWorker),
      m_project(m_data, ProjectServices{this, this, &m_recorder, &m_frontEnd, &m_store}) {
    m_recorder.SetEventLog(this);
    m_recorder.SetSiteAlarms(this);
    m_alerts.SetChangeLog([this](const alerts::RoomScope& scope, const std::string& text) { LogAlertChange(scope, text); });
    m_store.SetProject(&m_project);
    m_store.SetStateListener([this] { m_frontEnd.OnSharedStateChanged(); });
}

void CManagerCore::RebuildView() {
    std::size_t sites = 0;
    for (int m = 0; m < m_data.model.GetModelCount(); ++m)
        for (int g = 0; g < m_data.model.GetGroupCount(m); ++g)
            sites += static_cast<std::size_t>(std::max(0, m_data.model.GetSiteCount(m, g)));
    // Measured before the rows open their links, which take the room being measured.
    const keldra::DescriptorRoom room = keldra::CurrentDescriptorRoom();
    const std::size_t missing = keldra::SitesBeyondRoom(sites, room);
    m_alerts.ForgetRooms();
    m_frontEnd.RebuildView();
    if (missing == m_sitesWithoutLinkTold) return;
    m_sitesWithoutLinkTold = missing;
    if (missing == 0) return;
    Trace("%zu of %zu sites get no link: at most %zu descriptors, %zu open\n", missing, sites, room.limit, room.open);
    const auto count = [](std::size_t n) { return static_cast<long long>(std::min<std::size_t>(n, INT64_MAX)); };
    m_frontEnd.OnSitesWithoutLink(
        TextBeforeLastBreakOf(FormatText("IDS_MSG_SITES_NOT_MONITORED", count(missing), count(sites), count(room.limit))));
}

CManagerCore::~CManagerCore() {
    Exit();
    m_recorder.SetSiteAlarms(nullptr);
    *m_alive = false;
    // No request result may reach the project or the front end from here on.
    m_store.SetStateListener(nullptr);
}

bool CManagerCore::Start(const SettingsAdjustment& adjust) {
    if (m_started) return true;
    // The data folder with the temporary folder of shared projects in it.
    if (m_options.dataFolder.empty() || !CreateDirectoryPath(TempFolderOf(m_data.DataFolder()))) return false;

    m_data.LoadSettings();
    ManagerSettings& s = m_data.settings;
    m_fileLogPath = s.logPath;
    if (!m_options.logFolder.empty()) s.logPath = m_options.logFolder;
    if (adjust) adjust(s);
    // Before any request: they run on the request thread from now on.
    m_serv.SetCaFile(s.cloudCaFile);
    m_errorWatch.Set(s.errorPad, s.errorProj, s.errorAmp, s.errorMem);

    LanguageSource source;
    source.store = this;
    // A key missing from a language file shows English (the one language every file's
    // author reads), never a key; Korean only for keys no English text has.
    source.preferredFallbackName = "English";
    source.builtInTextsId = kBuiltInEnglishTextsId;
    SetLanguageSource(source);
    SetLanguage();

    // The default log folder of a new installation is made here, as an installer would have
    // made it; a folder the operator chose is used only when it exists.
    if (s.logPath == m_data.DataFolder() + "LOG") CreateDirectoryPath(s.logPath);
    m_log.Start(s.logPath);
    m_started = true;
    m_recorder.RecordProgramEvent("IDS_LOG_APPSTART");
    return true;
}

int CManagerCore::ConnectAndOpen(const std::string& path, std::function<void(bool connected)> connected) {
    return m_store.ConnectAndOpen(path, std::move(connected));
}

void CManagerCore::Exit() {
    if (!m_started) return;
    m_started = false;
    StopPollTimer();
    m_shutdown.Stop();
    if (m_alertsTimer) m_dispatcher.stopTimer(m_alertsTimer);
    m_alertsTimer = 0;
    // The site rows and their links go first, so no site event follows the exit event.
    m_frontEnd.ClearView();
    m_recorder.RecordProgramEvent("IDS_LOG_APPEXIT");
    m_log.Stop();
}

void CManagerCore::ApplySettings() {
    const ManagerSettings& s = m_data.settings;
    m_errorWatch.Set(s.errorPad, s.errorProj, s.errorAmp, s.errorMem);
}

void CManagerCore::RestartEventLog(const std::string& folder) {
    if (m_started) m_log.Start(folder);
}

bool CManagerCore::SaveSettings() {
    std::string& path = m_data.settings.logPath;
    const bool keepFilePath = !m_options.logFolder.empty() && path == m_options.logFolder;
    if (!keepFilePath) return m_data.SaveSettings();
    const std::string shown = path;
    path = m_fileLogPath;
    const bool saved = m_data.SaveSettings();
    path = shown;
    return saved;
}

bool CManagerCore::ConnectShared(const std::string& host, const std::string& code,
                                 std::function<void(bool connected)> done) {
    return m_store.Connect(host, code, std::move(done));
}

bool CManagerCore::ListSharedFiles(std::function<void(int status, std::vector<std::string> names)> done) {
    return m_store.ListFiles(std::move(done));
}

bool CManagerCore::DeleteSharedProject(const std::string& slashName, std::function<void(bool deleted)> done) {
    if (m_store.IsRunning(SharedRequest::Delete)) return false;
    m_store.DeleteSharedProject(slashName, std::move(done));
    return true;
}

void CManagerCore::PollSharedProject() {
    m_store.PollSharedProject();
}

void CManagerCore::RestartPollTimer() {
    StopPollTimer();
    m_pollTimer = m_dispatcher.startTimer(m_options.pollInterval, true, [this] { m_store.PollSharedProject(); });
}

void CManagerCore::StopPollTimer() {
    if (m_pollTimer) m_dispatcher.stopTimer(m_pollTimer);
    m_pollTimer = 0;
}

void CManagerCore::Write(const LocalTime& at, const std::string& tab, const std::string& group,
                         const std::string& site, const std::string& address, const std::string& category,
                         const std::string& text) {
    RecordedEvent event{at, tab, group, site, address, category, text};
    m_log.Write(at, tab, group, site, address, category, text);
    m_frontEnd.OnEventRecorded(event);
}

void CManagerCore::ClearView() {
    m_frontEnd.ClearView();
    m_alerts.ForgetRooms();
}

void CManagerCore::ShowOpenPath(const std::string& path) {
    m_frontEnd.ShowOpenPath(path);
    if (path == m_alertsPath) return;
    m_alertsPath = path;
    if (m_alertsTimer) m_dispatcher.stopTimer(m_alertsTimer);
    m_alertsTimer = 0;
    if (path.empty()) {
        m_alerts.SetCompanion(nullptr);
        return;
    }
    const std::string name = alerts::CompanionNameOf(path);
    if (IsSharedProjectPath(path))
        m_alerts.SetCompanion(std::make_unique<CSharedCompanion>(m_store, name));
    else
        m_alerts.SetCompanion(std::make_unique<alerts::CLocalCompanion>(name));
    // A colleague's change shows within one poll period.
    m_alertsTimer = m_dispatcher.startTimer(m_options.pollInterval, true, [this] { m_alerts.Sync(); });
}

bool CManagerCore::SiteFault(const keldra::SiteRow& row, int state, uint8_t errorBits) {
    const uint32_t fault = state == 0 ? alerts::kFaultUnreachable : state == 1 ? errorBits : 0;
    return m_alerts.SiteFault(alerts::RoomName{row.tab, row.group, row.site}, fault);
}

void CManagerCore::SiteEvent(const keldra::SiteRow& row, const keldra::SiteEvent&, const std::string& text) {
    m_alerts.SiteEvent(alerts::RoomName{row.tab, row.group, row.site}, text);
}

void CManagerCore::LogAlertChange(const alerts::RoomScope& scope, const std::string& text) {
    std::string address;
    if (!scope.site.empty()) {
        // The room's address as its row shows it, when the room is in the open project.
        for (const MODELINFO& tab : m_data.model.Models())
            for (const GROUPINFO& group : tab.groups)
                for (const SITEINFO& site : group.sites)
                    if (tab.name == scope.tab && group.name == scope.group && site.name == scope.site)
                        address = site.addr;
    }
    m_recorder.RecordAlertEvent(scope.tab, scope.group, scope.site, address, text);
}

void CManagerCore::OnLogError(const std::string& message) {
    // The message waits on the dispatcher's queue; it is dropped if this object is gone by then.
    m_dispatcher.post([this, alive = m_alive, message] {
        if (*alive) m_frontEnd.OnLogError(message);
    });
}

bool CManagerCore::StoreLanguageName(const std::string& name) {
    m_data.settings.language = name;
    return m_data.SaveLanguageSetting();
}

} // namespace talvo
