#pragma once
// Helpers for the metrics tests: Prometheus's own checker and a bare HTTP client on loopback.
#include <optional>
#include <string>

namespace metricstest {

struct CheckResult {
    bool ran = false;  // false: promtool is not installed
    int status = 0;    // promtool's exit status
    std::string output;
};

// Runs `promtool check metrics` on the text.
CheckResult PromtoolCheckMetrics(const std::string& text);

struct HttpReply {
    int status = 0; // 0: no answer
    std::string headers;
    std::string body;
};

// One request to 127.0.0.1:port over a fresh connection; authorization is sent as given, and
// extraHeaders (whole "Name: value\r\n" lines) after it.
HttpReply HttpRequest(int port, const std::string& method, const std::string& path,
                      const std::string& authorization = "", const std::string& extraHeaders = "");
// The data unpacked by gzip(1), an implementation other than the endpoint's; nullopt when it
// refuses the data.
std::optional<std::string> GunzipWithTool(const std::string& data);
// A loopback TCP port that was free a moment ago, for a server the test starts.
int FreeTcpPort();
// "Basic " and base64 of user:password.
std::string BasicAuthorization(const std::string& user, const std::string& password);

} // namespace metricstest
