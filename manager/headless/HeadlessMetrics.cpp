/*
 * Serves metrics scrapes by taking a sample on the dispatcher's thread and writing the text on the
 * serving thread. Render posts a task that runs Sample and hands the result back through a shared
 * PendingSample, then waits up to kSampleTimeout in 50 ms steps. Stop sets m_closing, which ends
 * those waits early and stops new posts; the weak pointer to m_alive lets a task still in the
 * queue see that this object is gone. Sample reuses the row labels until the link table's
 * generation changes.
 */
#include "manager/headless/HeadlessMetrics.h"

#include <condition_variable>
#include <mutex>

#include "common/StartupUtils.h"
#include "manager/link/AutoShutdown.h"
#include "manager/link/SockKELDRA.h"

namespace talvo::headless {
namespace {

// One scrape's sample, handed from the monitor's thread to the serving thread.
struct PendingSample {
    std::mutex lock;
    std::condition_variable ready;
    // Set under the lock together with the sample; the waiter tests this flag rather than trusting
    // a wake-up, since wait_for also returns on time-out or spuriously.
    bool done = false;
    metrics::MonitorSample sample;
};

} // namespace

CHeadlessMetrics::CHeadlessMetrics(IDispatcher& dispatcher, CHeadlessManager& manager)
    : m_dispatcher(dispatcher), m_manager(manager), m_engine(keldra::CLinkEngine::Shared()) {}

CHeadlessMetrics::~CHeadlessMetrics() {
    Stop();
}

bool CHeadlessMetrics::Start(const metrics::MetricsAddress& address, metrics::BasicCredentials credentials,
                             std::string* error) {
    // Cleared so that a restart after Stop accepts scrapes again.
    m_closing = false;
    return m_server.Start(address, std::move(credentials), [this](std::string& body) { return Render(body); }, error);
}

void CHeadlessMetrics::Stop() {
    m_closing = true;
    m_server.Stop();
}

void CHeadlessMetrics::UpdateLabels() {
    const CSiteLinkTable& links = m_manager.Links();
    // Labels are rebuilt only when the table's generation differs from the one they were built
    // for.
    if (links.Generation() == m_labelsGeneration) return;
    m_labels.clear();
    links.ForEachRow([&](const keldra::SiteRow& row, const CSockKELDRA*) {
        m_labels.push_back(metrics::SiteLabels(row.tab, row.group, row.site, row.address));
    });
    m_labelsGeneration = links.Generation();
}

metrics::MonitorSample CHeadlessMetrics::Sample() {
    UpdateLabels();
    metrics::MonitorSample s;
    const int today = keldra::LocalDayToday();
    s.sites.reserve(m_labels.size());
    size_t index = 0;
    // Relies on ForEachRow visiting the rows in the same order as in UpdateLabels, so index pairs
    // each row with its label; a row without a link keeps the sample's default values.
    m_manager.Links().ForEachRow([&](const keldra::SiteRow&, const CSockKELDRA* link) {
        metrics::SiteSample site;
        site.labels = m_labels[index++];
        if (link) {
            const keldra::StatusRecord current = link->GetCurrentRecord();
            site.up = link->IsConnected();
            // hasRecord is true only when the record's first byte is the start mark.
            site.hasRecord = current[0] == keldra::kStartMark;
            site.power = current[keldra::kOffPwr];
            site.motors = current[keldra::kOffMs];
            site.errors = current[keldra::kOffErr];
            site.health = link->GetHealth(today);
        }
        s.sites.push_back(std::move(site));
    });
    const HeadlessCounts& counts = m_manager.Counts();
    // Every known site event gets a value, 0 when it was never counted.
    for (const keldra::SiteEvent& event : keldra::AllSiteEvents()) {
        auto counted = counts.eventsByKey.find(event.textKey);
        s.events.push_back({event, counted == counts.eventsByKey.end() ? 0 : counted->second});
    }
    s.watchedErrors = m_manager.Core().ErrorWatch().WatchedErrorBits();
    s.engineRounds = m_engine->GetRounds();
    s.workbookRows = counts.workbookRows;
    s.autoShutdownWrites = counts.autoShutdownWrites;
    s.autoShutdownWindowPassed =
        keldra::ShutdownWindowPassed(m_manager.Core().Clock().Now(), m_manager.Data().settings);
    s.version = GetVersionText();
    return s;
}

int CHeadlessMetrics::Render(std::string& body) {
    // Shared so that a posted task can still write into it after Render has given up and returned.
    auto pending = std::make_shared<PendingSample>();
    std::weak_ptr<bool> alive = m_alive;
    // Nothing is posted while closing; when nothing was posted the wait loop is skipped and the
    // answer is 503.
    const bool posted = !m_closing && m_dispatcher.post([this, alive, pending] {
        if (alive.expired()) return; // the metrics went while this waited in the queue
        metrics::MonitorSample sample = Sample();
        std::lock_guard<std::mutex> guard(pending->lock);
        pending->sample = std::move(sample);
        pending->done = true;
        pending->ready.notify_all();
    });
    std::unique_lock<std::mutex> guard(pending->lock);
    // Waits in short steps so that Stop never waits for a scrape's whole time-out.
    const auto deadline = std::chrono::steady_clock::now() + kSampleTimeout;
    while (posted && !pending->done && !m_closing && std::chrono::steady_clock::now() < deadline)
        pending->ready.wait_for(guard, std::chrono::milliseconds(50));
    if (!pending->done) {
        // With kSampleTimeout at 5000 ms the message says "within 5 s".
        body = m_closing ? "the monitor is stopping\n"
                         : "the monitor did not answer within " + std::to_string(kSampleTimeout.count() / 1000) +
                               " s\n";
        return 503;
    }
    const metrics::MonitorSample sample = std::move(pending->sample);
    // The formatting below runs without the lock.
    guard.unlock();
    // A rough size estimate: 1600 bytes per site plus 4096 bytes for the rest.
    body.reserve(sample.sites.size() * 1600 + 4096);
    metrics::WriteMonitorMetrics(sample, body);
    return 200;
}

} // namespace talvo::headless
