/*
 * Frames each journal entry as an 8-byte head (payload length, then CRC-32 of the payload)
 * followed by the payload. The payload is the row index as 64 bits, then each cell as a 32-bit
 * length and its bytes. Reading checks the length, the CRC and a full decode before it accepts an
 * entry. It rebuilds a clean journal from the accepted entries.
 */
#include "manager/log/JournalFormat.h"

#include "manager/log/Crc32.h"
#include "manager/log/LittleEndian.h"

namespace talvo {
namespace {

constexpr std::size_t kEntryHead = 8; // payload length and CRC
// The payload length limit (16 MiB) that keeps a damaged length field from being trusted.
constexpr uint32_t kMaxPayload = 16u << 20;

std::string EncodePayload(uint64_t index, const LogRow& row) {
    std::string p;
    PutU64(p, index);
    for (const std::string& cell : row) {
        PutU32(p, static_cast<uint32_t>(cell.size()));
        p.append(cell);
    }
    return p;
}

bool DecodePayload(const std::string& p, JournalEntry& entry) {
    if (p.size() < 8) return false;
    entry.index = GetU64(p, 0);
    std::size_t pos = 8;
    for (std::string& cell : entry.row) {
        if (pos + 4 > p.size()) return false;
        uint32_t length = GetU32(p, pos);
        pos += 4;
        // Written as a subtraction, because pos <= p.size() here and pos + length could overflow.
        if (length > p.size() - pos) return false;
        cell.assign(p, pos, length);
        pos += length;
    }
    // Bytes left after the last cell mean the entry is refused.
    return pos == p.size();
}

// The length of the good entry at pos (read into entry), or 0 when none starts there.
std::size_t EntryAt(const std::string& bytes, std::size_t pos, JournalEntry& entry) {
    if (pos + kEntryHead > bytes.size()) return 0;
    uint32_t length = GetU32(bytes, pos);
    // pos + 8 <= size was checked above, so the subtraction cannot wrap.
    if (length > kMaxPayload || length > bytes.size() - pos - kEntryHead) return 0;
    const char* payload = bytes.data() + pos + kEntryHead;
    if (Crc32(payload, length) != GetU32(bytes, pos + 4)) return 0;
    if (!DecodePayload(std::string(payload, length), entry)) return 0;
    return kEntryHead + length;
}

} // namespace

const std::string& JournalMark() {
    static const std::string mark("TLVJRNL1", 8);
    return mark;
}

std::string EncodeJournalEntry(uint64_t index, const LogRow& row) {
    std::string payload = EncodePayload(index, row);
    std::string entry;
    entry.reserve(kEntryHead + payload.size());
    PutU32(entry, static_cast<uint32_t>(payload.size()));
    PutU32(entry, Crc32(payload.data(), payload.size()));
    entry.append(payload);
    return entry;
}

bool ReadJournalEntries(const std::string& bytes, std::vector<JournalEntry>& entries, std::string& good) {
    const std::string& mark = JournalMark();
    good = mark;
    // An empty file gives only the mark and counts as whole.
    if (bytes.empty()) return true;
    // A file cut short while its mark was being written is new, not damaged.
    bool whole = bytes.size() < mark.size() ? mark.compare(0, bytes.size(), bytes) == 0
                                            : bytes.compare(0, mark.size(), mark) == 0;
    std::size_t pos = mark.size();
    while (pos < bytes.size()) {
        JournalEntry entry;
        std::size_t length = EntryAt(bytes, pos, entry);
        if (length == 0) {
            whole = false;
            // Moves forward one byte, so the next good entry is found wherever it starts.
            ++pos;
            continue;
        }
        entries.push_back(std::move(entry));
        good.append(bytes, pos, length);
        pos += length;
    }
    return whole;
}

} // namespace talvo
