#pragma once
// Fields of the WEBMAN block: reporting to a web-based monitoring server.
#include "utility/config/SettingsRecord.h"

namespace talvo {

struct WebmanSettings {
    bool reporting = false;
    uint16_t port = 80;      // stored as given: 0 stays 0
    std::string host;        // at most 59 bytes
    std::string pagePath;    // at most 63 bytes
    std::string uniqueIndex; // at most 63 bytes
    bool operator==(const WebmanSettings&) const = default;
};

class CWebmanFields {
public:
    static constexpr uint16_t kReporting = 0, kPort = 1, kHost = 3, kHostWidth = 60, kPath = 63, kPathWidth = 64,
                              kIndex = 127, kIndexWidth = 64;
    static constexpr uint16_t kDefaultPort = 80;

    explicit CWebmanFields(SettingsRecord& record) : m_record(record) {}

    WebmanSettings Get() const;
    // Stores all 191 bytes.
    RecordChange Apply(const WebmanSettings& settings);

private:
    SettingsRecord& m_record;
};

// The server as the operator types it: a host alone means port 80; otherwise the text after
// the last colon is the port, read like a C integer (no digits give 0, and so does a value
// that does not fit 16 bits), and the host is the text before that colon.
struct MonitoringServer {
    std::string host;
    uint16_t port = CWebmanFields::kDefaultPort;
};
MonitoringServer ParseMonitoringServer(const std::string& text);
// The text shown for a stored host and port: the host alone when the port is 0 or 80,
// otherwise "host:port".
std::string MonitoringServerText(const std::string& host, uint16_t port);

} // namespace talvo
