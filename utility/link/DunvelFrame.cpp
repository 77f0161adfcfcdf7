#include "utility/link/DunvelFrame.h"

#include <cstdint>

namespace talvo {

namespace {
constexpr size_t kWriteHeader = 4; // address and count ahead of the written bytes
constexpr size_t kUnknown = 0;     // the length is not known from the bytes at hand yet
constexpr size_t kNoFrame = SIZE_MAX;

// Total length of the frame whose code byte is p[3], given the c bytes at hand.
using FrameLengthOf = size_t (*)(const uint8_t* p, size_t c);

// The 16-bit count at bytes 6-7, read only once those bytes are in.
size_t CountAt6(const uint8_t* p, size_t c, bool& known) {
    known = c >= 8;
    return known ? static_cast<size_t>(p[6] | (p[7] << 8)) : 0;
}

size_t ReplyLength(const uint8_t* p, size_t c) {
    bool known = false;
    switch (p[3]) {
    case 0x41:
        return 14;
    case 0x42:
        return 7;
    case 0x43:
        return kReadAllReplyLength;
    case 0x44:
        // Fixed at 10: taking 10 + count would hold back every reply behind a 'D' that carries no bytes.
        return kMinFrameLength + kWriteHeader;
    case 0x54: {
        // The answer to a write: the count covers the data from byte 4 on, address and count included.
        size_t count = CountAt6(p, c, known);
        if (!known) return kUnknown;
        return count < kWriteHeader ? kNoFrame : kMinFrameLength + count;
    }
    case 0x52:
    case 0x53:
    case 0x61:
    case 0x62:
    case 0x63:
    case 0x64:
    case 0x6F:
    case 0x71:
    case 0x72:
        return 6;
    default:
        return kNoFrame;
    }
}

size_t RequestLength(const uint8_t* p, size_t c) {
    bool known = false;
    switch (p[3]) {
    case DEF_DUNVEL_CMD_STATUS:
    case DEF_DUNVEL_CMD_PAD:
    case DEF_DUNVEL_CMD_READALL:
        return 6;
    case DEF_DUNVEL_CMD_PROJTEST:
    case DEF_DUNVEL_CMD_FACTORYRESET:
        return 7;
    case DEF_DUNVEL_CMD_BLOCKDATA:
        return 10;
    case DEF_DUNVEL_CMD_WRITE: {
        size_t count = CountAt6(p, c, known);
        return known ? kMinFrameLength + kWriteHeader + count : kUnknown;
    }
    default:
        return kNoFrame;
    }
}

int CheckFrame(const uint8_t* p, size_t c, FrameLengthOf lengthOf) {
    if (c < kMinFrameLength) return 0;
    if (p[0] != kFrameStart || p[1] != kFrameSecondMark) return 1;
    size_t length = lengthOf(p, c);
    if (length == kUnknown) return 0;
    if (length == kNoFrame || length > kReadAllReplyLength) return 1;
    if (c < length) return 0;
    if (p[length - 1] != kFrameEnd || FrameChecksum(p, length) != p[length - 2]) return 1;
    return static_cast<int>(length);
}
} // namespace

uint8_t FrameChecksum(const uint8_t* frame, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 1; i + 2 < length; ++i)
        sum += frame[i];
    return static_cast<uint8_t>(sum & 0x7F);
}

std::vector<uint8_t> BuildFrame(uint8_t code, const uint8_t* data, size_t n) {
    std::vector<uint8_t> frame{kFrameStart, kFrameSecondMark, kFrameByte2, code};
    if (n) frame.insert(frame.end(), data, data + n);
    frame.push_back(0);
    frame.push_back(kFrameEnd);
    frame[frame.size() - 2] = FrameChecksum(frame.data(), frame.size());
    return frame;
}

std::vector<uint8_t> BuildReadAllRequest() {
    return BuildFrame(DEF_DUNVEL_CMD_READALL, nullptr, 0);
}

std::vector<uint8_t> BuildStatusRequest() {
    return BuildFrame(DEF_DUNVEL_CMD_STATUS, nullptr, 0);
}

std::vector<uint8_t> BuildWriteRequest(uint16_t address, const uint8_t* bytes, size_t n) {
    std::vector<uint8_t> data{static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>((n >> 8) & 0xFF)};
    if (n) data.insert(data.end(), bytes, bytes + n);
    return BuildFrame(DEF_DUNVEL_CMD_WRITE, data.data(), data.size());
}

std::vector<uint8_t> BuildProjectorTestRequest(uint8_t action) {
    uint8_t data = static_cast<uint8_t>(action | kProjectorTestFlag);
    return BuildFrame(DEF_DUNVEL_CMD_PROJTEST, &data, 1);
}

std::vector<uint8_t> BuildFactoryResetRequest() {
    uint8_t data = kFactoryResetData;
    return BuildFrame(DEF_DUNVEL_CMD_FACTORYRESET, &data, 1);
}

int CheckReplyFrame(const uint8_t* p, size_t c, uint8_t* number) {
    int length = CheckFrame(p, c, ReplyLength);
    if (length > 1 && number) *number = static_cast<uint8_t>(p[3] - kReplyOffset);
    return length;
}

int CheckRequestFrame(const uint8_t* p, size_t c) {
    return CheckFrame(p, c, RequestLength);
}

} // namespace talvo
