/*
 * Computes the reflected CRC-32 with polynomial 0xEDB88320 one byte at a time, through a 256-entry
 * table.
 */
#include "manager/log/Crc32.h"

#include <array>

namespace talvo {
namespace {

std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

uint32_t Crc32(const void* data, std::size_t size) {
    // The table is built once, on the first call, in a thread-safe way.
    static const std::array<uint32_t, 256> table = MakeTable();
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace talvo
