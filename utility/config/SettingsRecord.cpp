/*
 * Reads and writes the record by block and by distance from the block's first byte. OffsetOf turns
 * that pair into an index in the 437-byte array, and RoomIn bounds every access to the block.
 * Reads past a block's end give zeros or shorter results. Store cuts a run at the block's end and
 * reports where it wrote, the bytes it actually wrote and whether they changed anything.
 */
#include "utility/config/SettingsRecord.h"

#include <algorithm>

namespace talvo {

namespace {
size_t OffsetOf(RecordBlock block, uint16_t distance) {
    return GetBlockLayout(block).offset + distance;
}
// Bytes left in the block from distance: MOTOR (size 9) leaves 2 at distance 7, and 0 at distance
// 9 or beyond.
uint16_t RoomIn(RecordBlock block, uint16_t distance) {
    uint16_t size = GetBlockLayout(block).size;
    return distance < size ? static_cast<uint16_t>(size - distance) : 0;
}
} // namespace

uint8_t SettingsRecord::Byte(RecordBlock block, uint16_t distance) const {
    return RoomIn(block, distance) ? m_bytes[OffsetOf(block, distance)] : 0;
}

bool SettingsRecord::Bit(RecordBlock block, uint16_t distance, uint8_t mask) const {
    return (Byte(block, distance) & mask) != 0;
}

uint16_t SettingsRecord::Word(RecordBlock block, uint16_t distance) const {
    // Low byte first: bytes 0x90 0x1F read as 0x1F90 = 8080. At a block's last byte the high byte
    // reads as 0.
    return static_cast<uint16_t>(Byte(block, distance) | (Byte(block, distance + 1) << 8));
}

Ipv4 SettingsRecord::Address(RecordBlock block, uint16_t distance) const {
    Ipv4 out{};
    for (uint16_t i = 0; i < 4; ++i)
        out[i] = Byte(block, distance + i);
    return out;
}

std::string SettingsRecord::Text(RecordBlock block, uint16_t distance, uint16_t width) const {
    std::string out;
    // Stops at width, at the block's end or at the first NUL, whichever comes first.
    uint16_t room = std::min(width, RoomIn(block, distance));
    for (uint16_t i = 0; i < room; ++i) {
        uint8_t c = m_bytes[OffsetOf(block, distance + i)];
        if (c == 0) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::vector<uint8_t> SettingsRecord::Slice(RecordBlock block, uint16_t distance, uint16_t count) const {
    uint16_t room = std::min(count, RoomIn(block, distance));
    auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(OffsetOf(block, distance));
    return std::vector<uint8_t>(first, first + room);
}

RecordChange SettingsRecord::Store(RecordBlock block, uint16_t distance, const std::vector<uint8_t>& bytes) {
    RecordChange change;
    change.block = block;
    change.distance = distance;
    size_t room = RoomIn(block, distance);
    // The run is cut at the block's end: three bytes at WEBMAN distance 190 keep only one, and the
    // returned change carries that one byte.
    change.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
    auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(OffsetOf(block, distance));
    // This comparison must come before the copy below, or changed would always be false.
    change.changed = !std::equal(change.bytes.begin(), change.bytes.end(), first);
    std::copy(change.bytes.begin(), change.bytes.end(), first);
    return change;
}

RecordChange SettingsRecord::StoreByte(RecordBlock block, uint16_t distance, uint8_t value) {
    return Store(block, distance, {value});
}

RecordChange SettingsRecord::StoreBit(RecordBlock block, uint16_t distance, uint8_t mask, bool on) {
    // Reads the current byte first so that bits outside mask are written back unchanged.
    uint8_t value = Byte(block, distance);
    value = on ? static_cast<uint8_t>(value | mask) : static_cast<uint8_t>(value & ~mask);
    return StoreByte(block, distance, value);
}

RecordChange SettingsRecord::StoreWord(RecordBlock block, uint16_t distance, uint16_t value) {
    std::vector<uint8_t> bytes;
    PutWord(bytes, value);
    return Store(block, distance, bytes);
}

std::vector<uint8_t> SettingsRecord::TextField(const std::string& text, uint16_t width) {
    std::vector<uint8_t> out(width, 0);
    if (width == 0) return out;
    // With "héllo" and width 3, length starts at 2. text[2] is the second byte of é, so length
    // steps back to 1 and the field becomes 'h', 0, 0.
    size_t length = std::min(text.size(), static_cast<size_t>(width - 1));
    // Step back over continuation bytes so that a multi-byte character is never cut in half.
    if (length < text.size())
        while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
            --length;
    for (size_t i = 0; i < length; ++i) {
        // An embedded NUL ends the copy, and the rest of the field stays zero.
        if (text[i] == '\0') break;
        out[i] = static_cast<uint8_t>(text[i]);
    }
    return out;
}

void SettingsRecord::PutWord(std::vector<uint8_t>& out, uint16_t value) {
    // Low byte first, the order Word reads back.
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace talvo
