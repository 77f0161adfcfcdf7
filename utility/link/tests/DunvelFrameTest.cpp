/*
 * Checks the serial frame and network message builders byte for byte, and the two checkers that
 * read a receive buffer. Each checker returns 0 when more bytes are needed, 1 when the bytes are
 * no frame, and otherwise the length of the whole frame. Each test walks a table of named rows, so
 * a failing row prints its name. Frames run 0xF1 0xDC 0x02, a code, any data, a checksum and 0xF2.
 * Network messages run 0xF3, a code, any data, a checksum and 0xF4, and a DMA message wraps a
 * whole frame.
 */
#include <gtest/gtest.h>

#include "utility/link/DunvelFrame.h"
#include "utility/link/NetMessage.h"

using namespace talvo;
using Bytes = std::vector<uint8_t>;

namespace {
// Builds a frame as the controller would send it. In every row below the reply code is 0x40 above
// the request's number, so 0x43 answers the read-all request whose number is 0x03.
Bytes Reply(uint8_t code, const Bytes& data) {
    return BuildFrame(code, data.data(), data.size());
}
} // namespace

TEST(DunvelFrames, RequestsCarryTheirExactBytes) {
    struct Row {
        const char* name;
        Bytes built;
        Bytes expected;
    } rows[] = {
        {"read-all request", BuildReadAllRequest(), {0xF1, 0xDC, 0x02, 0x03, 0x61, 0xF2}},
        // 0xDC + 0x02 + 0x01 = 0xDF, and 0xDF AND 0x7F = 0x5F.
        {"status request", BuildStatusRequest(), {0xF1, 0xDC, 0x02, 0x01, 0x5F, 0xF2}},
        {"factory reset", BuildFactoryResetRequest(), {0xF1, 0xDC, 0x02, 0x2F, 0x01, 0x0E, 0xF2}},
        {"projector test of input 1 sets bit 7 of the action",
         BuildProjectorTestRequest(0x11),
         {0xF1, 0xDC, 0x02, 0x24, 0x91, 0x13, 0xF2}},
        {"projector power off is action 0x80 on the wire",
         BuildProjectorTestRequest(0x00),
         {0xF1, 0xDC, 0x02, 0x24, 0x80, 0x02, 0xF2}},
    };
    // The other checksums follow the rule of the status row: factory reset sums 0xDC + 0x02 + 0x2F
    // + 0x01 = 0x10E, whose low seven bits are 0x0E.
    for (const Row& row : rows)
        EXPECT_EQ(row.built, row.expected) << row.name;

    const Bytes six{1, 2, 3, 4, 5, 6};
    // A write frame is the 8-byte header (marks, code 0x14, address 0x0030 and count 6, each low
    // byte first), then the 6 data bytes, the checksum and the end mark: 8 + 6 + 2 = 16.
    Bytes write = BuildWriteRequest(0x0030, six.data(), six.size());
    ASSERT_EQ(write.size(), 16u) << "a write of 6 bytes is a 16-byte frame";
    EXPECT_EQ(Bytes(write.begin(), write.begin() + 8), (Bytes{0xF1, 0xDC, 0x02, 0x14, 0x30, 0x00, 0x06, 0x00}));
    // The time-out for a 6-byte write is held at 320 ms, so any change to how it is derived shows
    // up here.
    EXPECT_EQ(DefaultWriteTimeoutMs(6), 320);
}

