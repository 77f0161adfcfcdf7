// The whole-configuration file: what it holds, how damaged or foreign files are told apart,
// and what an import would change on this controller or on another one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/tests/TempFolder.h"
#include "sim/dunvel/DefaultRecord.h"
#include "utility/config/ConfigBackup.h"
#include "utility/config/ProjectorFields.h"
#include "utility/config/WebmanFields.h"

using namespace talvo;

namespace {
// Builds a ControllerInfo with the four firmware bytes copied in at offset kFirmware. The default
// {2, 4, 1, 5} is the firmware that the backup text and the import plans below treat as this
// controller's own.
ControllerInfo Info(std::array<uint8_t, 4> firmware = {2, 4, 1, 5}) {
    ControllerInfo info;
    std::copy(firmware.begin(), firmware.end(), info.Bytes().begin() + ControllerInfo::kFirmware);
    return info;
}

// Linear search by id. The pointer aims into the caller's vector, so it stays valid only while
// that vector lives unchanged; nullptr means the id is absent.
const FieldDifference* Find(const std::vector<FieldDifference>& changes, const std::string& id) {
    auto it = std::find_if(changes.begin(), changes.end(), [&](const FieldDifference& d) { return d.id == id; });
    return it == changes.end() ? nullptr : &*it;
}

// A fixed local time on one fixed day, so the SAVED line and the automatic backup names come out
// predictable. tm_year counts from 1900 and tm_mon from 0.
std::time_t At(int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 13, t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
    // -1 lets mktime decide daylight saving itself, so the hour given is kept as local wall-clock
    // time.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(ConfigBackup, FileHoldsRecordFirmwareAndReadableSummary) {
    const SettingsRecord record = sim::DefaultSettingsRecord();
    std::string text = BackupText(record, Info(), At(9, 30, 0));
    // Each line is looked for anywhere in the text, so the test fixes each line's wording but not
    // the order of the lines.
    for (const char* line :
         {"FIRMWARE=V2.4. 1 5", "MAC=00-1A-7E-10-20-30", "SAVED=2026-12-13 09:30:00", "PAD=01", "PWRMACRO=03",
          "NETWORK.IP=192.0.2.50", "PROJECTOR.NAME=SIM PROJECTOR", "PROJECTOR.COMMAND_PON=50 57 52 20 4F 4E 0D",
          "WEBMAN.HOST=monitor.example", "MOTOR.SCREEN_ON_DELAY=2 s"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    BackupFile read;
    // Reading the text back must give the same record byte for byte and the same firmware.
    ASSERT_EQ(ParseBackupText(text, read), BackupReadResult::Ok);
    EXPECT_EQ(read.record, record);
    EXPECT_EQ(read.firmware, (std::array<uint8_t, 4>{2, 4, 1, 5}));
}

TEST(ConfigBackup, DamagedAndForeignFilesAreRefusedWithoutChangingAnything) {
    const std::string good = BackupText(sim::DefaultSettingsRecord(), Info(), At(9, 30, 0));
    // Copies the good file with the first occurrence of from replaced. The EXPECT fails the test
    // when from is missing, so a renamed key cannot quietly turn a case into an unchanged good
    // file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // Foreign covers text that is not this format at all, including an empty file and a later
    // FORMAT number. Damaged covers a file of this format whose block lines or check value do not
    // hold, down to a single changed byte.
    const struct {
        const char* name;
        std::string text;
        BackupReadResult result;
    } cases[] = {
        {"a protocol file", "[PROJECTOR]\nSERIAL_INFO=9600,8,1,0\n", BackupReadResult::Foreign},
        {"an empty file", "", BackupReadResult::Foreign},
        {"a later format", replaced("FORMAT=1", "FORMAT=2"), BackupReadResult::Foreign},
        {"one byte changed", replaced("PWRMACRO=03", "PWRMACRO=07"), BackupReadResult::Damaged},
        {"a block cut short", replaced("PAD=01", "PAD=0"), BackupReadResult::Damaged},
        {"a block missing", replaced("PAD=01", "PADDING=01"), BackupReadResult::Damaged},
        {"not hexadecimal", replaced("PAD=01", "PAD=0G"), BackupReadResult::Damaged},
        {"no check value", replaced("CHECK=", "CHECKED="), BackupReadResult::Damaged},
        {"cut in half", good.substr(0, good.size() / 3), BackupReadResult::Damaged},
    };
    for (const auto& c : cases) {
        BackupFile read;
        // savedAt is preset so the check below proves that a refused file leaves the output
        // untouched rather than partly filled.
        read.savedAt = "untouched";
        EXPECT_EQ(ParseBackupText(c.text, read), c.result) << c.name;
        EXPECT_EQ(read.savedAt, "untouched") << c.name;
        // Every result, each refusal included, must have a message key to show the operator.
        EXPECT_STRNE(BackupReadMessageKey(c.result), "") << c.name;
    }
    BackupFile read;
    // A path that cannot be opened is Unreadable, kept apart from Foreign and Damaged.
    EXPECT_EQ(ReadBackupFile("/nonexistent/settings.ini", read), BackupReadResult::Unreadable);
    // The summary is for reading: editing it changes nothing that is imported.
    EXPECT_EQ(ParseBackupText(replaced("NETWORK.IP=192.0.2.50", "NETWORK.IP=10.0.0.1"), read), BackupReadResult::Ok);
    // The record still equals the defaults: only the block lines, guarded by CHECK, feed the
    // imported record.
    EXPECT_EQ(read.record, sim::DefaultSettingsRecord());
}

TEST(ConfigImportPlan, SameControllerListsChangedFieldsAndWritesOnlyChangedBlocks) {
    const SettingsRecord current = sim::DefaultSettingsRecord();
    BackupFile file;
    // The file starts as a copy of the current record; then two fields are edited, one in
    // PROJECTOR and one in WEBMAN.
    file.record = current;
    file.firmware = {2, 4, 1, 5};
    CProjectorFields(file.record).SetName("Hall B");
    CWebmanFields web(file.record);
    WebmanSettings w = web.Get();
    w.port = 8080;
    web.Apply(w);

    // The MAC and the firmware both match Info(), so neither warning is raised. A false copyIp
    // only matters for another controller's file.
    ImportPlan plan = PlanImport(current, Info(), file, false);
    EXPECT_FALSE(plan.otherController);
    EXPECT_FALSE(plan.firmwareDiffers);
    // Only blocks with a changed byte are listed, in the order shown here.
    EXPECT_EQ(plan.blocks, (std::vector<RecordBlock>{RecordBlock::PROJECTOR, RecordBlock::WEBMAN}));
    ASSERT_EQ(plan.changes.size(), 2u);
    const FieldDifference* name = Find(plan.changes, "PROJECTOR.NAME");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->before, "SIM PROJECTOR");
    EXPECT_EQ(name->after, "Hall B");
    ASSERT_NE(Find(plan.changes, "WEBMAN.PORT"), nullptr);
    // For the same controller, the target is the file's record as it is.
    EXPECT_EQ(plan.target, file.record);

    // One write per listed block, each the whole block: 206 bytes for PROJECTOR and 191 for
    // WEBMAN. WEBMAN is the same 191-byte block that the network page writes at 0x0200.
    std::vector<RecordChange> writes = PlanWrites(plan);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].bytes.size(), 206u);
    EXPECT_EQ(writes[1].bytes.size(), 191u);
    EXPECT_EQ(writes[1].timeoutMs, -1);

