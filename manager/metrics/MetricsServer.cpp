/*
 * Runs a small civetweb HTTP server that serves metrics at /metrics and a short text at /. Start
 * stores the credentials and render callback, starts the server with this object as callback data,
 * and registers both handlers. Answer checks the method and Authorization header, has the render
 * callback fill the body, and sends it gzip-compressed when the client accepts that. Stop, also
 * run by Start and the destructor, ends the server and clears the port.
 */
#include "manager/metrics/MetricsServer.h"

#include <civetweb.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "manager/metrics/Exposition.h"
#include "manager/metrics/Gzip.h"

namespace talvo::metrics {

namespace {

// Nothing on standard error: a failure to start comes back through mg_start2's error text, and
// a connection that breaks off is the scraper's business.
int LogMessage(const mg_connection*, const char*) {
    return 1;
}

void Reply(mg_connection* connection, int status, const char* reason, const char* extraHeaders,
           const std::string& body, const char* contentType, bool withBody) {
    // extraHeaders is pasted in before the Connection line, so it must be empty or end with \r\n.
    // Content-Length is the full body size even when withBody is false, which a HEAD reply needs.
    mg_printf(connection,
              "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\nCache-Control: no-store\r\n%s"
              "Connection: close\r\n\r\n",
              status, reason, contentType, body.size(), extraHeaders);
    if (withBody && !body.empty()) mg_write(connection, body.data(), body.size());
}

} // namespace

CMetricsServer::~CMetricsServer() {
    Stop();
}

bool CMetricsServer::Start(const MetricsAddress& address, BasicCredentials credentials, Render render,
                           std::string* error) {
    // Stopping first lets Start be called again: the previous server is ended before its
    // credentials and render callback are replaced.
    Stop();
    static std::once_flag initialised;
    // The library is initialised once per process, however many servers start.
    std::call_once(initialised, [] { mg_init_library(0); });
    m_credentials = std::move(credentials);
    m_render = std::move(render);
    const std::string ports = address.host + ":" + std::to_string(address.port);
    const char* options[] = {"listening_ports", ports.c_str(), "num_threads", "4", "request_timeout_ms", "10000",
                             "enable_keep_alive", "no", nullptr};
    mg_callbacks callbacks{};
    callbacks.log_message = LogMessage;
    mg_init_data init{};
    init.callbacks = &callbacks;
    init.user_data = this;
    init.configuration_options = options;
    char errorText[256] = "";
    mg_error_data errorData{};
    errorData.text = errorText;
    errorData.text_buffer_size = sizeof(errorText);
    m_context = mg_start2(&init, &errorData);
    if (!m_context) {
        if (error) *error = "cannot serve metrics on " + ports + (errorText[0] ? std::string(": ") + errorText : "");
        return false;
    }
    mg_server_port server[4] = {};
    const int count = mg_get_server_ports(m_context, 4, server);
    // With port 0 the system picks one, so the bound port is read back from the server. Only when
    // none is reported does the requested port stand.
    m_port = count > 0 ? server[0].port : address.port;
    mg_set_request_handler(m_context, "/metrics$", &CMetricsServer::HandleMetrics, this);
    // "/metrics$" is a pattern anchored at the end. Every other URI reaches the "/" handler, which
    // answers 404 for anything but the root.
    mg_set_request_handler(m_context, "/", &CMetricsServer::HandleOther, this);
    return true;
}

void CMetricsServer::Stop() {
    if (!m_context) return;
    mg_stop(m_context);
    m_context = nullptr;
    m_port = 0;
}

int CMetricsServer::HandleMetrics(mg_connection* connection, void* self) {
    return static_cast<CMetricsServer*>(self)->Answer(connection);
}

int CMetricsServer::HandleOther(mg_connection* connection, void*) {
    const mg_request_info* request = mg_get_request_info(connection);
    const bool root = request && request->local_uri && std::strcmp(request->local_uri, "/") == 0;
    if (root) {
        Reply(connection, 200, "OK", "", "talvomon-headless: metrics at /metrics\n", "text/plain; charset=utf-8", true);
        return 200;
    }
    Reply(connection, 404, "Not Found", "", "not found\n", "text/plain; charset=utf-8", true);
    return 404;
}

int CMetricsServer::Answer(mg_connection* connection) {
    const mg_request_info* request = mg_get_request_info(connection);
    const std::string method = request && request->request_method ? request->request_method : "";
    const bool head = method == "HEAD";
    if (method != "GET" && !head) {
        Reply(connection, 405, "Method Not Allowed", "Allow: GET, HEAD\r\n", "only GET\n", "text/plain; charset=utf-8",
              true);
        return 405;
    }
    // The credentials are checked before anything is collected: a wrong password costs the
    // monitor nothing.
    if (!IsAuthorized(mg_get_header(connection, "Authorization"), m_credentials)) {
        Reply(connection, 401, "Unauthorized", "WWW-Authenticate: Basic realm=\"talvomon-headless\", charset=\"UTF-8\"\r\n",
              "unauthorized\n", "text/plain; charset=utf-8", true);
        return 401;
    }
    std::string body;
    // The render callback fills the body and returns an HTTP status; without a callback the status
    // is 503. Any status other than 200 sends the body as plain text with a retry hint.
    const int status = m_render ? m_render(body) : 503;
    if (status != 200) {
        Reply(connection, status, "Service Unavailable", "Retry-After: 5\r\n", body, "text/plain; charset=utf-8", true);
        return status;
    }
    // Only successful renders are counted, HEAD requests included.
    m_scrapes.fetch_add(1);
    if (AcceptsGzip(mg_get_header(connection, "Accept-Encoding"))) {
        std::string packed = GzipCompress(body);
        // An empty result means zlib failed, and the reply falls back to the uncompressed body.
        if (!packed.empty()) {
            Reply(connection, 200, "OK", "Content-Encoding: gzip\r\nVary: Accept-Encoding\r\n", packed,
                  kExpositionContentType, !head);
            return 200;
        }
    }
    Reply(connection, 200, "OK", "Vary: Accept-Encoding\r\n", body, kExpositionContentType, !head);
    return 200;
}

} // namespace talvo::metrics
