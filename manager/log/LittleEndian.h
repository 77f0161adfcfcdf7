#pragma once
// Little-endian integers in byte strings: the workbook, compound-file and journal formats
// all store their numbers least significant byte first.
#include <cstddef>
#include <cstdint>
#include <string>

namespace talvo {

inline void PutU8(std::string& out, uint8_t v) {
    out.push_back(static_cast<char>(v));
}
inline void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
inline void PutU32(std::string& out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<uint16_t>(v >> 16));
}
inline void PutU64(std::string& out, uint64_t v) {
    PutU32(out, static_cast<uint32_t>(v & 0xFFFFFFFFu));
    PutU32(out, static_cast<uint32_t>(v >> 32));
}
// Overwrites four bytes at pos (for offsets known only after later data is laid out).
inline void SetU32(std::string& out, std::size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Readers; the caller checks that pos + size lies within the bytes.
inline uint8_t GetU8(const std::string& in, std::size_t pos) {
    return static_cast<uint8_t>(in[pos]);
}
inline uint16_t GetU16(const std::string& in, std::size_t pos) {
    return static_cast<uint16_t>(GetU8(in, pos) | (GetU8(in, pos + 1) << 8));
}
inline uint32_t GetU32(const std::string& in, std::size_t pos) {
    return static_cast<uint32_t>(GetU16(in, pos)) | (static_cast<uint32_t>(GetU16(in, pos + 2)) << 16);
}
inline uint64_t GetU64(const std::string& in, std::size_t pos) {
    return static_cast<uint64_t>(GetU32(in, pos)) | (static_cast<uint64_t>(GetU32(in, pos + 4)) << 32);
}

} // namespace talvo
