#pragma once
// Fields of the WEBMAN block: reporting to a web-based monitoring server.
#include "utility/config/SettingsRecord.h"

namespace talvo {

struct WebmanSettings {
    bool reporting = false;
    uint16_t port = 80;
    std::string host;        // at most 59 bytes
    std::string pagePath;    // at most 63 bytes
    std::string uniqueIndex; // at most 63 bytes
};

class CWebmanFields {
public:
    static constexpr uint16_t kReporting = 0, kPort = 1, kHost = 3, kHostWidth = 60, kPath = 63, kPathWidth = 64,
                              kIndex = 127, kIndexWidth = 64;
    static constexpr uint16_t kDefaultPort = 80;

    explicit CWebmanFields(SettingsRecord& record) : m_record(record) {}

    WebmanSettings Get() const;
    // Stores all 191 bytes; a port of 0 (none given) becomes 80.
    RecordChange Apply(const WebmanSettings& settings);

private:
    SettingsRecord& m_record;
};

} // namespace talvo
