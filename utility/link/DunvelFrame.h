#pragma once
// DUNVEL frames: F1 DC 02 code data... checksum F2. Builders of the utility's requests and the
// check of one reply at the front of a byte run.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvo {

enum DunvelCommand : uint8_t {
    DEF_DUNVEL_CMD_STATUS = 0x01,
    DEF_DUNVEL_CMD_PAD = 0x02,
    DEF_DUNVEL_CMD_READALL = 0x03,
    DEF_DUNVEL_CMD_BLOCKDATA = 0x04,
    DEF_DUNVEL_CMD_WRITE = 0x14,
    DEF_DUNVEL_CMD_PROJTEST = 0x24,
    DEF_DUNVEL_CMD_FACTORYRESET = 0x2F,
};

inline constexpr uint8_t kFrameStart = 0xF1;
inline constexpr uint8_t kFrameSecondMark = 0xDC;
inline constexpr uint8_t kFrameByte2 = 0x02;
inline constexpr uint8_t kFrameEnd = 0xF2;
inline constexpr uint8_t kReplyOffset = 0x40; // a reply's code is the command number plus this
inline constexpr size_t kMinFrameLength = 6;
// The read-all reply is the longest frame of the protocol; no reply may be longer.
inline constexpr size_t kReadAllReplyLength = 467;
inline constexpr int kRequestTimeoutMs = 1000;
inline constexpr uint8_t kFactoryResetData = 0x01;
inline constexpr uint8_t kProjectorTestFlag = 0x80;

// 8-bit sum of the bytes at offsets 1 to length-3, ANDed with 0x7F. The network messages
// use the same sum over their own bytes.
uint8_t FrameChecksum(const uint8_t* frame, size_t length);

std::vector<uint8_t> BuildFrame(uint8_t code, const uint8_t* data, size_t n);
std::vector<uint8_t> BuildReadAllRequest();
// The status request: F1 DC 02 01 5F F2 (the controller answers with its 8 status bytes).
std::vector<uint8_t> BuildStatusRequest();
// Block address and count low byte first, then the bytes.
std::vector<uint8_t> BuildWriteRequest(uint16_t address, const uint8_t* bytes, size_t n);
std::vector<uint8_t> BuildProjectorTestRequest(uint8_t action);
std::vector<uint8_t> BuildFactoryResetRequest();

// The default reply time-out of a write of n bytes: (n + 10) x 20 ms.
inline int DefaultWriteTimeoutMs(size_t n) {
    return static_cast<int>((n + 10) * 20);
}

// Checks the reply at the front of c bytes (p[0] is 0xF1): 0 when more bytes are needed,
// 1 when no frame starts here, otherwise the frame's length with its command number in *number.
int CheckReplyFrame(const uint8_t* p, size_t c, uint8_t* number);
// The same for the utility's requests, as a controller receives them.
int CheckRequestFrame(const uint8_t* p, size_t c);

} // namespace talvo
