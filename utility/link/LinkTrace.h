#pragma once
// Debug trace lines of the links: "<head> [0x%.2X][%.3d] >>" followed by the bytes.
#include <cstddef>
#include <cstdint>

namespace talvo {

// Written only when the program runs with "/debug".
void TraceBytesLine(const char* head, unsigned code, size_t length, const uint8_t* bytes, size_t n);

} // namespace talvo
