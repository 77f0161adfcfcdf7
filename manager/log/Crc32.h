#pragma once
// CRC-32 (the common IEEE polynomial), used to recognise torn or damaged journal entries.
#include <cstddef>
#include <cstdint>

namespace talvo {

uint32_t Crc32(const void* data, std::size_t size);

} // namespace talvo
