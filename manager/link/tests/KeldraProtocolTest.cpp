/*
 * Checks the Keldra datagram codec against hand-written hex. It covers the request builders and
 * the two checksums: the outer one sums from the code byte through the payload and keeps 7 bits,
 * while the inner write checksum is not masked. It also covers the validators of whole datagrams
 * and of inner frames, the hex trace lines, address splitting and the dialog's address check, and
 * the send queue. Most tests are tables of named rows, and each row's name is streamed into its
 * failed expectation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/link/KeldraAddress.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/link/KeldraSendQueue.h"

using namespace talvo::keldra;
using Bytes = std::vector<uint8_t>;

namespace {
// Reads two hex digits at a time and skips single spaces; the loop needs two characters left, so a
// lone trailing digit is dropped, e.g. "F1 13" gives {0xF1, 0x13}.
Bytes Hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// A valid reply of the given code and total length with zero payload.
Bytes Reply(uint8_t code, size_t length) {
    // BuildFrame puts four bytes around the payload (start mark, code, checksum, end mark, as "F1
    // 13 13 FE" shows), so length must be at least 4 or length - 4 wraps.
    Bytes payload(length - 4, 0);
    return BuildFrame(code, payload.data(), payload.size());
}
} // namespace

TEST(KeldraFrames, RequestsAreByteExact) {
    struct Row {
        const char* name;
        Bytes built;
        const char* expected;
    } rows[] = {
        {"connection request has only code and checksum", BuildConnectionRequest(), "F1 13 13 FE"},
        {"status request has only code and checksum", BuildStatusRequest(), "F1 15 15 FE"},
        {"disconnect has only code and checksum", BuildDisconnect(), "F1 14 14 FE"},
        {"keepalive carries the slot number", BuildKeepalive(3), "F1 12 03 15 FE"},
        {"system power on is a 15-byte memory write", BuildMemoryWrite(kAddrSystemPower, 1),
         "F1 1A 0A F0 01 00 00 02 5D 01 01 62 0F 67 FE"},
        {"projector off writes 0x11 to 0x0817", BuildMemoryWrite(kAddrProjectorPower, kProjectorOff),
         "F1 1A 0A F0 01 00 00 08 17 01 11 32 0F 07 FE"},
        {"the outer checksum keeps 7 bits of the sum", BuildFrame(0x55, Hex("40").data(), 1), "F1 55 40 15 FE"},
    };
    // Worked sums: the keepalive's 0x12 + 0x03 = 0x15; the system power write sums 0x1A through
    // 0x0F to 0x1E7, kept as 0x67; the projector write sums to 0x187, kept as 0x07.
    for (const auto& row : rows)
        EXPECT_EQ(row.built, Hex(row.expected)) << row.name;
}

TEST(KeldraFrames, InnerWriteFrameChecksumIsNotMasked) {
    Bytes inner = BuildInnerWrite(kAddrMotorControl, 0x80);
    ASSERT_EQ(inner.size(), kInnerWriteSize);
    // 01 + 06 + 01 + 80 = 0x88: the outer rule would give 0x08
    EXPECT_EQ(inner, Hex("F0 01 00 00 06 00 01 80 88 0F"));
}

TEST(KeldraFrames, ChecksumOfFramesShorterThanFourBytesIsZero) {
    const uint8_t two[] = {0xF1, 0x13};
    const uint8_t three[] = {0xF1, 0x13, 0x13};
    // Below four bytes there is no room for start, code, checksum and end, so the checksum is 0
    // instead of a sum.
    EXPECT_EQ(OuterChecksum(two, 2), 0);
    EXPECT_EQ(OuterChecksum(three, 3), 0);
}

TEST(KeldraDatagramCheck, AcceptsEveryKnownReplyAtItsLength) {
    struct Row {
        uint8_t code;
        size_t length;
    } rows[] = {{0x50, 55}, {0x51, 4},  {0x52, 5},  {0x53, 29}, {0x54, 4},
                {0x55, 8},  {0x56, 74}, {0x60, 18}, {0x61, 5},  {0x70, 21}};
    for (const auto& row : rows) {
        // Reply's payload is all zeros, so each frame's checksum is its code masked to 7 bits, and
        // only the code and total length decide acceptance.
        Bytes frame = Reply(row.code, row.length);
        CheckedFrame checked = CheckDatagram(frame.data(), frame.size());
        EXPECT_TRUE(checked.valid) << std::hex << int(row.code);
        EXPECT_EQ(checked.code, row.code);
        EXPECT_EQ(checked.length, row.length);
    }
}

TEST(KeldraDatagramCheck, RejectsWhatIsNotOneWholeKnownFrame) {
    // 0x55 + 0x04 + 0x05 = 0x5E, so this status reply is valid as written; the unknown-code row
    // also rewrites the checksum to 0x57 + 0x04 + 0x05 = 0x60, so that only the code is wrong.
    Bytes status = Hex("F1 55 04 05 00 00 5E FE");
    Bytes dma = BuildFrame(0x5A, Hex("0A F0 01 00 00 02 5D 01 01 62 0F").data(), 11);
    auto mutate = [](Bytes b, size_t at, uint8_t value) {
        b[at] = value;
        return b;
    };
    auto cut = [](Bytes b, size_t length) {
        b.resize(length);
        return b;
    };
    struct Row {
        const char* name;
        Bytes datagram;
    } rows[] = {
        {"an empty datagram", {}},
        {"a wrong start mark", mutate(status, 0, 0xF0)},
        {"an unknown code", mutate(mutate(status, 1, 0x57), 6, 0x60)},
        {"a request code instead of a reply", Hex("F1 15 15 FE")},
        {"a status reply one byte short", cut(status, 7)},
        {"a wrong end mark", mutate(status, 7, 0xFF)},
        {"a wrong checksum", mutate(status, 6, 0x5F)},
        {"a memory reply whose length byte claims more than the datagram holds", mutate(dma, 2, 0x0B)},
        {"a memory reply cut before its end", cut(dma, dma.size() - 1)},
    };
    for (const auto& row : rows)
        EXPECT_FALSE(CheckDatagram(row.datagram.data(), row.datagram.size()).valid) << row.name;
}

TEST(KeldraDatagramCheck, ReadsOnlyTheFirstOfTwoMessages) {
    // Both frames are valid, yet the check stops after the first: the status code fixes its length
    // at 8, and the trailing bytes do not make the datagram invalid.
    Bytes two = Hex("F1 55 04 05 00 00 5E FE F1 55 00 00 00 00 55 FE");
    CheckedFrame checked = CheckDatagram(two.data(), two.size());
    EXPECT_TRUE(checked.valid);
    EXPECT_EQ(checked.length, 8u);
}

TEST(KeldraDatagramCheck, MemoryReplyLengthComesFromItsLengthByte) {
    Bytes dma = BuildFrame(0x5A, Hex("0A F0 01 00 00 02 5D 01 01 62 0F").data(), 11);
    // The length byte 0x0A counts the ten inner bytes; start mark, code, length byte, checksum and
    // end mark add five, giving 15, which is why 0x0B in the rejection table claims a byte the
    // datagram lacks.
    CheckedFrame checked = CheckDatagram(dma.data(), dma.size());
    EXPECT_TRUE(checked.valid);
    EXPECT_EQ(checked.length, 15u);
}

TEST(KeldraInnerFrameCheck, AcceptsAWriteAndRejectsDamagedOnes) {
    Bytes good = BuildInnerWrite(kAddrMotorControl, 0x02);
    CheckedInner checked = CheckInnerFrame(good.data(), good.size());
    EXPECT_TRUE(checked.valid);
    EXPECT_EQ(checked.address, kAddrMotorControl);
    EXPECT_EQ(checked.length, 10u);
    // Each row breaks one rule of the 10-byte good frame: byte 6 is the count, so 2 would need an
    // eleventh byte; byte 8 is the checksum and byte 9 the end mark.
    auto mutate = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    struct Row {
        const char* name;
        Bytes inner;
    } rows[] = {
        {"a wrong start mark", mutate(0, 0xF1)},         {"fewer than 7 bytes", Bytes(good.begin(), good.begin() + 6)},
        {"a count larger than the frame", mutate(6, 2)}, {"a wrong checksum", mutate(8, 0x00)},
        {"a wrong end mark", mutate(9, 0xFE)},
    };
    for (const auto& row : rows)
        EXPECT_FALSE(CheckInnerFrame(row.inner.data(), row.inner.size()).valid) << row.name;
}

TEST(KeldraTrace, SentAndReceivedFramesAreWrittenInHex) {
    Bytes frame = BuildKeepalive(3);
    EXPECT_EQ(FormatTxTrace(frame.data(), frame.size()), "CSockKELDRA::TxD >> F1 12 03 15 FE\n");
    Bytes inner = BuildInnerWrite(kAddrSystemPower, 1);
    CheckedInner checked = CheckInnerFrame(inner.data(), inner.size());
    // The inner line shows the checked address as eight hex digits and the checked length 10 as
    // three digits, before the raw bytes.
    EXPECT_EQ(FormatInnerTrace(inner.data(), checked),
              "CKeldraComm::RxData :: [0x0000025D][010] >> F0 01 00 00 02 5D 01 01 62 0F\n");
}

TEST(KeldraAddressSplit, HostAndPortFollowTheLastColon) {
    struct Row {
        const char* name;
        const char* text;
        const char* host;
        uint32_t port;
    } rows[] = {
        {"a bare address goes to port 65535", "10.0.0.5", "10.0.0.5", 65535},
        {"a port after the colon is used", "10.0.0.5:5000", "10.0.0.5", 5000},
        {"a port above 65535 is kept so that the socket refuses it", "10.0.0.5:99999", "10.0.0.5", 99999},
        {"the last colon separates the port", "a:b:7000", "a:b", 7000},
        {"a malformed port reads as 0", "room.example:abc", "room.example", 0},
        {"leading digits of a port count", "10.0.0.5:80x", "10.0.0.5", 80},
        {"a negative port is out of range", "10.0.0.5:-1", "10.0.0.5", 0xFFFFFFFFu},
        {"an empty text has an empty host", "", "", 65535},
        {"a port alone has an empty host", ":5000", "", 5000},
        {"a huge port saturates instead of wrapping", "h:99999999999999999999", "h", 0xFFFFFFFFu},
    };
    for (const auto& row : rows) {
        // SplitAddress never refuses: a missing port becomes 65535, parsing keeps leading digits,
        // and -1 or an overlong number ends as 0xFFFFFFFF rather than wrapping into a valid port.
        SiteAddress address = SplitAddress(row.text);
        EXPECT_EQ(address.host, row.host) << row.name;
        EXPECT_EQ(address.port, row.port) << row.name;
    }
}

TEST(KeldraAddress, TheDialogsCheckRefusesAddressesThatCannotReachAController) {
    const struct {
        const char* name;
        const char* text;
        AddressProblem problem;
    } rows[] = {
        {"a bare address goes to port 65535", "10.0.0.5", AddressProblem::None},
        {"a name is looked up afterwards", "room101.campus", AddressProblem::None},
        {"the lowest port", "10.0.0.5:1", AddressProblem::None},
        {"the highest port", "room101.campus:65535", AddressProblem::None},
        {"port above 65535 is refused", "10.0.0.5:65536", AddressProblem::BadPort},
        {"port 0 is refused", "10.0.0.5:0", AddressProblem::BadPort},
        {"a port with letters is refused, not read as its digits", "10.0.0.5:80x", AddressProblem::BadPort},
        {"a word for a port is refused, not sent to port 0", "room.example:abc", AddressProblem::BadPort},
        {"a colon without a port is refused", "10.0.0.5:", AddressProblem::BadPort},
        {"a negative port is refused", "10.0.0.5:-1", AddressProblem::BadPort},
        {"a huge port is refused", "h:99999999999999999999", AddressProblem::BadPort},
        {"a port without a host is refused", ":5000", AddressProblem::NoHost},
        {"nothing at all has no host", "", AddressProblem::NoHost},
    };
    // Valid ports run from 1 through 65535 and must be all digits; an empty host is reported as
    // NoHost even when the port after it is fine.
    for (const auto& row : rows) EXPECT_EQ(CheckAddressForm(row.text), row.problem) << row.name;
}

TEST(KeldraSendQueue, RecordsComeOutWholeAndInOrder) {
    CKeldraSendQueue queue;
    queue.Push(BuildConnectionRequest(), 1000, DEF_KELDRA_TCPMSG_CONNECTION);
    queue.Push(BuildMemoryWrite(kAddrPcPower, 1), 0, DEF_KELDRA_TCPMSG_DMA);
    // Each queued record counts 12 bytes on top of its frame: the 4-byte connection request and
    // the 15-byte memory write give 12 + 4 + 12 + 15 = 43.
    EXPECT_EQ(queue.GetSize(), 12u + 4u + 12u + 15u);
    QueuedMessage first, second, none;
    ASSERT_TRUE(queue.Pop(first));
    EXPECT_EQ(first.bytes, BuildConnectionRequest());
    EXPECT_EQ(first.replyTimeoutMs, 1000u);
    EXPECT_EQ(first.replyCode, DEF_KELDRA_TCPMSG_CONNECTION);
    ASSERT_TRUE(queue.Pop(second));
    EXPECT_EQ(second.bytes, BuildMemoryWrite(kAddrPcPower, 1));
    EXPECT_EQ(second.replyTimeoutMs, 0u);
    // Pop returns false on an empty queue, and Clear drops records not yet popped.
    EXPECT_FALSE(queue.Pop(none));
    queue.Push(BuildStatusRequest(), 1000, DEF_KELDRA_TCPMSG_STATDATA);
    queue.Clear();
    EXPECT_FALSE(queue.Pop(none));
}