    // A controller that reports firmware other than the file's raises firmwareDiffers.
    EXPECT_TRUE(PlanImport(current, Info({2, 5, 0, 0}), file, false).firmwareDiffers);
    // same.firmware stays at its default; an identical record gives no changes and no blocks.
    BackupFile same;
    same.record = current;
    ImportPlan none = PlanImport(current, Info(), same, false);
    EXPECT_TRUE(none.changes.empty());
    EXPECT_TRUE(none.blocks.empty());
}

TEST(ConfigImportPlan, AnotherControllersFileKeepsThisMacAndIpUnlessTicked) {
    SettingsRecord current = sim::DefaultSettingsRecord();
    CNetworkFields here(current);
    NetworkSettings mine = here.Get();
    // Gives this controller a MAC and an IP of its own, so both differ from those in the file's
    // default record.
    mine.mac = {0x00, 0x1A, 0x7E, 0x00, 0x00, 0x99};
    mine.ip = {10, 0, 0, 9};
    here.Apply(mine);

    BackupFile file;
    file.record = sim::DefaultSettingsRecord(); // MAC ...20-30, IP 192.0.2.50, control port 5000
    CNetworkFields theirs(file.record);
    NetworkSettings other = theirs.Get();
    // The control port is the only network field changed in the file, so it must come through
    // while the MAC and IP do not.
    other.controlPort = 6000;
    theirs.Apply(other);

    // With copyIp false, the target keeps this controller's MAC and IP, and ipKept reports that.
    // The kept fields are then equal on both sides, so they are absent from the changes.
    ImportPlan plan = PlanImport(current, Info(), file, false);
    EXPECT_TRUE(plan.otherController);
    EXPECT_TRUE(plan.ipKept);
    NetworkSettings result = CNetworkFields(plan.target).Get();
    EXPECT_EQ(result.mac, mine.mac);
    EXPECT_EQ(result.ip, mine.ip);
    EXPECT_EQ(result.controlPort, 6000);
    EXPECT_EQ(Find(plan.changes, "NETWORK.MAC"), nullptr);
    EXPECT_EQ(Find(plan.changes, "NETWORK.IP"), nullptr);
    EXPECT_NE(Find(plan.changes, "NETWORK.CONTROL_PORT"), nullptr);

    // Ticking copyIp takes the IP from the file; the MAC is kept either way.
    ImportPlan ticked = PlanImport(current, Info(), file, true);
    EXPECT_FALSE(ticked.ipKept);
    EXPECT_EQ(CNetworkFields(ticked.target).Get().ip, (Ipv4{192, 0, 2, 50}));
    EXPECT_EQ(CNetworkFields(ticked.target).Get().mac, mine.mac);
    // The NETWORK block comes last in the write order.
    EXPECT_EQ(ticked.blocks.back(), RecordBlock::NETWORK);
}

