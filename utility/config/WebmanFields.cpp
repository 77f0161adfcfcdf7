#include "utility/config/WebmanFields.h"

namespace talvo {

WebmanSettings CWebmanFields::Get() const {
    WebmanSettings s;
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
    SettingsRecord::PutWord(bytes, s.port == 0 ? kDefaultPort : s.port);
    for (auto [text, width] :
         {std::pair{&s.host, kHostWidth}, {&s.pagePath, kPathWidth}, {&s.uniqueIndex, kIndexWidth}}) {
        std::vector<uint8_t> field = SettingsRecord::TextField(*text, width);
        bytes.insert(bytes.end(), field.begin(), field.end());
    }
    return m_record.Store(RecordBlock::WEBMAN, 0, bytes);
}

} // namespace talvo
