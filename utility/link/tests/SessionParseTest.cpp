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
Bytes Reply(uint8_t code, const Bytes& data) {
    return BuildFrame(code, data.data(), data.size());
}

Bytes ReadAllReply(uint8_t fill) {
    Bytes data{3, 1, 4, 1};
    for (int i = 0; i < 20; ++i)
        data.push_back(static_cast<uint8_t>(10 + i));
    for (size_t i = 0; i < SettingsRecord::kSize; ++i)
        data.push_back(static_cast<uint8_t>(fill + i));
    return Reply(0x43, data);
}

struct ParseFixture {
    CEventLoop loop;
    std::vector<uint8_t> posted;
    WindowHandle window = CMessageWindow::Create(loop, [this](MessageId m, uintptr_t w, intptr_t) {
        if (m == RWM_DUNVEL__RXDATA) posted.push_back(static_cast<uint8_t>(w));
    });
    CDunvelProc session{window};

    ParseFixture() { session.OpenSerial(); }
    void Feed(const Bytes& bytes) {
        session.SerialLink()->ReceiveBuffer().append(bytes.data(), static_cast<uint32_t>(bytes.size()));
        session.ProcessSerialInput();
        loop.runFor(5ms);
    }
    uint32_t Buffered() { return session.SerialLink()->ReceiveBuffer().size(); }
};
} // namespace

TEST(SessionParsing, AReadAllReplyInPiecesIsTakenOnceWhenWhole) {
    ParseFixture f;
    Bytes reply = ReadAllReply(7);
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
    EXPECT_EQ(f.session.Info().Bytes()[8], 10);
    EXPECT_EQ(f.session.Info().Bytes()[27], 29);
    EXPECT_EQ(f.session.Record().Bytes()[0], 7);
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
    for (const Row& row : rows) {
        ParseFixture f;
        f.Feed(row.input);
        EXPECT_EQ(f.posted, row.posted) << row.name;
        EXPECT_EQ(f.session.Record().Bytes()[0], 0) << row.name << ": the PAD byte stays";
        EXPECT_EQ(f.Buffered(), 0u) << row.name;
    }
}

TEST(SessionParsing, RepliesChangeOnlyTheirOwnBytes) {
    ParseFixture f;
    f.Feed(ReadAllReply(0));
    const SettingsRecord before = f.session.Record();
    f.Feed(Reply(0x41, {0x40, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(f.session.Info().StatusBit6());
    EXPECT_EQ(f.session.Record(), before) << "a status reply leaves the record alone";
    f.Feed(Reply(0x42, {0xA5}));
    EXPECT_EQ(f.session.Record().Bytes()[0], 0xA5);
    f.Feed(Reply(0x44, {0x22, 0x00, 0x03, 0x00, 0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(f.session.Record().Bytes()[4], 0xAA) << "address 0x0022 is MOTOR byte 2, record byte 4";
    EXPECT_EQ(f.session.Record().Bytes()[6], 0xCC);
    const SettingsRecord afterBlock = f.session.Record();
    f.Feed(Reply(0x44, {0x27, 0x00, 0x03, 0x00, 1, 2, 3}));
    EXPECT_EQ(f.session.Record(), afterBlock) << "a run that would leave its block is not copied";
    EXPECT_EQ(f.posted.size(), 5u);
}

TEST(SessionParsing, WritesStayInsideOneBlockAndNeedALink) {
    CDunvelProc session;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(session.WriteBlock(RecordBlock::NETWORK, 0, 4, bytes), 0) << "no link, nothing sent";
    EXPECT_EQ(session.SendReadAll(), 0);
    session.OpenSerial();
    EXPECT_EQ(session.WriteBlock(RecordBlock::PAD, 0, 2, bytes), 0) << "a run longer than its block is refused";
    EXPECT_EQ(session.WriteBlock(uint16_t{0x0031}, 0, 1, bytes), 0) << "only block starts name a block";
    EXPECT_EQ(session.WriteBlock(RecordBlock::NETWORK, 0, 4, bytes), 0) << "a port that is not open sends nothing";
}

TEST(SessionParsing, ClearingTheSessionZeroesRecordAndInfo) {
    ParseFixture f;
    f.Feed(ReadAllReply(9));
    ASSERT_TRUE(f.session.MarkConnected());
    EXPECT_FALSE(f.session.MarkConnected()) << "only the first read-all reply starts the connection";
    f.session.CloseLinks();
    f.session.ClearSession();
    EXPECT_FALSE(f.session.IsConnected());
    EXPECT_EQ(f.session.SerialLink(), nullptr);
    EXPECT_EQ(f.session.Record(), SettingsRecord());
    EXPECT_FALSE(f.session.Info().HasFirmwareVersion());
}
