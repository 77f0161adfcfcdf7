#pragma once
// The HTTP endpoint a Prometheus server scrapes: GET /metrics answers the exposition text,
// after basic authentication when credentials are set. Served by civetweb on its own few
// threads; the text comes from a callback that runs on the serving thread.
#include <atomic>
#include <functional>
#include <string>

#include "manager/metrics/MetricsAccess.h"

struct mg_context;
struct mg_connection;

namespace talvo::metrics {

class CMetricsServer {
public:
    // Fills body with the exposition and returns 200, or another status (503 when the
    // figures could not be had in time) with a short reason in body.
    using Render = std::function<int(std::string& body)>;

    CMetricsServer() = default;
    ~CMetricsServer();
    CMetricsServer(const CMetricsServer&) = delete;
    CMetricsServer& operator=(const CMetricsServer&) = delete;

    // Listens on the address. False with a reason (for example the port is taken).
    bool Start(const MetricsAddress& address, BasicCredentials credentials, Render render, std::string* error);
    // Waits for requests being answered, then closes the port.
    void Stop();
    bool IsRunning() const { return m_context != nullptr; }
    // The port listened on (the one the system picked for port 0).
    int Port() const { return m_port; }
    // Requests answered with the metrics, for tests and benchmarks.
    unsigned long Scrapes() const { return m_scrapes.load(); }

private:
    static int HandleMetrics(mg_connection* connection, void* self);
    static int HandleOther(mg_connection* connection, void* self);
    int Answer(mg_connection* connection);

    mg_context* m_context = nullptr;
    int m_port = 0;
    BasicCredentials m_credentials;
    Render m_render;
    std::atomic<unsigned long> m_scrapes{0};
};

} // namespace talvo::metrics
