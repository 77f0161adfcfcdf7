/*
 * Builds the workbook's shared string table. Add stores each distinct UTF-8 text once, already
 * encoded as a BIFF8 string. AppendRecords lays the texts out in an SST record, carries on in
 * CONTINUE records when a record fills up, and ends with an EXTSST record that indexes where the
 * strings start.
 */
#include "manager/log/SharedStrings.h"

#include <algorithm>

#include "common/Utf.h"
#include "manager/log/BiffRecord.h"

namespace talvo {
namespace {

// Excel keeps at most this many characters in one cell.
constexpr std::size_t kMaxCellCharacters = 32767;

// Texts are cut to the cell limit in UTF-16 units and kept one byte per character only when every
// unit fits in a byte. For example, "Añ" gives count 2, option 0 and two bytes, five in all.
std::string EncodeText(const std::string& text) {
    std::u16string chars = Utf8ToUtf16(CutToUtf16Units(text, kMaxCellCharacters));
    bool wide = std::any_of(chars.begin(), chars.end(), [](char16_t c) { return c > 0xFF; });
    std::string out;
    out.reserve(3 + chars.size() * (wide ? 2 : 1));
    PutU16(out, static_cast<uint16_t>(chars.size()));
    PutU8(out, wide ? 1 : 0);
    for (char16_t c : chars) {
        if (wide)
            PutU16(out, static_cast<uint16_t>(c));
        else
            PutU8(out, static_cast<uint8_t>(c));
    }
    return out;
}

// Lays records out with their lengths filled in once each record is complete.
class CRecordSplitter {
public:
    explicit CRecordSplitter(std::string& out) : m_out(out) {}
    // The length is written as zero and patched by End, which must run before the next Begin.
    void Begin(uint16_t id) {
        m_start = m_out.size();
        PutU16(m_out, id);
        PutU16(m_out, 0);
    }
    void End() {
        std::size_t length = m_out.size() - m_start - 4;
        m_out[m_start + 2] = static_cast<char>(length & 0xFF);
        m_out[m_start + 3] = static_cast<char>(length >> 8);
    }
    // Data bytes still free in the open record; its four header bytes are not counted.
    std::size_t Room() const { return kBiffMaxRecordData - (m_out.size() - m_start - 4); }
    std::size_t OffsetInRecord() const { return m_out.size() - m_start; }

private:
    std::string& m_out;
    std::size_t m_start = 0;
};

} // namespace

// Every call counts a reference, repeated texts included; only a new text gets the next index.
uint32_t CSharedStrings::Add(const std::string& text) {
    ++m_references;
    auto found = m_index.find(text);
    if (found != m_index.end()) return found->second;
    uint32_t index = static_cast<uint32_t>(m_encoded.size());
    m_index.emplace(text, index);
    m_encoded.push_back(EncodeText(text));
    return index;
}

void CSharedStrings::AppendRecords(std::string& out) const {
    const std::size_t count = m_encoded.size();
    // At most 128 buckets, each of at least eight strings: 1000 strings give 8 per bucket, 5000
    // give 40.
    const std::size_t perBucket = std::max<std::size_t>(8, (count + 127) / 128);
    std::string buckets; // EXTSST entries: stream position and offset within its record

    CRecordSplitter record(out);
    record.Begin(biff::kSst);
    PutU32(out, m_references);
    PutU32(out, static_cast<uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& s = m_encoded[i];
        const bool wide = (GetU8(s, 2) & 1) != 0;
        const std::size_t unit = wide ? 2 : 1;
        // The header and the first character never part; move to a fresh record when needed.
        if (record.Room() < std::min(s.size(), 3 + unit)) {
            record.End();
            record.Begin(biff::kContinue);
        }
        // The entry is taken after any move to a CONTINUE record, so it points at the string's
        // header.
        if (i % perBucket == 0) {
            PutU32(buckets, static_cast<uint32_t>(out.size()));
            PutU16(buckets, static_cast<uint16_t>(record.OffsetInRecord()));
            PutU16(buckets, 0);
        }
        out.append(s, 0, 3);
        std::size_t pos = 3;
        while (pos < s.size()) {
            // Only whole characters are taken, so a two-byte character never spans records.
            std::size_t take = std::min(s.size() - pos, record.Room() / unit * unit);
            out.append(s, pos, take);
            pos += take;
            if (pos < s.size()) {
                // Characters continue in the next record behind a repeated option byte.
                record.End();
                record.Begin(biff::kContinue);
                PutU8(out, wide ? 1 : 0);
            }
        }
    }
    record.End();

    std::string ext;
    PutU16(ext, static_cast<uint16_t>(perBucket));
    ext.append(buckets);
    AppendBiffRecord(out, biff::kExtSst, ext);
}

} // namespace talvo
