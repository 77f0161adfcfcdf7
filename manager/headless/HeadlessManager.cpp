#include "manager/headless/HeadlessManager.h"

#include "common/StartupUtils.h"
#include "manager/model/ProjectPaths.h"

namespace talvo::headless {
namespace {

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

CHeadlessManager::CHeadlessManager(IDispatcher& dispatcher, HeadlessOptions options, LineSink sink,
                                   const ILocalClock& clock)
    : m_options(std::move(options)), m_sink(std::move(sink)), m_core(dispatcher, CoreOptions(m_options), *this, clock),
      m_links(dispatcher, m_core.Recorder(), m_core.ErrorWatch()) {
    m_core.Recorder().SetEventCounter(this);
}

CHeadlessManager::~CHeadlessManager() {
    Stop();
}

bool CHeadlessManager::Start(const SettingsAdjustment& adjust) {
    return m_core.Start(adjust);
}

int CHeadlessManager::OpenProject(const std::string& path) {
    return m_core.Project().OpenProject(path);
}

int CHeadlessManager::ConnectAndOpen(const std::string& path) {
    return m_core.ConnectAndOpen(path);
}

void CHeadlessManager::Stop() {
    m_core.Exit();
    m_links.Clear();
}

void CHeadlessManager::RebuildView() {
    const CSiteShard& shard = m_options.shard;
    m_links.Build(m_core.Data().model, [&](const std::string& tab, const std::string& group) {
        return shard.Covers(tab, group);
    });
    for (const std::string& name : shard.Unmatched(m_core.Data().model))
        m_sink("the project has no " + std::string(name.find('/') == std::string::npos ? "tab " : "group ") + name +
               " to watch");
}

void CHeadlessManager::ShowOpenPath(const std::string& path) {
    m_sink(path.empty() ? "project closed" : "project " + path);
}

int CHeadlessManager::ShutDownAll() {
    int sent = m_links.ShutDownAll();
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

void CHeadlessManager::OnEventRecorded(const RecordedEvent& e) {
    ++m_counts.workbookRows;
    std::string line = FormatLogTime(e.time) + "  ";
    if (!e.site.empty() || !e.tab.empty())
        line += e.tab + " / " + e.group + " / " + e.site + " (" + (e.address.empty() ? "no address" : e.address) + ")  ";
    m_sink(line + e.category + ": " + e.text);
}

void CHeadlessManager::OnLogError(const std::string& message) {
    m_sink("event log: " + message);
}

} // namespace talvo::headless
