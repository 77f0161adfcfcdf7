// The whole configuration against simulated controllers: export, factory reset, import;
// cloning onto another controller; the automatic backup before a factory reset.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/dunvel/DefaultRecord.h"
#include "utility/config/BasicFields.h"
#include "utility/config/ConfigTransfer.h"
#include "utility/config/ProjectorFields.h"
#include "utility/config/WebmanFields.h"
#include "utility/link/tests/SimFixture.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;

namespace {
// A room set up by a technician: every block differs from the factory settings, the
// network identity (MAC address) excepted.
SettingsRecord SetUpRoom(const MacAddress& mac, const Ipv4& ip, const char* name) {
    // The first test expects an import after a factory reset to write six blocks, so the changes
    // below must together touch six blocks of the defaults.
    SettingsRecord record = sim::DefaultSettingsRecord();
    CBasicFields basic(record);
    basic.SetKeyBeep(false);
    basic.SetPowerMacro(PowerMacroBit::StopSwitchesProjector, true);
    basic.SetMotorSeconds(MotorTime::LiftOffRun, 60);
    CNetworkFields network(record);
    NetworkSettings n = network.Get();
    // The MAC and IP come from the caller. kFactoryMac keeps the default identity, while distinct
    // MACs make two rooms different controllers.
    n.mac = mac;
    n.ip = ip;
    n.controlPort = 5100;
    network.Apply(n);
    CProjectorFields projector(record);
    projector.SetName(name);
    projector.SetCommandBytes(ProjectorCommand::Input3, {0x02, 'I', 'N', '3', 0x03});
    CWebmanFields web(record);
    WebmanSettings w = web.Get();
    // uniqueIndex is set to the name, so cloning can be checked in both PROJECTOR and WEBMAN.
    w.uniqueIndex = name;
    web.Apply(w);
    return record;
}

// The same MAC as the default record, so after a factory reset the controller still counts as the
// one the file came from.
const MacAddress kFactoryMac = {0x00, 0x1A, 0x7E, 0x10, 0x20, 0x30};

// Pumps the form's events for up to 15 s until the simulator has logged at least n writes; returns
// false on timeout.
bool WaitWrites(CSimFixture& f, sim::CDunvelSimulator& s, size_t n) {
    return f.form->RunUntil([&] { return s.Controller().WriteLog().size() >= n; }, 15s);
}

TEST(ConfigTransferSim, ExportFactoryResetImportRestoresTheRecord) {
    CTempFolder folder;
    CSimFixture f;
    auto& room = f.AddSimulator();
    const SettingsRecord configured = SetUpRoom(kFactoryMac, {192, 0, 2, 77}, "Room 204");
    room.Controller().SetRecord(configured);
    f.UsePorts({room.DevicePath()});
    ASSERT_TRUE(f.Connect());
    CDunvelProc& session = f.form->Session();
    const std::string file = folder.Path() + "/room204.ini";
    ASSERT_TRUE(ExportConfiguration(session, file));

    // The automatic backup taken before the reset holds the same record.
    std::string backup = BackupConnectedController(session, folder.Path() + "/backup");
    // An empty path would mean no backup was written.
    ASSERT_FALSE(backup.empty());
    // The reset ends the connection, so the test waits for the disconnect before checking that the
    // simulator holds the defaults again.
    ASSERT_EQ(session.SendFactoryReset(), 1);
    ASSERT_TRUE(f.form->RunUntil([&] { return !session.IsConnected(); }, 10s));
    ASSERT_EQ(room.Controller().Record(), sim::DefaultSettingsRecord());

    // Reconnecting reads the reset record into the session, which becomes the current side of the
    // plan.
    ASSERT_TRUE(f.Connect());
    BackupFile read;
    ASSERT_EQ(ReadBackupFile(file, read), BackupReadResult::Ok);
    ImportPlan plan = PlanImport(session.Record(), session.Info(), read, false);
    // The MAC matches the file's, so the file counts as this controller's own.
    EXPECT_FALSE(plan.otherController);
    EXPECT_EQ(plan.blocks.size(), 6u);
    // The return value counts the block writes sent, one per planned block.
    EXPECT_EQ(ApplyImportPlan(session, plan), 6);
    ASSERT_TRUE(WaitWrites(f, room, 6));
    EXPECT_EQ(room.Controller().Record(), configured);
    EXPECT_EQ(session.Record(), configured);
    // Only whole blocks, each once.
    auto log = room.Controller().WriteLog();
    // Six log entries for six blocks: no block is split into pieces and none is repeated. The last
    // entry is the 29-byte NETWORK block at 0x0030.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log.back().address, 0x0030);
    EXPECT_EQ(log.back().bytes.size(), 29u);

    BackupFile saved;
    ASSERT_EQ(ReadBackupFile(backup, saved), BackupReadResult::Ok);
    // The backup taken before the reset holds the configured record, not the defaults.
    EXPECT_EQ(saved.record, configured);

    // Importing the same file again changes nothing and sends nothing.
    ImportPlan again = PlanImport(session.Record(), session.Info(), read, false);
    EXPECT_TRUE(again.changes.empty());
    // Nothing differs, so nothing is sent.
    EXPECT_EQ(ApplyImportPlan(session, again), 0);
}

TEST(ConfigTransferSim, CloningKeepsTheTargetsMacAndIp) {
    CTempFolder folder;
    CSimFixture f;
    auto& source = f.AddSimulator();
    auto& target = f.AddSimulator();
    const SettingsRecord sourceRecord = SetUpRoom({0x00, 0x1A, 0x7E, 0x01, 0x02, 0x03}, {192, 0, 2, 11}, "Room A");
    const SettingsRecord targetRecord = SetUpRoom({0x00, 0x1A, 0x7E, 0x04, 0x05, 0x06}, {192, 0, 2, 12}, "Room B");
    source.Controller().SetRecord(sourceRecord);
    target.Controller().SetRecord(targetRecord);

    f.UsePorts({source.DevicePath()});
    ASSERT_TRUE(f.Connect());
    const std::string file = folder.Path() + "/roomA.ini";
    ASSERT_TRUE(ExportConfiguration(f.form->Session(), file));
    // Disconnects before switching ports, so the second Connect reaches the target only.
    f.form->Disconnect();

    f.UsePorts({target.DevicePath()});
    ASSERT_TRUE(f.Connect());
    CDunvelProc& session = f.form->Session();
    ASSERT_EQ(session.Record(), targetRecord);
    BackupFile read;
    ASSERT_EQ(ReadBackupFile(file, read), BackupReadResult::Ok);
    // Different MACs make this another controller's file. copyIp false keeps the target's MAC and
    // IP.
    ImportPlan plan = PlanImport(session.Record(), session.Info(), read, false);
    EXPECT_TRUE(plan.otherController);
    ASSERT_GT(ApplyImportPlan(session, plan), 0);
    // Waits for as many writes as the plan has blocks.
    ASSERT_TRUE(WaitWrites(f, target, plan.blocks.size()));

    SettingsRecord now = target.Controller().Record();
    NetworkSettings network = CNetworkFields(now).Get();
    EXPECT_EQ(network.mac, (MacAddress{0x00, 0x1A, 0x7E, 0x04, 0x05, 0x06}));
    EXPECT_EQ(network.ip, (Ipv4{192, 0, 2, 12}));
    EXPECT_EQ(CProjectorFields(now).Name(), "Room A");
    EXPECT_EQ(CWebmanFields(now).Get().uniqueIndex, "Room A");
    // Exporting read the source without writing to it.
    EXPECT_TRUE(source.Controller().WriteLog().empty());
}

TEST(ConfigTransferSim, TheFormSavesTheSettingsBeforeAFactoryReset) {
    CTempFolder folder;
    CSimFixture f;
    auto& room = f.AddSimulator();
    const SettingsRecord configured = SetUpRoom(kFactoryMac, {192, 0, 2, 77}, "Room 204");
    room.Controller().SetRecord(configured);
    f.UsePorts({room.DevicePath()});
    // The backup folder is set before the reset is clicked; the file lands there, named after the
    // controller's MAC.
    f.form->Logic().SetBackupFolder(folder.Path() + "/backup");
    ASSERT_TRUE(f.Connect());
    // The form asks before resetting, and this answer lets ClickFactoryReset go on.
    f.form->SetAnswer(true); // the reset is asked first
    f.form->Logic().ClickFactoryReset();
    // The backup checked below holds the configured record, so it was read before the reset took
    // effect.
    ASSERT_TRUE(f.form->RunUntil([&] { return room.Controller().Counters().factoryResets == 1; }, 10s));
    const std::string saved = f.form->Logic().LastBackup();
    ASSERT_FALSE(saved.empty());
    // rfind at position 0 is a prefix test: the path must start with the folder and this
    // controller's MAC.
    EXPECT_EQ(saved.rfind(folder.Path() + "/backup/001A7E102030_", 0), 0u) << saved;
    BackupFile read;
    ASSERT_EQ(ReadBackupFile(saved, read), BackupReadResult::Ok);
    EXPECT_EQ(read.record, configured);
    EXPECT_EQ(read.firmware, sim::DefaultFirmwareVersion());
    // Once the acknowledgement ended the connection there is nothing left to save.
    ASSERT_TRUE(f.form->RunUntil([&] { return !f.form->Session().IsConnected(); }, 10s));
    // With no connection, SaveSettingsBackup writes nothing, returns an empty path and leaves
    // LastBackup as it was.
    EXPECT_EQ(f.form->Logic().SaveSettingsBackup(), "");
    EXPECT_EQ(f.form->Logic().LastBackup(), saved);
}

TEST(ConfigTransferSim, NothingIsSavedOrExportedWithoutAController) {
    CTempFolder folder;
    CSimFixture f;
    // The fixture has no simulator and never connects, so the session has no controller.
    EXPECT_EQ(BackupConnectedController(f.form->Session(), folder.Path()), "");
    EXPECT_FALSE(ExportConfiguration(f.form->Session(), folder.Path() + "/x.ini"));
    // A refused export must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/x.ini"));
}
} // namespace
