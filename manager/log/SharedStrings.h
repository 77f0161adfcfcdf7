#pragma once
// The workbook's shared string table: every distinct cell text once, cells refer to it by index.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace talvo {

class CSharedStrings {
public:
    // Index of the text (UTF-8), adding it on first use; counts one more cell reference.
    uint32_t Add(const std::string& text);
    std::size_t UniqueCount() const { return m_encoded.size(); }

    // Appends the SST record (continued in CONTINUE records where it exceeds the record size)
    // and its EXTSST lookup record. out.size() is taken as the stream position of the SST.
    void AppendRecords(std::string& out) const;

private:
    std::unordered_map<std::string, uint32_t> m_index;
    // Per text: character count, option byte (bit 0: two bytes per character), characters.
    std::vector<std::string> m_encoded;
    uint32_t m_references = 0;
};

} // namespace talvo
