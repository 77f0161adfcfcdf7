#include "utility/link/NetMessage.h"

#include "utility/link/DunvelFrame.h"

namespace talvo {

std::vector<uint8_t> BuildNetMessage(uint8_t code, const uint8_t* payload, size_t n) {
    std::vector<uint8_t> message{kNetStart, code};
    if (n) message.insert(message.end(), payload, payload + n);
    message.push_back(0);
    message.push_back(kNetEnd);
    message[message.size() - 2] = FrameChecksum(message.data(), message.size());
    return message;
}

std::vector<uint8_t> BuildDmaMessage(const uint8_t* frame, size_t n, uint8_t code) {
    std::vector<uint8_t> payload{static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>((n >> 8) & 0xFF)};
    payload.insert(payload.end(), frame, frame + n);
    return BuildNetMessage(code, payload.data(), payload.size());
}

namespace {
// Length of the message whose code byte is p[1]: fixed, or for a DMA message 6 plus the frame
// length in bytes 2-3; 0 when the code is not one of the table's.
using LengthOf = size_t (*)(const uint8_t* p);

size_t ControllerMessageLength(const uint8_t* p) {
    switch (p[1]) {
    case 0x52:
        return 5;
    case 0x53:
        return kConnectionReplyLength;
    case 0x54:
        return 4;
    case 0x55:
        return kStatusReplyLength;
    case 0x56:
        return 74;
    case 0x70:
        return 21;
    case 0x5A:
        return kDmaHeader + static_cast<size_t>(p[2] | (p[3] << 8)) + 2;
    default:
        return 0;
    }
}

size_t RequestLength(const uint8_t* p) {
    switch (p[1]) {
    case DEF_DUNVEL_TCPMSG_KEEPALIVE:
        return 5;
    case DEF_DUNVEL_TCPMSG_CONNECTION:
    case DEF_DUNVEL_TCPMSG_DISCONNECT:
    case DEF_DUNVEL_TCPMSG_STATDATA:
        return 4;
    case DEF_DUNVEL_TCPMSG_DMA:
        return kDmaHeader + static_cast<size_t>(p[2] | (p[3] << 8)) + 2;
    default:
        return 0;
    }
}

int CheckMessage(const uint8_t* p, size_t c, LengthOf lengthOf) {
    if (c == 0 || p[0] != kNetStart) return 1;
    if (c < kMinNetLength) return 0;
    size_t length = lengthOf(p);
    // A DMA message carries one frame, and no frame is longer than the read-all reply.
    if (length == 0 || length > kDmaHeader + kReadAllReplyLength + 2) return 1;
    if (c < length) return 0;
    if (p[length - 1] != kNetEnd || FrameChecksum(p, length) != p[length - 2]) return 1;
    return static_cast<int>(length);
}
} // namespace

int CheckNetMessage(const uint8_t* p, size_t c) {
    return CheckMessage(p, c, ControllerMessageLength);
}

int CheckNetRequest(const uint8_t* p, size_t c) {
    return CheckMessage(p, c, RequestLength);
}

} // namespace talvo
