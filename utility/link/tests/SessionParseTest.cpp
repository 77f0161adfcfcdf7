// The session's parsing of serial input, fed straight into the receive buffer of a serial
// link that has no port open.
#include <gtest/gtest.h>

#include "common/EventLoop.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/DunvelProc.h"

using namespace talvo;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {
// BuildFrame wraps code and data in the F1 DC 02 header, the masked sum and F2, as HandReadAll
// spells out byte by byte.
Bytes Reply(uint8_t code, const Bytes& data) {
    return BuildFrame(code, data.data(), data.size());
}

// Read-all data as the tests read it back: four firmware bytes, 20 address bytes valued 10 to 29,
// then a whole SettingsRecord whose byte i is fill + i, wrapping at 256.
Bytes ReadAllReply(uint8_t fill) {
    Bytes data{3, 1, 4, 1};
    for (int i = 0; i < 20; ++i)
        data.push_back(static_cast<uint8_t>(10 + i));
    for (size_t i = 0; i < SettingsRecord::kSize; ++i)
        data.push_back(static_cast<uint8_t>(fill + i));
    return Reply(0x43, data);
}

// The window keeps only RXDATA notices and stores their first parameter, the reply number.
// OpenSerial creates the serial link without opening a port, so bytes reach the session only
// through Feed.
struct ParseFixture {
    CEventLoop loop;
    std::vector<uint8_t> posted;
    WindowHandle window = CMessageWindow::Create(loop, [this](MessageId m, uintptr_t w, intptr_t) {
        if (m == RWM_DUNVEL__RXDATA) posted.push_back(static_cast<uint8_t>(w));
    });
    CDunvelProc session{window};

    ParseFixture() { session.OpenSerial(); }
    // Appends to the link's receive buffer and parses at once, as a read would; the short loop run
    // then delivers the posted notices into posted.
    void Feed(const Bytes& bytes) {
        session.SerialLink()->ReceiveBuffer().append(bytes.data(), static_cast<uint32_t>(bytes.size()));
        session.ProcessSerialInput();
        loop.runFor(5ms);
    }
    // Bytes still unparsed; 0 once every whole frame and all garbage have been consumed.
    uint32_t Buffered() { return session.SerialLink()->ReceiveBuffer().size(); }
};
// Every reply a controller may send, written out byte by byte: F1 DC 02, the code, its data,
// then (DC + 02 + code + data) AND 7F and F2.
Bytes HandReadAll() {
    // The data starts with the four firmware bytes, then the address block whose first four bytes
    // are the IP checked as 192.168.0.10.
    Bytes frame{0xF1, 0xDC, 0x02, 0x43, 0x02, 0x04, 0x01, 0x05, 0xC0, 0xA8, 0x00, 0x0A};
    frame.resize(28, 0x00); // the other current addresses
    frame.push_back(0x01);  // record byte 0, the PAD byte
    // Record bytes 1 to 435 stay zero, so the frame is 467 bytes: 28 before the record, 437 record
    // bytes, then checksum and F2.
    frame.resize(28 + 436, 0x00);
    frame.push_back(0x5A); // record byte 436
    frame.push_back(0x7A); // 0xDE + 0x43 + 0x0C + 0x172 + 0x01 + 0x5A = 0x2FA
    frame.push_back(0xF2);
    return frame;
}

// number is the reply number the session posts; in every row below it is the code minus 0x40, e.g.
// 0x6F gives 0x2F.
struct HandReply {
    const char* name;
    Bytes bytes;
    uint8_t number;
};

std::vector<HandReply> HandReplies() {
    // Each checksum follows the rule above; for status, DE + 02 + 41 + 40 + 01 to 07 = 0x17B,
    // masked to 7B.
    return {
        {"status", {0xF1, 0xDC, 0x02, 0x41, 0x40, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x7B, 0xF2}, 0x01},
        {"PAD", {0xF1, 0xDC, 0x02, 0x42, 0xA5, 0x45, 0xF2}, 0x02},
        {"read-all", HandReadAll(), 0x03},
        {"block data", {0xF1, 0xDC, 0x02, 0x44, 0x20, 0x00, 0x03, 0x00, 0x45, 0xF2}, 0x04},
        {"R", {0xF1, 0xDC, 0x02, 0x52, 0x30, 0xF2}, 0x12},
        {"S", {0xF1, 0xDC, 0x02, 0x53, 0x31, 0xF2}, 0x13},
        {"write answer", {0xF1, 0xDC, 0x02, 0x54, 0x30, 0x00, 0x04, 0x00, 0x66, 0xF2}, 0x14},
        {"a", {0xF1, 0xDC, 0x02, 0x61, 0x3F, 0xF2}, 0x21},
        {"b", {0xF1, 0xDC, 0x02, 0x62, 0x40, 0xF2}, 0x22},
        {"c", {0xF1, 0xDC, 0x02, 0x63, 0x41, 0xF2}, 0x23},
        {"projector test", {0xF1, 0xDC, 0x02, 0x64, 0x42, 0xF2}, 0x24},
        {"factory reset", {0xF1, 0xDC, 0x02, 0x6F, 0x4D, 0xF2}, 0x2F},
        {"q", {0xF1, 0xDC, 0x02, 0x71, 0x4F, 0xF2}, 0x31},
        {"r", {0xF1, 0xDC, 0x02, 0x72, 0x50, 0xF2}, 0x32},
    };
}
} // namespace

