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

int CheckNetMessage(const uint8_t* p, size_t c) {
    if (c == 0 || p[0] != kNetStart) return 1;
    if (c < kMinNetLength) return 0;
    size_t length;
    switch (p[1]) {
    case 0x52: length = 5; break;
    case 0x53: length = kConnectionReplyLength; break;
    case 0x54: length = 4; break;
    case 0x55: length = kStatusReplyLength; break;
    case 0x56: length = 74; break;
    case 0x70: length = 21; break;
    case 0x5A: {
        size_t n = static_cast<size_t>(p[2] | (p[3] << 8));
        // A DMA message carries one frame, and no frame is longer than the read-all reply.
        if (n > kReadAllReplyLength) return 1;
        length = kDmaHeader + n + 2;
        break;
    }
    default: return 1;
    }
    if (c < length) return 0;
    if (p[length - 1] != kNetEnd || FrameChecksum(p, length) != p[length - 2]) return 1;
    return static_cast<int>(length);
}

}  // namespace talvo
