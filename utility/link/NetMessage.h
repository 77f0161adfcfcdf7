#pragma once
// Messages of the DUNVEL network link: F3 code payload... checksum F4, one per UDP datagram.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvo {

enum DunvelNetCode : uint8_t {
    DEF_DUNVEL_TCPMSG_KEEPALIVE = 0x12,
    DEF_DUNVEL_TCPMSG_CONNECTION = 0x13,
    DEF_DUNVEL_TCPMSG_DISCONNECT = 0x14,
    DEF_DUNVEL_TCPMSG_STATDATA = 0x15,
    DEF_DUNVEL_TCPMSG_DMA = 0x1A,
    DEF_DUNVEL_TCPMSG_TRACE = 0x30,
};

inline constexpr uint8_t kNetStart = 0xF3;
inline constexpr uint8_t kNetEnd = 0xF4;
inline constexpr uint8_t kNetReplyOffset = 0x40;
inline constexpr size_t kMinNetLength = 4;
inline constexpr size_t kDmaHeader = 4; // F3 1A and the 16-bit frame length
inline constexpr size_t kConnectionReplyLength = 30;
inline constexpr size_t kStatusReplyLength = 12;
inline constexpr uint8_t kAcceptedSlotLimit = 10; // a slot number below this accepts the utility

std::vector<uint8_t> BuildNetMessage(uint8_t code, const uint8_t* payload, size_t n);
// F3 1A n(low, high) frame... checksum F4; the controller answers with code 0x5A.
std::vector<uint8_t> BuildDmaMessage(const uint8_t* frame, size_t n, uint8_t code = DEF_DUNVEL_TCPMSG_DMA);

// Checks the controller's message at the front of c bytes: 0 when more bytes are needed,
// 1 when no message starts here, otherwise the message's length.
int CheckNetMessage(const uint8_t* p, size_t c);
// The same for the utility's requests, as a controller receives them.
int CheckNetRequest(const uint8_t* p, size_t c);

} // namespace talvo
