/*
 * Tests the settings record's block layout and the field editors that write into it. Each editor
 * wraps a SettingsRecord, changes its bytes in place and returns a RecordChange naming the block,
 * the distance into it and the bytes to send; the controller address is the block base plus that
 * distance. Records are filled with a pattern or with chosen bytes first, so the tests can prove
 * an edit wrote only its own range and kept the bits it does not own. Further tests cover text and
 * port encodings, the ControllerInfo firmware and status bytes, and completing a MAC address whose
 * last two bytes are zero.
 */
#include <gtest/gtest.h>

#include <functional>

#include "utility/config/BasicFields.h"
#include "utility/config/ControllerInfo.h"
#include "utility/config/MacCompletion.h"
#include "utility/config/NetworkFields.h"
#include "utility/config/ProjectorFields.h"
#include "utility/config/WebmanFields.h"

using namespace talvo;

namespace {
// For example, PROJECTOR base 0x0100 plus distance 18 gives the name's address 0x0112.
uint16_t AddressOf(const RecordChange& change) {
    return static_cast<uint16_t>(GetBlockLayout(change.block).base + change.distance);
}

// Byte i holds (i * 7 + 3) mod 256, so neighbouring bytes differ and an edit that disturbed its
// neighbours would show.
SettingsRecord PatternedRecord() {
    SettingsRecord record;
    std::vector<uint8_t> bytes(SettingsRecord::kSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    record.Assign(bytes.data());
    return record;
}
} // namespace

// Offsets must follow one another in enum order without gaps, and the sizes must sum to kSize.
// Each block's base address must also lead back to that block.
TEST(RecordBlocks, SixBlocksTileTheWholeRecordInAddressOrder) {
    uint16_t expectedOffset = 0;
    for (int i = 0; i < kRecordBlockCount; ++i) {
        const BlockLayout& layout = GetBlockLayout(static_cast<RecordBlock>(i));
        EXPECT_EQ(layout.offset, expectedOffset) << layout.name;
        expectedOffset = static_cast<uint16_t>(expectedOffset + layout.size);
        EXPECT_EQ(FindBlockByBase(layout.base), layout.block);
    }
    EXPECT_EQ(expectedOffset, SettingsRecord::kSize);
}

// From the table: MOTOR ends at 0x0028 (record 10), NETWORK spans 0x0030 to 0x004C (records
// 11-39), PROJECTOR ends at 0x01CD (record 245) and WEBMAN at 0x02BE (record 436). Addresses
// between blocks map nowhere.
TEST(RecordBlocks, AddressesMapInsideTheirBlockAndNowhereElse) {
    struct Row {
        const char* name;
        uint16_t address;
        bool inside;
        uint16_t offset;
    } rows[] = {
        {"the PAD byte is record byte 0", 0x0010, true, 0},
        {"the last MOTOR time is record byte 10", 0x0028, true, 10},
        {"the byte after MOTOR is no block's", 0x0029, false, 0},
        {"the last NETWORK byte is record byte 39", 0x004C, true, 39},
        {"the first byte after NETWORK is no block's", 0x004D, false, 0},
        {"the last PROJECTOR byte is record byte 245", 0x01CD, true, 245},
        {"the last WEBMAN byte is record byte 436", 0x02BE, true, 436},
        {"the address after WEBMAN is no block's", 0x02BF, false, 0},
        {"an address below every block is no block's", 0x000F, false, 0},
    };
    for (const Row& row : rows) {
        auto position = LocateAddress(row.address);
        EXPECT_EQ(position.has_value(), row.inside) << row.name;
        // The offset is checked only where a position is expected.
        if (position && row.inside) {
            EXPECT_EQ(position->offset, row.offset) << row.name;
        }
    }
    // 0x0031 lies inside NETWORK but is not a block's base.
    EXPECT_FALSE(FindBlockByBase(0x0031).has_value()) << "only block starts name a block";
}

// Each edit runs on a fresh patterned record. The change must start at the row's address, carry
// the row's byte count, stay inside its block, and match the record over exactly those bytes.
TEST(SettingsRecordFields, EachEditWritesExactlyItsOwnBytes) {
    struct Row {
        const char* name;
        std::function<RecordChange(SettingsRecord&)> edit;
        uint16_t address;
        size_t count;
    };
    const Row rows[] = {
        {"key beep writes the PAD byte", [](SettingsRecord& r) { return CBasicFields(r).SetKeyBeep(false); }, 0x0010,
         1},
        {"a power-macro box writes the PWRMACRO byte",
         [](SettingsRecord& r) { return CBasicFields(r).SetPowerMacro(PowerMacroBit::StopSwitchesProjector, true); },
         0x0011, 1},
        {"a motor box writes MOTOR byte 0",
         [](SettingsRecord& r) { return CBasicFields(r).SetMotor(MotorFlag::RaiseLiftWhenProjectorOff, false); },
         0x0020, 1},
        {"the lift's projector-on run time is the last MOTOR byte",
         [](SettingsRecord& r) { return CBasicFields(r).SetMotorSeconds(MotorTime::LiftOnRun, 240); }, 0x0028, 1},
        {"applying the network writes all 29 bytes",
         [](SettingsRecord& r) { return CNetworkFields(r).Apply(NetworkSettings{}); }, 0x0030, 29},
        {"the MAC writes NETWORK bytes 0-5",
         [](SettingsRecord& r) {
             return CNetworkFields(r).SetMac({1, 2, 3, 4, 5, 6});
         },
         0x0030, 6},
        {"the baud rate writes PROJECTOR byte 0", [](SettingsRecord& r) { return CProjectorFields(r).SetBaudIndex(4); },
         0x0100, 1},
        {"parity writes PROJECTOR byte 1", [](SettingsRecord& r) { return CProjectorFields(r).SetParityCode(2); },
         0x0101, 1},
        {"the control type writes PROJECTOR byte 2",
         [](SettingsRecord& r) { return CProjectorFields(r).SetLanControl(true); }, 0x0102, 1},
        {"the LAN address and port are written together",
         [](SettingsRecord& r) {
             return CProjectorFields(r).SetLan({10, 0, 0, 9}, 4352);
         },
         0x0103, 6},
        {"input code 3 sits at 0x010D", [](SettingsRecord& r) { return CProjectorFields(r).SetInputCode(3, "31"); },
         0x010D, 2},
        {"the picture target writes byte 17",
         [](SettingsRecord& r) { return CProjectorFields(r).SetPictureTarget('3'); }, 0x0111, 1},
        {"the projector name writes 20 bytes", [](SettingsRecord& r) { return CProjectorFields(r).SetName("Beamer"); },
         0x0112, 20},
        {"timing of command 0 writes its first byte",
         [](SettingsRecord& r) { return CProjectorFields(r).SetCommandTiming(ProjectorCommand::PowerOn, 1, 3); },
         0x0126, 1},
        {"the text of command 7 writes its last 20 bytes",
         [](SettingsRecord& r) { return CProjectorFields(r).SetCommandBytes(ProjectorCommand::PictureShow, {'A'}); },
         0x0127 + 21 * 7, 20},
        {"applying web monitoring writes all 191 bytes",
         [](SettingsRecord& r) { return CWebmanFields(r).Apply(WebmanSettings{}); }, 0x0200, 191},
    };
    for (const Row& row : rows) {
        SettingsRecord record = PatternedRecord();
        const SettingsRecord before = record;
        RecordChange change = row.edit(record);
        EXPECT_EQ(AddressOf(change), row.address) << row.name;
        ASSERT_EQ(change.bytes.size(), row.count) << row.name;
        const auto& layout = GetBlockLayout(change.block);
        // Record index of the first written byte: block offset plus distance.
        size_t first = layout.offset + change.distance;
        EXPECT_LE(change.distance + change.bytes.size(), layout.size) << row.name << ": stays inside its block";
        for (size_t i = 0; i < SettingsRecord::kSize; ++i) {
            if (i >= first && i < first + row.count) {
                EXPECT_EQ(record.Bytes()[i], change.bytes[i - first]) << row.name << " byte " << i;
            } else {
                EXPECT_EQ(record.Bytes()[i], before.Bytes()[i]) << row.name << ": untouched byte " << i;
            }
        }
    }
}

TEST(SettingsRecordFields, BitEditsKeepTheBitsTheyDoNotOwn) {
    SettingsRecord record;
    CProjectorFields projector(record);
    // In the format byte, bit 0 means 9 data bits, bits 1-2 hold the stop code (3 → 0x06) and bits
    // 3-4 the parity code (2 → 0x10). Setting parity 1 and then 2 must leave only the second.
    projector.SetDataBits(9);
    projector.SetStopBitsCode(3);
    projector.SetParityCode(1);
    projector.SetParityCode(2);
    EXPECT_EQ(projector.DataBits(), 9);
    EXPECT_EQ(projector.StopBitsCode(), 3);
    EXPECT_EQ(projector.ParityCode(), 2);
    EXPECT_EQ(record.Byte(RecordBlock::PROJECTOR, 1), 0x01 | 0x06 | 0x10);

    // Key beep is bit 0 of PAD. 0xFE becomes 0xFF with beep on and goes back to 0xFE, with the
    // high bits kept; the returned change carries the whole byte.
    record.StoreByte(RecordBlock::PAD, 0, 0xFE);
    RecordChange beep = CBasicFields(record).SetKeyBeep(true);
    EXPECT_EQ(beep.bytes, std::vector<uint8_t>{0xFF});
    CBasicFields(record).SetKeyBeep(false);
    EXPECT_EQ(record.Byte(RecordBlock::PAD, 0), 0xFE);

    // DHCP sets bit 0 of the network flags byte while bits 4-7 stay set: 0xF0 → 0xF1.
    record.StoreByte(RecordBlock::NETWORK, CNetworkFields::kFlags, 0xF0);
    NetworkSettings settings;
    settings.dhcp = true;
    CNetworkFields(record).Apply(settings);
    EXPECT_EQ(record.Byte(RecordBlock::NETWORK, CNetworkFields::kFlags), 0xF1);
}

// The gateway occupies NETWORK bytes 11-14 and the mask starts at 15. The control port is
// little-endian at 27-28, so 0x1234 becomes 0x34, 0x12.
TEST(SettingsRecordFields, NetworkKeepsTheGatewayBeforeTheSubnetMask) {
    SettingsRecord record;
    NetworkSettings s;
    s.ip = {192, 168, 1, 50};
    s.gateway = {192, 168, 1, 1};
    s.subnetMask = {255, 255, 255, 0};
    s.controlPort = 0x1234;
    RecordChange change = CNetworkFields(record).Apply(s);
    EXPECT_EQ(change.timeoutMs, 0) << "the network settings are written without waiting";
    EXPECT_EQ(record.Byte(RecordBlock::NETWORK, 11), 192);
    EXPECT_EQ(record.Byte(RecordBlock::NETWORK, 14), 1);
    EXPECT_EQ(record.Byte(RecordBlock::NETWORK, 15), 255);
    EXPECT_EQ(record.Byte(RecordBlock::NETWORK, 27), 0x34);
    EXPECT_EQ(record.Byte(RecordBlock::NETWORK, 28), 0x12);
    NetworkSettings back = CNetworkFields(record).Get();
    EXPECT_EQ(back.gateway, s.gateway);
    EXPECT_EQ(back.subnetMask, s.subnetMask);
}

// The name field holds at most 19 text bytes and always ends in a zero byte.
TEST(SettingsRecordFields, TextFieldsStayTerminatedInsideTheirWidth) {
    struct Row {
        const char* name;
        std::string text;
        std::string stored;
    } rows[] = {
        {"a short name is kept", "Hall A", "Hall A"},
        {"nineteen bytes fit", std::string(19, 'x'), std::string(19, 'x')},
        {"twenty bytes are cut to nineteen", std::string(20, 'y'), std::string(19, 'y')},
        {"a cut never splits a character", std::string(18, 'z') + "\xEA\xB0\x80", std::string(18, 'z')},
    };
    for (const Row& row : rows) {
        SettingsRecord record;
        CProjectorFields projector(record);
        RecordChange change = projector.SetName(row.text);
        EXPECT_EQ(projector.Name(), row.stored) << row.name;
        EXPECT_EQ(change.bytes.back(), 0) << row.name;
    }
}

// The port is taken after the last colon, so "fe80::1:443" gives 443 = 0x01BB. No colon means port
// 80. An empty, zero, non-numeric or over-range port is written as 0. The text shown again leaves
// out ports 80 and 0.
TEST(SettingsRecordFields, WebMonitoringServerTextGivesHostAndPort) {
    struct Row {
        const char* text;
        const char* host;
        uint8_t portLow, portHigh; // WEBMAN bytes 1-2 as written
        const char* shown;
    } rows[] = {
        {"monitor.example", "monitor.example", 0x50, 0x00, "monitor.example"},
        {"monitor.example:8080", "monitor.example", 0x90, 0x1F, "monitor.example:8080"},
        {"monitor.example:80", "monitor.example", 0x50, 0x00, "monitor.example"},
        {"host:", "host", 0x00, 0x00, "host"},
        {"host:0", "host", 0x00, 0x00, "host"},
        {"host:abc", "host", 0x00, 0x00, "host"},
        {"host:70000", "host", 0x00, 0x00, "host"},
        {"fe80::1:443", "fe80::1", 0xBB, 0x01, "fe80::1:443"},
    };
    for (const Row& row : rows) {
        SettingsRecord record;
        MonitoringServer server = ParseMonitoringServer(row.text);
        EXPECT_EQ(server.host, row.host) << row.text;
        WebmanSettings s{true, server.port, server.host, "/report.php", "room-101"};
        RecordChange change = CWebmanFields(record).Apply(s);
        ASSERT_EQ(change.bytes.size(), 191u);
        EXPECT_EQ(change.bytes[1], row.portLow) << row.text;
        EXPECT_EQ(change.bytes[2], row.portHigh) << row.text;
        WebmanSettings back = CWebmanFields(record).Get();
        EXPECT_EQ(MonitoringServerText(back.host, back.port), row.shown) << row.text;
        EXPECT_TRUE(back.reporting);
        EXPECT_EQ(back.pagePath, "/report.php");
        EXPECT_EQ(back.uniqueIndex, "room-101");
        // In WEBMAN, the page path starts at byte 63 and the unique index at byte 127.
        EXPECT_EQ(record.Byte(RecordBlock::WEBMAN, 63), '/');
        EXPECT_EQ(record.Byte(RecordBlock::WEBMAN, 127), 'r');
    }
}

// Input2 is command 3, so its entry sits at PROJECTOR offset 38 + 21 * 3 = 101. The timing byte
// packs the count in the high nibble and the interval in the low nibble (3, 9 → 0x39), and a
// length byte of 5 follows.
TEST(SettingsRecordFields, CommandEntriesSplitCountIntervalAndBytes) {
    SettingsRecord record;
    CProjectorFields projector(record);
    projector.SetCommandTiming(ProjectorCommand::Input2, 3, 9);
    projector.SetCommandBytes(ProjectorCommand::Input2, {0x02, 'I', 'N', '2', 0x03});
    RsCommandEntry entry = projector.Command(ProjectorCommand::Input2);
    EXPECT_EQ(entry.sendCountCode, 3);
    EXPECT_EQ(entry.intervalCode, 9);
    EXPECT_EQ(entry.bytes, (std::vector<uint8_t>{0x02, 'I', 'N', '2', 0x03}));
    EXPECT_EQ(record.Byte(RecordBlock::PROJECTOR, 38 + 21 * 3), 0x39);
    EXPECT_EQ(record.Byte(RecordBlock::PROJECTOR, 38 + 21 * 3 + 1), 5);
}

TEST(SettingsRecordFields, ChangedTellsWhetherTheRecordDiffered) {
    SettingsRecord record;
    EXPECT_TRUE(CBasicFields(record).SetMotorSeconds(MotorTime::ScreenOnRun, 30).changed);
    // Setting the value the record already holds reports no change.
    EXPECT_FALSE(CBasicFields(record).SetMotorSeconds(MotorTime::ScreenOnRun, 30).changed);
}

// The firmware text is built from info bytes 28-31; a fresh ControllerInfo reports no version.
TEST(ControllerInfoFields, FirmwareTextAndStatus) {
    ControllerInfo info;
    EXPECT_FALSE(info.HasFirmwareVersion());
    info.Bytes()[28] = 2;
    info.Bytes()[29] = 1;
    info.Bytes()[30] = 3;
    info.Bytes()[31] = 17;
    EXPECT_EQ(info.FirmwareText(), "V2.1. 317");
    EXPECT_TRUE(info.HasFirmwareVersion());

    const uint8_t status[8] = {0x40, 1, 2, 3, 4, 5, 6, 7};
    // Returns true only when the status bytes differ from those held.
    EXPECT_TRUE(info.SetStatus(status));
    EXPECT_FALSE(info.SetStatus(status)) << "equal status bytes are left untouched";
    // Bit 6 of the first status byte, set here by 0x40.
    EXPECT_TRUE(info.StatusBit6());
}

// Each number is taken mod 255: 256 gives 1, 509 gives 254, 510 gives 0 and 0x7FFFFFFF gives 127.
TEST(MacCompletion, ZeroLastBytesGetRandomValuesBelow255) {
    // Byte 4 takes the first number, byte 5 the second, each mod 255.
    struct Row {
        int first, second;
        uint8_t byte4, byte5;
    } rows[] = {
        {254, 255, 254, 0}, {255, 254, 0, 254}, {256, 509, 1, 254}, {510, 0, 0, 0}, {0x7FFFFFFF, 1, 127, 1},
    };
    for (const Row& row : rows) {
        SettingsRecord record;
        CNetworkFields(record).SetMac({0x00, 0x1A, 0x2B, 0x3C, 0x00, 0x00});
        std::vector<int> numbers{row.first, row.second};
        size_t used = 0;
        // An injected number source; used counts the calls made to it.
        auto change = CompleteMacAddress(record, [&] { return numbers.at(used++); });
        ASSERT_TRUE(change.has_value());
        EXPECT_EQ(used, 2u) << "one number per byte";
        EXPECT_EQ(AddressOf(*change), 0x0030);
        ASSERT_EQ(change->bytes.size(), 6u);
        EXPECT_EQ(change->bytes, (std::vector<uint8_t>{0x00, 0x1A, 0x2B, 0x3C, row.byte4, row.byte5}))
            << row.first << ", " << row.second;
        // This change carries a timeout of -1, unlike the network Apply's 0.
        EXPECT_EQ(change->timeoutMs, -1);
    }
    SettingsRecord record;
    CNetworkFields(record).SetMac({0x00, 0x1A, 0x2B, 0x3C, 0x00, 0x00});
    // Without a source the C library generator is used, so only the below-255 bound can be
    // checked.
    auto seeded = CompleteMacAddress(record);
    ASSERT_TRUE(seeded.has_value()) << "the C library's generator stands in when no source is given";
    EXPECT_LT(seeded->bytes[4], 255);
    EXPECT_LT(seeded->bytes[5], 255);

    CNetworkFields(record).SetMac({0, 0, 0, 0, 0, 1});
    // A MAC whose byte 5 is non-zero gets no change.
    EXPECT_FALSE(CompleteMacAddress(record, [] { return 7; }).has_value()) << "a MAC with a non-zero byte 5 is kept";
}