TEST(DunvelFrames, ReplyCheckWaitsRejectsOrAccepts) {
    // 461 data bytes plus the six bytes of marks, code and checksum make the 467-byte read-all
    // reply.
    Bytes readAll = Reply(0x43, Bytes(461, 0x5A));
    Bytes badSum = Reply(0x6F, {});
    // Flips the lowest bit of the checksum byte, which is index 4 in a frame with no data.
    badSum[4] ^= 1;
    Bytes badEnd = Reply(0x64, {});
    // 0xF3 is the start mark of network messages, not the frame end mark 0xF2.
    badEnd.back() = 0xF3;
    struct Row {
        const char* name;
        Bytes bytes;
        // The checker's expected return: 0 to wait, 1 for no frame, otherwise the frame length;
        // number only matters for lengths.
        int result;
        uint8_t number;
    } rows[] = {
        {"five bytes starting with 0xF1 wait for more", {0xF1, 0xDC, 0x02, 0x6F, 0x2F}, 0, 0},
        {"the sixth byte completes a short reply", Reply(0x6F, {}), 6, 0x2F},
        {"a wrong second mark is no frame", {0xF1, 0xDD, 0x02, 0x6F, 0x31, 0xF2}, 1, 0},
        {"an unknown reply code is no frame", Reply(0x45, {}), 1, 0},
        {"a request code is no reply", BuildReadAllRequest(), 1, 0},
        {"a wrong checksum is no frame", badSum, 1, 0},
        {"a wrong end mark is no frame", badEnd, 1, 0},
        {"a read-all reply short of its last byte waits", Bytes(readAll.begin(), readAll.end() - 1), 0, 0},
        {"a whole read-all reply is 467 bytes", readAll, 467, 0x03},
        {"a status reply is 14 bytes", Reply(0x41, Bytes(8, 0x40)), 14, 0x01},
        {"a PAD reply is 7 bytes", Reply(0x42, {0x01}), 7, 0x02},
        {"the answer to a write counts its four data bytes", Reply(0x54, {0x30, 0x00, 0x04, 0x00}), 10, 0x14},
        {"an answer to a write waits for its count bytes", {0xF1, 0xDC, 0x02, 0x54, 0x30, 0x00, 0x04}, 0, 0},
        {"an answer to a write whose count misses its own header is no frame",
         {0xF1, 0xDC, 0x02, 0x54, 0x30, 0x00, 0x02, 0x00, 0x00, 0xF2},
         1,
         0},
        {"an answer to a write longer than any reply is no frame",
         {0xF1, 0xDC, 0x02, 0x54, 0x30, 0x00, 0xFF, 0xFF, 0x00, 0xF2},
         1,
         0},
        {"block data is 10 bytes whatever its count", Reply(0x44, {0x20, 0x00, 0x02, 0x00}), 10, 0x04},
        {"block data with bytes after the count is no frame", Reply(0x44, {0x20, 0x00, 0x02, 0x00, 7, 8}), 1, 0},
        {"the replies to commands the utility never sends are frames", Reply(0x72, {}), 6, 0x32},
    };
    for (const Row& row : rows) {
        uint8_t number = 0;
        EXPECT_EQ(CheckReplyFrame(row.bytes.data(), row.bytes.size(), &number), row.result) << row.name;
        // The command number is compared only for whole frames; for 0 and 1 the checker's output
        // is not checked.
        if (row.result > 1) {
            EXPECT_EQ(number, row.number) << row.name;
        }
    }
}

TEST(DunvelNetMessages, MessagesCarryTheirExactBytes) {
    uint8_t slot = 3;
    Bytes readAll = BuildReadAllRequest();
    struct Row {
        const char* name;
        Bytes built;
        Bytes expected;
    } rows[] = {
        {"connection request", BuildNetMessage(DEF_DUNVEL_TCPMSG_CONNECTION, nullptr, 0), {0xF3, 0x13, 0x13, 0xF4}},
        {"status request", BuildNetMessage(DEF_DUNVEL_TCPMSG_STATDATA, nullptr, 0), {0xF3, 0x15, 0x15, 0xF4}},
        {"disconnect", BuildNetMessage(DEF_DUNVEL_TCPMSG_DISCONNECT, nullptr, 0), {0xF3, 0x14, 0x14, 0xF4}},
        {"keepalive with slot 3",
         BuildNetMessage(DEF_DUNVEL_TCPMSG_KEEPALIVE, &slot, 1),
         {0xF3, 0x12, 0x03, 0x15, 0xF4}},
        {"read-all inside a DMA message",
         BuildDmaMessage(readAll.data(), readAll.size()),
         {0xF3, 0x1A, 0x06, 0x00, 0xF1, 0xDC, 0x02, 0x03, 0x61, 0xF2, 0x45, 0xF4}},
    };
    // In the DMA row the bytes 0x1A through 0xF2 sum to 0x345 and the checksum byte is 0x45; in
    // the keepalive row 0x12 + 0x03 gives 0x15.
    for (const Row& row : rows)
        EXPECT_EQ(row.built, row.expected) << row.name;
}

TEST(DunvelNetMessages, MessageCheckUsesTheCodeToFixTheLength) {
    // A connection reply is the start mark, code 0x53, 26 data bytes, the checksum and the end
    // mark, 30 bytes in all.
    Bytes connection = BuildNetMessage(0x53, Bytes(26, 0).data(), 26);
    Bytes frame = Reply(0x6F, {});
    // 0x5A is the DMA reply code, 0x40 above the request's 0x1A above. The frame inside is 6
    // bytes, so the message is 6 + 6 = 12.
    Bytes dma = BuildDmaMessage(frame.data(), frame.size(), 0x5A);
    Bytes bad = dma;
    // Flips a bit of the checksum, the byte just before the end mark.
    bad[bad.size() - 2] ^= 1;
    struct Row {
        const char* name;
        Bytes bytes;
        int result;
    } rows[] = {
        {"a byte other than 0xF3 is dropped", {0x00, 0xF3, 0x54, 0x54, 0xF4}, 1},
        {"three bytes wait for more", {0xF3, 0x54, 0x54}, 0},
        {"the answer to a disconnect is 4 bytes", {0xF3, 0x54, 0x54, 0xF4}, 4},
        {"a connection reply is 30 bytes", connection, 30},
        {"a DMA reply is 6 bytes plus its frame", dma, 12},
        {"a damaged DMA reply is dropped byte by byte", bad, 1},
        {"an unknown code is dropped", {0xF3, 0x13, 0x13, 0xF4}, 1},
        {"a DMA reply longer than any frame is dropped", {0xF3, 0x5A, 0xFF, 0xFF, 0x00, 0xF4}, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CheckNetMessage(row.bytes.data(), row.bytes.size()), row.result) << row.name;
}
