/*
 * Converts the WEBMAN block to and from WebmanSettings, and turns the operator's host-and-port
 * text into a host and port and back.
 */
#include "utility/config/WebmanFields.h"

#include "common/HostPort.h"

namespace talvo {

WebmanSettings CWebmanFields::Get() const {
    WebmanSettings s;
    // Only a stored 1 reads as on; any other value, 2 included, reads as off.
    s.reporting = m_record.Byte(RecordBlock::WEBMAN, kReporting) == 1;
    s.port = m_record.Word(RecordBlock::WEBMAN, kPort);
    s.host = m_record.Text(RecordBlock::WEBMAN, kHost, kHostWidth);
    s.pagePath = m_record.Text(RecordBlock::WEBMAN, kPath, kPathWidth);
    s.uniqueIndex = m_record.Text(RecordBlock::WEBMAN, kIndex, kIndexWidth);
    return s;
}

RecordChange CWebmanFields::Apply(const WebmanSettings& s) {
    std::vector<uint8_t> bytes;
    bytes.push_back(s.reporting ? 1 : 0);
    SettingsRecord::PutWord(bytes, s.port);
    // Fields follow in block order: 1 flag byte, 2 port bytes, then 60 + 64 + 64 text bytes. This
    // matches the distances in the header and fills all 191 bytes.
    for (auto [text, width] :
         {std::pair{&s.host, kHostWidth}, {&s.pagePath, kPathWidth}, {&s.uniqueIndex, kIndexWidth}}) {
        std::vector<uint8_t> field = SettingsRecord::TextField(*text, width);
        bytes.insert(bytes.end(), field.begin(), field.end());
    }
    return m_record.Store(RecordBlock::WEBMAN, 0, bytes);
}

MonitoringServer ParseMonitoringServer(const std::string& text) {
    HostPort split = SplitHostPort(text, CWebmanFields::kDefaultPort);
    // The record holds 16 bits: a port it cannot hold counts as none given a number.
    return {split.host, static_cast<uint16_t>(split.port <= 0xFFFF ? split.port : 0)};
}

std::string MonitoringServerText(const std::string& host, uint16_t port) {
    // "srv" with port 80 or 0 shows as "srv"; with port 8080 it shows as "srv:8080".
    if (port == 0 || port == CWebmanFields::kDefaultPort) return host;
    return host + ":" + std::to_string(port);
}

} // namespace talvo