TEST(ConfigImportPlan, BitsNoFieldNamesStillShowAsAChange) {
    const SettingsRecord current = sim::DefaultSettingsRecord();
    BackupFile file;
    file.record = current;
    // Sets bit 0x80 in PAD byte 0; with the default 01, the byte becomes 0x01 | 0x80 = 0x81.
    file.record.StoreBit(RecordBlock::PAD, 0, 0x80, true);
    ImportPlan plan = PlanImport(current, Info(), file, false);
    ASSERT_EQ(plan.changes.size(), 1u);
    // No named field covers that bit, so the difference is reported under the block's catch-all
    // id, with the whole byte in hex.
    EXPECT_EQ(plan.changes[0].id, "PAD.OTHER_BYTES");
    EXPECT_EQ(plan.changes[0].before, "01");
    EXPECT_EQ(plan.changes[0].after, "81");
    EXPECT_EQ(plan.blocks, (std::vector<RecordBlock>{RecordBlock::PAD}));
}

TEST(ConfigBackup, AutomaticBackupsAreOneFilePerControllerAndMoment) {
    TempFolder folder;
    const std::string where = folder.path() + "/data/backup";
    const SettingsRecord record = sim::DefaultSettingsRecord();
    // Two saves in the same second: the second gets a _2 suffix instead of overwriting the first.
    // A save one second later gets its own plain name.
    std::string first = SaveAutomaticBackup(where, record, Info(), At(10, 0, 1));
    std::string second = SaveAutomaticBackup(where, record, Info(), At(10, 0, 1));
    std::string third = SaveAutomaticBackup(where, record, Info(), At(10, 0, 2));
    // The name is the MAC as twelve hex digits without separators, an underscore, then the local
    // date and time as yyyymmdd-hhmmss.
    EXPECT_EQ(first, where + "/001A7E102030_20261213-100001.ini");
    EXPECT_EQ(second, where + "/001A7E102030_20261213-100001_2.ini");
    EXPECT_EQ(third, where + "/001A7E102030_20261213-100002.ini");
    BackupFile read;
    ASSERT_EQ(ReadBackupFile(second, read), BackupReadResult::Ok);
    EXPECT_EQ(read.record, record);
    // An empty folder saves nothing and returns an empty path.
    EXPECT_EQ(SaveAutomaticBackup("", record, Info()), "");
}
} // namespace
