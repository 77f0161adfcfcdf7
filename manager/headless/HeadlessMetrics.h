#pragma once
// The headless monitor as a Prometheus target: serves the monitor's figures on an HTTP port.
// A scrape asks the monitor's thread for a sample of every site and counter (a short, bounded
// stop of that thread), and writes the text on the serving thread. The links are never asked
// for anything extra: their health comes from the traffic they have anyway.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/Dispatcher.h"
#include "manager/headless/HeadlessManager.h"
#include "manager/link/LinkEngine.h"
#include "manager/metrics/MetricsServer.h"
#include "manager/metrics/MonitorMetrics.h"

namespace talvo::headless {

class CHeadlessMetrics {
public:
    // How long a scrape waits for the monitor's thread before it answers 503.
    static constexpr std::chrono::milliseconds kSampleTimeout{5000};

    // Dispatcher's thread; the manager outlives this object.
    CHeadlessMetrics(IDispatcher& dispatcher, CHeadlessManager& manager);
    // Stop() if still running.
    ~CHeadlessMetrics();
    CHeadlessMetrics(const CHeadlessMetrics&) = delete;
    CHeadlessMetrics& operator=(const CHeadlessMetrics&) = delete;

    // Starts serving; false with the reason when the port cannot be had.
    bool Start(const metrics::MetricsAddress& address, metrics::BasicCredentials credentials, std::string* error);
    // Scrapes under way are answered 503 at once; then the port closes. Call it before the
    // dispatcher's loop stops answering, or scrapes wait out their time-out.
    void Stop();
    int Port() const { return m_server.Port(); }
    unsigned long Scrapes() const { return m_server.Scrapes(); }

    // Everything as it is now; the dispatcher's thread only.
    metrics::MonitorSample Sample();

private:
    int Render(std::string& body);
    void UpdateLabels();

    IDispatcher& m_dispatcher;
    CHeadlessManager& m_manager;
    std::shared_ptr<keldra::CLinkEngine> m_engine;
    metrics::CMetricsServer m_server;
    std::atomic<bool> m_closing{false};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The label sets of the rows, made again when the rows change (dispatcher's thread).
    uint64_t m_labelsGeneration = ~uint64_t{0};
    std::vector<std::shared_ptr<const std::string>> m_labels;
};

} // namespace talvo::headless
