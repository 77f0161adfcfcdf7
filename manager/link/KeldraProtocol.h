#pragma once
// The bytes on the wire between the manager and a KELDRA controller: the outer frame with its
// checksum, the message codes and lengths, the status record and the inner memory-write frame.
// Every message travels as one UDP datagram.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talvo::keldra {

inline constexpr uint8_t kStartMark = 0xF1;
inline constexpr uint8_t kEndMark = 0xFE;
inline constexpr uint8_t kInnerStartMark = 0xF0;
inline constexpr uint8_t kInnerEndMark = 0x0F;
inline constexpr uint8_t kInnerWrite = 0x01;
// A reply carries the request code plus this offset.
inline constexpr uint8_t kReplyOffset = 0x40;

// Requests the manager sends.
inline constexpr uint8_t DEF_KELDRA_TCPMSG_KEEPALIVE = 18;
inline constexpr uint8_t DEF_KELDRA_TCPMSG_CONNECTION = 19;
inline constexpr uint8_t DEF_KELDRA_TCPMSG_DISCONNECT = 20;
inline constexpr uint8_t DEF_KELDRA_TCPMSG_STATDATA = 21;
inline constexpr uint8_t DEF_KELDRA_TCPMSG_DMA = 26;

// Time the manager waits for the reply to a request.
inline constexpr uint32_t kReplyTimeoutMs = 1000;

// A controller accepted the manager when the slot number of its connection reply is below this.
inline constexpr uint8_t kFirstRefusedSlot = 10;

// Controller memory addresses the manager writes (one data byte each).
inline constexpr uint32_t kAddrSystemPower = 0x0000025D;
inline constexpr uint32_t kAddrPcPower = 0x00001901;
inline constexpr uint32_t kAddrProjectorPower = 0x00000817;
inline constexpr uint32_t kAddrMotorControl = 0x00000600;
inline constexpr uint32_t kAddrRestart = 0x00000277;
inline constexpr uint8_t kProjectorOn = 0x00;
inline constexpr uint8_t kProjectorOff = 0x11;

// Status record: the controller's 8-byte status reply, kept whole.
inline constexpr size_t kStatusRecordSize = 8;
using StatusRecord = std::array<uint8_t, kStatusRecordSize>;
inline constexpr size_t kOffErr = 2; // error flags
inline constexpr size_t kOffPwr = 3; // power flags
inline constexpr size_t kOffMs = 4;  // motor state, low nibble screen, high nibble lift
inline constexpr size_t kOffMc = 5;  // motor control byte

// ERR bits.
inline constexpr uint8_t kErrProjector = 0x01;
inline constexpr uint8_t kErrAmplifier = 0x02;
inline constexpr uint8_t kErrKeypad = 0x04;
inline constexpr uint8_t kErrMemory = 0x10;
// PWR bits.
inline constexpr uint8_t kPwrSystem = 0x01;
inline constexpr uint8_t kPwrPc = 0x02;
inline constexpr uint8_t kPwrProjector = 0x04;
// Motor state nibble values; anything else means stopped.
inline constexpr uint8_t kMotorUp = 1;
inline constexpr uint8_t kMotorDown = 2;
// M_C bits.
inline constexpr uint8_t kMcMotor1Down = 0x01;
inline constexpr uint8_t kMcMotor1Up = 0x02;
inline constexpr uint8_t kMcMotor2Down = 0x04;
inline constexpr uint8_t kMcMotor2Up = 0x08;

// Connection reply layout.
inline constexpr size_t kConnectionReplySize = 29;
inline constexpr size_t kOffSlot = 2;
inline constexpr size_t kOffSystemType = 4;
inline constexpr size_t kSystemTypeNameSize = 19;
inline constexpr size_t kOffVersion = 23;
// Bytes 4 to 26 of the connection reply: system type name and version bytes.
inline constexpr size_t kSystemTypeBytes = 23;

// Memory-write message: 15 bytes around a 10-byte inner frame.
inline constexpr size_t kInnerWriteSize = 10;
inline constexpr size_t kMemoryWriteSize = 15;
// The inner frame of a memory access reply starts after start mark, code and length byte.
inline constexpr size_t kOffInnerFrame = 3;

// Sum of the code and payload bytes (offsets 1 to L-3), masked to 7 bits; 0 for frames under 4 bytes.
uint8_t OuterChecksum(const uint8_t* frame, size_t length);
// Sum of the inner bytes 1 to L-3, not masked.
uint8_t InnerChecksum(const uint8_t* inner, size_t length);

// Start mark, code, payload, checksum, end mark.
std::vector<uint8_t> BuildFrame(uint8_t code, const uint8_t* payload = nullptr, size_t payloadLength = 0);
std::vector<uint8_t> BuildKeepalive(uint8_t slot);
std::vector<uint8_t> BuildConnectionRequest();
std::vector<uint8_t> BuildDisconnect();
std::vector<uint8_t> BuildStatusRequest();
// The 10-byte inner memory-write frame for one data byte.
std::vector<uint8_t> BuildInnerWrite(uint32_t address, uint8_t data);
// The whole 15-byte memory access message carrying BuildInnerWrite(address, data).
std::vector<uint8_t> BuildMemoryWrite(uint32_t address, uint8_t data);

// Total length of a frame the manager accepts with that code byte, or 0 for an unknown code.
// For 0x5A this is the fixed part only (5); the length byte adds the inner frame.
size_t ExpectedReplyLength(uint8_t code);

// Result of checking one received datagram.
struct CheckedFrame {
    bool valid = false;
    uint8_t code = 0;  // the code byte (a reply code, request + 0x40)
    size_t length = 0; // the frame's length within the datagram
};
// Checks a received datagram in this order: start mark, known code, the code's fixed length,
// for 0x5A the length claimed by its length byte, end mark, checksum. Only the first message of
// the datagram is read; the caller discards the whole datagram whatever the result.
CheckedFrame CheckDatagram(const uint8_t* bytes, size_t length);

// Result of checking an inner frame of a memory access reply.
struct CheckedInner {
    bool valid = false;
    uint32_t address = 0;
    size_t length = 0; // N + 9
};
CheckedInner CheckInnerFrame(const uint8_t* inner, size_t length);

// Big-endian reading and writing of 32-bit values inside payloads.
uint32_t ReadBe32(const uint8_t* p);
void WriteBe32(uint8_t* p, uint32_t value);

// Debug trace lines.
std::string FormatTxTrace(const uint8_t* frame, size_t length);
std::string FormatInnerTrace(const uint8_t* inner, const CheckedInner& checked);

} // namespace talvo::keldra