TEST(SessionParsing, EveryReplyCodeWrittenByHandIsTakenWithItsLength) {
    // Each reply gets a fresh fixture, so a wrong length in one row cannot disturb the next.
    for (const HandReply& reply : HandReplies()) {
        ParseFixture f;
        Bytes bytes = reply.bytes;
        bytes.push_back(0x00); // a stray byte behind the frame is not part of it
        f.Feed(bytes);
        EXPECT_EQ(f.posted, Bytes{reply.number}) << reply.name;
        // An empty buffer shows the stray byte after the frame was dropped as garbage rather than
        // kept for a later frame.
        EXPECT_EQ(f.Buffered(), 0u) << reply.name;
        // Only the status, PAD and read-all replies carry bytes into Info or Record; every other
        // code must leave both at their defaults.
        if (reply.number == 0x01) {
            EXPECT_EQ(Bytes(f.session.Info().Bytes().begin(), f.session.Info().Bytes().begin() + 8),
                      (Bytes{0x40, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
            EXPECT_EQ(f.session.Record(), SettingsRecord()) << reply.name << " changes no record byte";
        } else if (reply.number == 0x02) {
            EXPECT_EQ(f.session.Record().Bytes()[0], 0xA5) << reply.name;
        } else if (reply.number == 0x03) {
            EXPECT_EQ(f.session.Info().FirmwareText(), "V2.4. 1 5");
            EXPECT_EQ(f.session.Info().Address(CurrentAddress::Ip), (Ipv4{192, 168, 0, 10}));
            EXPECT_EQ(f.session.Record().Bytes()[0], 0x01);
            EXPECT_EQ(f.session.Record().Bytes()[436], 0x5A);
        } else {
            EXPECT_EQ(f.session.Record(), SettingsRecord()) << reply.name << " changes no record byte";
            EXPECT_EQ(f.session.Info().Bytes(), ControllerInfo().Bytes()) << reply.name;
        }
    }
    // All in one read: each length is right, or a frame would swallow the start of the next.
    ParseFixture f;
    // Concatenated, the whole list must come out as the numbers in order with nothing left over.
    Bytes all, numbers;
    for (const HandReply& reply : HandReplies()) {
        all.insert(all.end(), reply.bytes.begin(), reply.bytes.end());
        numbers.push_back(reply.number);
    }
    f.Feed(all);
    EXPECT_EQ(f.posted, numbers);
    EXPECT_EQ(f.Buffered(), 0u);
}

// The count sits in data bytes 2 and 3, low byte first (C8 01 is 456). The frame holds four data
// bytes whatever the count says, so a parser taking the count as length would wait for more or
// swallow the acknowledgement behind it.
TEST(SessionParsing, ABlockDataReplyWithAnyCountNeverHoldsBackTheRepliesBehindIt) {
    const Bytes acknowledged{0xF1, 0xDC, 0x02, 0x6F, 0x4D, 0xF2};
    struct Row {
        const char* name;
        Bytes blockData;
    } rows[] = {
        {"count 0", {0xF1, 0xDC, 0x02, 0x44, 0x20, 0x00, 0x00, 0x00, 0x42, 0xF2}},
        {"count 3", {0xF1, 0xDC, 0x02, 0x44, 0x20, 0x00, 0x03, 0x00, 0x45, 0xF2}},
        {"count 456", {0xF1, 0xDC, 0x02, 0x44, 0x20, 0x00, 0xC8, 0x01, 0x0B, 0xF2}},
        {"count 65535", {0xF1, 0xDC, 0x02, 0x44, 0x20, 0x00, 0xFF, 0xFF, 0x40, 0xF2}},
    };
    for (const Row& row : rows) {
        ParseFixture together;
        Bytes both = row.blockData;
        both.insert(both.end(), acknowledged.begin(), acknowledged.end());
        together.Feed(both);
        // 0x04 and 0x2F are the reply numbers of codes 0x44 and 0x6F.
        EXPECT_EQ(together.posted, (Bytes{0x04, 0x2F})) << row.name << ", in one read";
        EXPECT_EQ(together.Buffered(), 0u) << row.name;

        ParseFixture apart;
        apart.Feed(row.blockData);
        // Fed alone, the block-data frame must be posted before any later byte arrives.
        EXPECT_EQ(apart.posted, Bytes{0x04}) << row.name << " is taken without waiting for more bytes";
        apart.Feed(acknowledged);
        EXPECT_EQ(apart.posted, (Bytes{0x04, 0x2F})) << row.name;
        EXPECT_EQ(apart.session.Record(), SettingsRecord()) << row.name;
    }
}

TEST(SessionParsing, AReadAllReplyInPiecesIsTakenOnceWhenWhole) {
    ParseFixture f;
    Bytes reply = ReadAllReply(7);
    // In 100-byte pieces only the last feed completes the frame, so nothing may be posted before
    // it.
    for (size_t at = 0; at < reply.size(); at += 100) {
        f.Feed(Bytes(reply.begin() + static_cast<long>(at),
                     reply.begin() + static_cast<long>(std::min(at + 100, reply.size()))));
        if (at + 100 < reply.size()) {
            EXPECT_TRUE(f.posted.empty()) << "nothing is taken before the last piece";
        }
    }
    EXPECT_EQ(f.posted, Bytes{0x03});
    EXPECT_EQ(f.Buffered(), 0u);
    EXPECT_EQ(f.session.Info().FirmwareText(), "V3.1. 4 1");
    // Byte 8 holds the first address byte (10) and byte 27 the last (29), so the 20 address bytes
    // land at Info bytes 8 to 27, after the status bytes.
    EXPECT_EQ(f.session.Info().Bytes()[8], 10);
    EXPECT_EQ(f.session.Info().Bytes()[27], 29);
    EXPECT_EQ(f.session.Record().Bytes()[0], 7);
    // 7 + 436 = 443, which wraps to 187.
    EXPECT_EQ(f.session.Record().Bytes()[436], static_cast<uint8_t>(7 + 436));
}

TEST(SessionParsing, GarbageIsDroppedAndFramesAreTakenInOrder) {
    auto concat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    Bytes badSum = Reply(0x42, {0x01});
    // Byte 5 of a one-data-byte reply is its checksum (F1 DC 02 42 01 sum F2); flipping its low
    // bit leaves a sum that no longer matches.
    badSum[5] ^= 0x01;
    struct Row {
        const char* name;
        Bytes input;
        Bytes posted;
    } rows[] = {
        {"garbage before a frame is dropped byte by byte",
         concat({{0x00, 0x13, 0xF1, 0xF1, 0xDC}, Reply(0x64, {})}),
         {0x24}},
        {"two replies in one read are both taken in order", concat({Reply(0x6F, {}), Reply(0x64, {})}), {0x2F, 0x24}},
        {"a reply with a wrong checksum is not taken", badSum, {}},
        {"a good frame that starts inside a damaged one is found",
         concat({{0xF1, 0xDC, 0x02}, Reply(0x6F, {})}),
         {0x2F}},
    };
    // In the last row a whole frame follows the first F1 DC 02, so the parser must resume its
    // search inside the damaged frame rather than skip a frame's length.
    for (const Row& row : rows) {
        ParseFixture f;
        f.Feed(row.input);
        EXPECT_EQ(f.posted, row.posted) << row.name;
        // The only PAD reply in these rows is the bad-sum one, which is rejected, so record byte 0
        // keeps its default 0.
        EXPECT_EQ(f.session.Record().Bytes()[0], 0) << row.name << ": the PAD byte stays";
        EXPECT_EQ(f.Buffered(), 0u) << row.name;
    }
}

TEST(SessionParsing, RepliesChangeOnlyTheirOwnBytes) {
    ParseFixture f;
    f.Feed(ReadAllReply(0));
    const SettingsRecord before = f.session.Record();
    // Status data 0x40 has bit 6 set, which StatusBit6 reports.
    f.Feed(Reply(0x41, {0x40, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(f.session.Info().StatusBit6());
    EXPECT_EQ(f.session.Record(), before) << "a status reply leaves the record alone";
    f.Feed(Reply(0x42, {0xA5}));
    EXPECT_EQ(f.session.Record().Bytes()[0], 0xA5);
    const SettingsRecord afterPad = f.session.Record();
    f.Feed(Reply(0x44, {0x22, 0x00, 0x03, 0x00}));
    EXPECT_EQ(f.session.Record(), afterPad) << "a block-data reply carries no bytes";
    // Four replies fed, four notices: read-all, status, PAD and block data.
    EXPECT_EQ(f.posted.size(), 4u);
}

TEST(SessionParsing, WritesStayInsideOneBlockAndNeedALink) {
    // A default-built session has no window and no link.
    CDunvelProc session;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Both calls return 0 when nothing was sent.
    EXPECT_EQ(session.WriteBlock(RecordBlock::NETWORK, 0, 4, bytes), 0) << "no link, nothing sent";
    EXPECT_EQ(session.SendReadAll(), 0);
    session.OpenSerial();
    // Length 2 at PAD is refused, so the PAD block holds fewer than 2 bytes.
    EXPECT_EQ(session.WriteBlock(RecordBlock::PAD, 0, 2, bytes), 0) << "a run longer than its block is refused";
    // 0x0031 is not the start of any block, so no write is made.
    EXPECT_EQ(session.WriteBlock(uint16_t{0x0031}, 0, 1, bytes), 0) << "only block starts name a block";
    EXPECT_EQ(session.WriteBlock(RecordBlock::NETWORK, 0, 4, bytes), 0) << "a port that is not open sends nothing";
}

TEST(SessionParsing, ClearingTheSessionZeroesRecordAndInfo) {
    ParseFixture f;
    f.Feed(ReadAllReply(9));
    // MarkConnected is true only the first time after a read-all reply.
    ASSERT_TRUE(f.session.MarkConnected());
    EXPECT_FALSE(f.session.MarkConnected()) << "only the first read-all reply starts the connection";
    // After CloseLinks and ClearSession the link is gone and record and info are back to their
    // defaults.
    f.session.CloseLinks();
    f.session.ClearSession();
    EXPECT_FALSE(f.session.IsConnected());
    EXPECT_EQ(f.session.SerialLink(), nullptr);
    EXPECT_EQ(f.session.Record(), SettingsRecord());
    EXPECT_FALSE(f.session.Info().HasFirmwareVersion());
}
