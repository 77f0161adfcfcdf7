#include "utility/link/DunvelFrame.h"

namespace talvo {

namespace {
constexpr size_t kWriteHeader = 4;  // address and count ahead of the written bytes

// Total length fixed by the code byte; 0 for codes whose length is read from the frame,
// -1 for codes that are no reply.
int FixedReplyLength(uint8_t code) {
    switch (code) {
    case 0x41: return 14;
    case 0x42: return 7;
    case 0x43: return static_cast<int>(kReadAllReplyLength);
    case 0x44:
    case 0x54: return 0;
    case 0x52: case 0x53:
    case 0x61: case 0x62: case 0x63: case 0x64:
    case 0x6F:
    case 0x71: case 0x72: return 6;
    default: return -1;
    }
}
}  // namespace

uint8_t FrameChecksum(const uint8_t* frame, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 1; i + 2 < length; ++i) sum += frame[i];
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

std::vector<uint8_t> BuildReadAllRequest() { return BuildFrame(DEF_DUNVEL_CMD_READALL, nullptr, 0); }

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
    if (c < kMinFrameLength) return 0;
    if (p[1] != kFrameSecondMark) return 1;
    const uint8_t code = p[3];
    int fixed = FixedReplyLength(code);
    if (fixed < 0) return 1;
    size_t length = static_cast<size_t>(fixed);
    if (fixed == 0) {
        // The answer to a write and the block-data reply carry a 16-bit count at bytes 6-7;
        // it is read only once those bytes are in.
        if (c < 8) return 0;
        size_t count = static_cast<size_t>(p[6] | (p[7] << 8));
        if (code == 0x54) {
            // The count covers the data from byte 4 on, which already holds address and count.
            if (count < kWriteHeader) return 1;
            length = kMinFrameLength + count;
        } else {
            length = kMinFrameLength + kWriteHeader + count;
        }
        if (length > kReadAllReplyLength) return 1;
    }
    if (c < length) return 0;
    if (p[length - 1] != kFrameEnd || FrameChecksum(p, length) != p[length - 2]) return 1;
    if (number) *number = static_cast<uint8_t>(code - kReplyOffset);
    return static_cast<int>(length);
}

}  // namespace talvo
