#pragma once
// In-memory mirror of the controller's 437-byte settings record. Every edit goes through
// Store(), which puts the bytes into the record and returns the one block write that
// carries exactly those bytes to the controller.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "utility/config/RecordBlock.h"

namespace talvo {

using Ipv4 = std::array<uint8_t, 4>;

// One block write: bytes starting `distance` bytes after the block's first byte.
struct RecordChange {
    RecordBlock block = RecordBlock::PAD;
    uint16_t distance = 0;
    std::vector<uint8_t> bytes;
    bool changed = false; // the bytes differ from what the record held before
    int timeoutMs = -1;   // -1: the write's default reply time-out
};

class SettingsRecord {
public:
    static constexpr size_t kSize = 437;

    SettingsRecord() { Clear(); }

    void Clear() { m_bytes.fill(0); }
    const std::array<uint8_t, kSize>& Bytes() const { return m_bytes; }
    // Replaces the whole record (a read-all reply).
    void Assign(const uint8_t* bytes) { std::copy(bytes, bytes + kSize, m_bytes.begin()); }

    uint8_t Byte(RecordBlock block, uint16_t distance) const;
    bool Bit(RecordBlock block, uint16_t distance, uint8_t mask) const;
    uint16_t Word(RecordBlock block, uint16_t distance) const; // little-endian
    Ipv4 Address(RecordBlock block, uint16_t distance) const;
    // The text of a fixed-width field, up to its first NUL.
    std::string Text(RecordBlock block, uint16_t distance, uint16_t width) const;
    std::vector<uint8_t> Slice(RecordBlock block, uint16_t distance, uint16_t count) const;

    // Stores bytes inside one block and returns the write that carries them. A run that
    // would leave the block is cut at the block's end.
    RecordChange Store(RecordBlock block, uint16_t distance, const std::vector<uint8_t>& bytes);
    RecordChange StoreByte(RecordBlock block, uint16_t distance, uint8_t value);
    // Sets or clears the bits of mask in one byte and writes the whole byte; other bits stay.
    RecordChange StoreBit(RecordBlock block, uint16_t distance, uint8_t mask, bool on);
    RecordChange StoreWord(RecordBlock block, uint16_t distance, uint16_t value);

    // Bytes of a fixed-width text field: the text cut to width - 1 bytes without splitting a
    // UTF-8 sequence, then zeros, so the field always ends in a NUL.
    static std::vector<uint8_t> TextField(const std::string& text, uint16_t width);
    static bool TextFits(const std::string& text, uint16_t width) { return text.size() < width; }
    static void PutWord(std::vector<uint8_t>& out, uint16_t value);

    bool operator==(const SettingsRecord& other) const { return m_bytes == other.m_bytes; }

private:
    std::array<uint8_t, kSize> m_bytes{};
};

} // namespace talvo
