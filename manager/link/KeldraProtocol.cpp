/*
 * Builds and checks the datagrams exchanged with a controller. BuildFrame wraps a code and payload
 * between start mark, 7-bit checksum and end mark; a memory write nests a 10-byte inner frame with
 * its own unmasked checksum in that payload. CheckDatagram fixes a received frame's length from
 * its code, and CheckInnerFrame then checks the inner frame of a memory access reply.
 */
#include "manager/link/KeldraProtocol.h"

#include <cstdio>

namespace talvo::keldra {

namespace {
// Sums bytes from to to inclusive, wrapping modulo 256; callers pass to = length - 3, so the
// checksum and end mark are left out.
uint8_t SumBytes(const uint8_t* bytes, size_t from, size_t to) {
    uint8_t sum = 0;
    for (size_t i = from; i <= to; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

void AppendHexBytes(std::string& text, const uint8_t* bytes, size_t length) {
    char hex[8];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof(hex), " %.2X", bytes[i]);
        text += hex;
    }
}
} // namespace

uint8_t OuterChecksum(const uint8_t* frame, size_t length) {
    // Under 4 bytes there is no room for start mark, code, checksum and end mark, and length - 3
    // would wrap.
    if (length < 4) return 0;
    return SumBytes(frame, 1, length - 3) & 0x7F;
}

uint8_t InnerChecksum(const uint8_t* inner, size_t length) {
    if (length < 4) return 0;
    return SumBytes(inner, 1, length - 3);
}

std::vector<uint8_t> BuildFrame(uint8_t code, const uint8_t* payload, size_t payloadLength) {
    std::vector<uint8_t> frame;
    frame.reserve(payloadLength + 4);
    frame.push_back(kStartMark);
    frame.push_back(code);
    if (payload) frame.insert(frame.end(), payload, payload + payloadLength);
    // A placeholder holds the checksum's place so the end mark lands last, and the sum runs over
    // code and payload only. Keepalive for slot 2: F1 12 02 14 FE, as 0x12 + 0x02 = 0x14.
    frame.push_back(0);
    frame.push_back(kEndMark);
    frame[frame.size() - 2] = OuterChecksum(frame.data(), frame.size());
    return frame;
}

std::vector<uint8_t> BuildKeepalive(uint8_t slot) {
    return BuildFrame(DEF_KELDRA_TCPMSG_KEEPALIVE, &slot, 1);
}
std::vector<uint8_t> BuildConnectionRequest() {
    return BuildFrame(DEF_KELDRA_TCPMSG_CONNECTION);
}
std::vector<uint8_t> BuildDisconnect() {
    return BuildFrame(DEF_KELDRA_TCPMSG_DISCONNECT);
}
std::vector<uint8_t> BuildStatusRequest() {
    return BuildFrame(DEF_KELDRA_TCPMSG_STATDATA);
}

std::vector<uint8_t> BuildInnerWrite(uint32_t address, uint8_t data) {
    std::vector<uint8_t> inner(kInnerWriteSize);
    inner[0] = kInnerStartMark;
    inner[1] = kInnerWrite;
    WriteBe32(&inner[2], address);
    // The checksum covers bytes 1 to 7: write code, address, the count of one and the data.
    inner[6] = 1;
    inner[7] = data;
    inner[8] = InnerChecksum(inner.data(), inner.size());
    inner[9] = kInnerEndMark;
    return inner;
}

std::vector<uint8_t> BuildMemoryWrite(uint32_t address, uint8_t data) {
    std::vector<uint8_t> payload;
    payload.reserve(kInnerWriteSize + 1);
    // The length byte 10 precedes the inner frame, so the outer frame is 1 + 1 + 11 + 2 = 15
    // bytes.
    payload.push_back(static_cast<uint8_t>(kInnerWriteSize));
    std::vector<uint8_t> inner = BuildInnerWrite(address, data);
    payload.insert(payload.end(), inner.begin(), inner.end());
    return BuildFrame(DEF_KELDRA_TCPMSG_DMA, payload.data(), payload.size());
}

size_t ExpectedReplyLength(uint8_t code) {
    switch (code) {
    case 0x50:
        return 55;
    case 0x51:
        return 4;
    case 0x52:
        return 5;
    case 0x53:
        return kConnectionReplySize;
    case 0x54:
        return 4;
    case 0x55:
        return kStatusRecordSize;
    case 0x56:
        return 74;
    case 0x5A:
        return 5;
    case 0x60:
        return 18;
    case 0x61:
        return 5;
    case 0x70:
        return 21;
    default:
        return 0;
    }
}

CheckedFrame CheckDatagram(const uint8_t* bytes, size_t length) {
    CheckedFrame result;
    if (bytes == nullptr || length < 2 || bytes[0] != kStartMark) return result;
    uint8_t code = bytes[1];
    size_t expected = ExpectedReplyLength(code);
    if (expected == 0 || length < expected) return result;
    // The fixed-length check has already guaranteed 5 bytes, so byte 2 is readable; a length byte
    // of 10 gives a 15-byte frame.
    if (code == 0x5A) {
        expected = 5 + static_cast<size_t>(bytes[2]);
        if (length < expected) return result;
    }
    if (bytes[expected - 1] != kEndMark) return result;
    // Checksum and end mark are taken at the frame's computed end, so any bytes after it in the
    // datagram are ignored.
    if (bytes[expected - 2] != OuterChecksum(bytes, expected)) return result;
    result.valid = true;
    result.code = code;
    result.length = expected;
    return result;
}

CheckedInner CheckInnerFrame(const uint8_t* inner, size_t length) {
    CheckedInner result;
    if (inner == nullptr || length < 7 || inner[0] != kInnerStartMark) return result;
    // Byte 6 is the data count N: N = 1 gives 10 bytes, with the checksum at 8 and the end mark at
    // 9.
    size_t count = inner[6];
    size_t total = count + 9;
    if (length < total) return result;
    if (inner[7 + count] != InnerChecksum(inner, total)) return result;
    if (inner[8 + count] != kInnerEndMark) return result;
    result.valid = true;
    result.address = ReadBe32(&inner[2]);
    result.length = total;
    return result;
}

uint32_t ReadBe32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

void WriteBe32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

std::string FormatTxTrace(const uint8_t* frame, size_t length) {
    std::string text = "CSockKELDRA::TxD >>";
    AppendHexBytes(text, frame, length);
    text += "\n";
    return text;
}

std::string FormatInnerTrace(const uint8_t* inner, const CheckedInner& checked) {
    char head[64];
    std::snprintf(head, sizeof(head), "CKeldraComm::RxData :: [0x%.8X][%.3d] >>", checked.address,
                  static_cast<int>(checked.length));
    std::string text = head;
    AppendHexBytes(text, inner, checked.length);
    text += "\n";
    return text;
}

} // namespace talvo::keldra
