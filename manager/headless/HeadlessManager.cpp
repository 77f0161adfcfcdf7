#include "manager/headless/HeadlessManager.h"

#include "common/StartupUtils.h"
#include "manager/link/SiteCommands.h"
#include "manager/model/SiteKey.h"

namespace talvo::headless {

CHeadlessManager::CHeadlessManager(IDispatcher& dispatcher, HeadlessOptions options, LineSink sink,
                                   const ILocalClock& clock)
    : m_dispatcher(dispatcher), m_options(std::move(options)), m_sink(std::move(sink)), m_clock(clock),
      m_data(m_options.dataFolder, m_options.exeName,
             m_options.machineKeyPath.empty() ? DefaultMachineKeyPath() : m_options.machineKeyPath),
      m_eventSettings(m_data.settings), m_log(clock, this), m_recorder(m_eventSettings, m_errorWatch, clock),
      m_shutdown(
          dispatcher, m_data.settings, [this] { ShutDownAll(); }, clock),
      m_project(m_data, ProjectServices{this, this, &m_recorder, this, nullptr}) {
    m_recorder.SetEventLog(this);
}

CHeadlessManager::~CHeadlessManager() {
    Stop();
    *m_alive = false;
}

void CHeadlessManager::Start(const SettingsAdjustment& adjust) {
    m_data.LoadSettings();
    ManagerSettings& s = m_data.settings;
    if (!m_options.logFolder.empty()) {
        s.logUsed = true;
        s.logPath = m_options.logFolder;
    }
    if (adjust) adjust(s);
    m_errorWatch.Set(s.errorPad, s.errorProj, s.errorAmp, s.errorMem);

    LanguageSource source;
    source.store = this;
    SetLanguageSource(source);
    SetLanguage();

    m_log.Start(s.logPath, s.logUsed);
    m_started = true;
    m_recorder.RecordProgramEvent("IDS_LOG_APPSTART");
}

int CHeadlessManager::OpenProject(const std::string& path) {
    return m_project.OpenProject(path);
}

void CHeadlessManager::Stop() {
    if (!m_started) return;
    m_started = false;
    if (!m_data.openFile.openPath.empty()) m_project.CloseProject();
    ClearView();
    m_recorder.RecordProgramEvent("IDS_LOG_APPEXIT");
    m_shutdown.Stop();
    m_log.Stop();
}

void CHeadlessManager::ClearView() {
    m_rows.clear();
}

void CHeadlessManager::RebuildView() {
    ClearView();
    for (const MODELINFO& m : m_data.model.Models()) {
        for (const GROUPINFO& g : m.groups) {
            for (const SITEINFO& s : g.sites) {
                Row row;
                row.info.tab = m.name;
                row.info.group = g.name;
                row.info.site = s.name;
                row.info.address = s.addr;
                row.info.tabIndex = m.id;
                row.info.groupIndex = g.id;
                row.info.siteIndex = s.id;
                row.key = MakeSiteKey(m.id, g.id, s.id, m.type);
                row.link = std::make_unique<CKELDRA>(m_dispatcher, *this, static_cast<int>(m_rows.size()), s.addr,
                                                     m_errorWatch);
                m_rows.push_back(std::move(row));
                m_rows.back().link->Create();
                m_rows.back().link->Connect();
            }
        }
    }
}

void CHeadlessManager::ShowOpenPath(const std::string& path) {
    m_sink(path.empty() ? "project closed" : "project " + path);
}

void CHeadlessManager::RefreshRow(CKELDRA& site) {
    if (site.GetRow() < 0 || static_cast<std::size_t>(site.GetRow()) >= m_rows.size() || !site.GetLink()) return;
    m_recorder.Refresh(*site.GetLink(), m_rows[site.GetRow()].info);
}

int CHeadlessManager::ShutDownAll() {
    std::vector<keldra::CommandRow> rows;
    for (const Row& row : m_rows)
        rows.push_back({row.key, false, row.link ? row.link->GetLink() : nullptr});
    int sent = keldra::ShutDownAll(rows);
    m_sink(FormatLogTime(m_clock.Now()) + "  auto-shutdown: system power off to " + std::to_string(sent) + " sites");
    return sent;
}

void CHeadlessManager::ShowErrorBox(const std::string& textKey) {
    m_sink("error: " + TextBeforeLastBreak(textKey));
}

void CHeadlessManager::UnreadableProjectKept(const std::string& path, const std::string& keptPath) {
    m_sink("the project " + path + " could not be read; its content was kept as " + keptPath);
}

void CHeadlessManager::Write(const std::string& tab, const std::string& group, const std::string& site,
                             const std::string& address, const std::string& category, const std::string& text) {
    std::string line = FormatLogTime(m_clock.Now()) + "  ";
    if (!site.empty() || !tab.empty())
        line += tab + " / " + group + " / " + site + " (" + (address.empty() ? "no address" : address) + ")  ";
    m_sink(line + category + ": " + text);
    m_log.Write(tab, group, site, address, category, text);
}

void CHeadlessManager::OnLogError(const std::string& message) {
    // The message waits on the dispatcher's queue; it is dropped if this object is gone by then.
    m_dispatcher.post([this, alive = m_alive, message] {
        if (*alive) m_sink("event log: " + message);
    });
}

bool CHeadlessManager::StoreLanguageName(const std::string& name) {
    m_data.settings.language = name;
    return m_data.SaveLanguageSetting();
}

} // namespace talvo::headless
