// The projector page's decisions against a simulated controller on a pseudo-terminal: each
// edit reaches the controller as exactly its own bytes, unchanged fields send nothing, and
// protocol files import and export the command table.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "sim/dunvel/DefaultRecord.h"
#include "utility/config/ProjectorFields.h"
#include "utility/config/ProjectorForm.h"
#include "utility/config/tests/RecordDifferences.h"
#include "utility/link/tests/SimFixture.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;

namespace {
constexpr size_t kProjectorOffset = 40; // PROJECTOR's place in the record

struct Connected {
    explicit Connected(const SettingsRecord& start = sim::DefaultSettingsRecord()) {
        controller = &f.AddSimulator();
        controller->Controller().SetRecord(start);
        f.UsePorts({controller->DevicePath()});
        connected = f.Connect();
        form = std::make_unique<CProjectorForm>(f.form->Session());
        if (connected) form->ShowRecord();
    }
    sim::CSimController& Sim() { return controller->Controller(); }
    bool WaitWrites(size_t n) {
        return f.form->RunUntil([&] { return Sim().WriteLog().size() >= n; }, 10s);
    }
    bool WaitActions(size_t n) {
        return f.form->RunUntil([&] { return Sim().Counters().projectorActions.size() >= n; }, 10s);
    }

    CSimFixture f;
    sim::CDunvelSimulator* controller = nullptr;
    bool connected = false;
    std::unique_ptr<CProjectorForm> form;
};

struct EditCase {
    const char* name;
    std::function<void(CProjectorForm&)> edit;
    uint16_t address; // worked out from the block table: PROJECTOR starts at 0x0100
    size_t count;
};

TEST(ProjectorFormSim, EachEditWritesExactlyItsUnit) {
    const EditCase cases[] = {
        {"baud",
         [](CProjectorForm& p) {
             p.rs.line.baud = 6;
             p.OnBaudChanged();
         },
         0x0100, 1},
        {"parity",
         [](CProjectorForm& p) {
             p.rs.line.parity = 2;
             p.OnLineFormatChanged();
         },
         0x0101, 1},
        {"character view",
         [](CProjectorForm& p) {
             p.rs.asCharacters = !p.rs.asCharacters;
             p.OnCharacterViewClicked();
         },
         0x0102, 1},
        {"name",
         [](CProjectorForm& p) {
             p.name = "Room 101";
             p.OnNameLeft();
         },
         0x0112, 20},
        {"row 1 text",
         [](CProjectorForm& p) {
             p.rs.rows[0].text = "02 50 4F 4E 03";
             p.OnRowTextLeft(0);
         },
         0x0127, 20},
        {"row 5 interval",
         [](CProjectorForm& p) {
             p.rs.rows[4].interval = 7;
             p.OnRowTimingChanged(4);
         },
         0x017A, 1},
        {"row 8 count",
         [](CProjectorForm& p) {
             p.rs.rows[7].count = 3;
             p.OnRowTimingChanged(7);
         },
         0x01B9, 1},
        {"row 6 interval left with its text",
         [](CProjectorForm& p) {
             p.rs.rows[5].interval = 9;
             p.OnRowTextLeft(5);
         },
         0x018F, 1},
        {"LAN address",
         [](CProjectorForm& p) {
             p.lan.address = {10, 1, 2, 3};
             p.lan.addressEmpty = false;
             p.lan.port = 4353;
             p.OnLanSaveClicked();
         },
         0x0103, 6},
        {"input 2",
         [](CProjectorForm& p) {
             p.lan.inputs[1] = "21";
             p.OnInputLeft(2);
         },
         0x010B, 2},
        {"picture target",
         [](CProjectorForm& p) {
             p.lan.video = true;
             p.lan.audio = false;
             p.OnPictureTargetClicked();
         },
         0x0111, 1},
    };
    Connected c;
    ASSERT_TRUE(c.connected);
    c.form->ShowLanRecord(); // the LAN fields too, whatever the type
    size_t writes = 0;
    for (const auto& e : cases) {
        SCOPED_TRACE(e.name);
        const SettingsRecord before = c.Sim().Record();
        e.edit(*c.form);
        ASSERT_TRUE(c.WaitWrites(writes + 1));
        auto log = c.Sim().WriteLog();
        ASSERT_EQ(log.size(), writes + 1);
        writes = log.size();
        EXPECT_EQ(log.back().address, e.address);
        EXPECT_EQ(log.back().bytes.size(), e.count);
        EXPECT_EQ(c.Sim().Record(), c.f.form->Session().Record());
        for (size_t at : RecordDifferences(before, c.Sim().Record())) {
            EXPECT_GE(at, kProjectorOffset + (e.address - 0x0100));
            EXPECT_LT(at, kProjectorOffset + (e.address - 0x0100) + e.count);
        }
    }
}

TEST(ProjectorFormSim, ParityKeepsTheOtherBitsOfTheFormatByte) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    start.StoreByte(RecordBlock::PROJECTOR, 1, 0xE7); // 9 data bits, stop "1.5", parity ODD, bits 5-7 set
    Connected c(start);
    ASSERT_TRUE(c.connected);
    EXPECT_EQ(c.form->rs.line, (LineSelection{4, 1, 3, kParityNone}));
    c.form->rs.line.parity = kParityEven;
    c.form->OnLineFormatChanged();
    ASSERT_TRUE(c.WaitWrites(1));
    EXPECT_EQ(c.Sim().Record().Byte(RecordBlock::PROJECTOR, 1), 0xEF);
}

TEST(ProjectorFormSim, LeavingUnchangedFieldsSendsNothing) {
    Connected c;
    ASSERT_TRUE(c.connected);
    c.form->ShowLanRecord();
    for (int row = 0; row < 8; ++row)
        c.form->OnRowTextLeft(row);
    c.form->OnNameLeft();
    for (int input = 1; input <= 4; ++input)
        c.form->OnInputLeft(input);
    // The test goes after any write on the same line, so its arrival closes the window.
    c.form->OnRsTestClicked(7);
    ASSERT_TRUE(c.WaitActions(1));
    EXPECT_EQ(c.Sim().Counters().projectorActions, (std::vector<uint8_t>{0x22}));
    EXPECT_TRUE(c.Sim().WriteLog().empty());
}

TEST(ProjectorFormSim, TestButtonsWriteAChangedRowFirst) {
    Connected c;
    ASSERT_TRUE(c.connected);
    c.form->rs.rows[2].text = "A B C";
    c.form->OnRsTestClicked(2);
    ASSERT_TRUE(c.WaitActions(1));
    auto log = c.Sim().WriteLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].address, 0x0127 + 2 * 21);
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{3, 'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.Sim().Counters().projectorActions, (std::vector<uint8_t>{0x11}));

    c.form->ShowLanRecord();
    c.form->lan.inputs[3] = "41";
    c.form->OnLanTestClicked(5);
    ASSERT_TRUE(c.WaitActions(2));
    log = c.Sim().WriteLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].address, 0x010F);
    EXPECT_EQ(log[1].bytes, (std::vector<uint8_t>{'4', '1'}));
    EXPECT_EQ(c.Sim().Counters().projectorActions.back(), 0x14);
}

TEST(ProjectorFormSim, EveryRowShowsItsOwnTiming) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    CProjectorFields fields(start);
    for (int row = 0; row < 8; ++row)
        fields.SetCommandTiming(static_cast<ProjectorCommand>(row), static_cast<uint8_t>(row % 4),
                                static_cast<uint8_t>(row + 1));
    Connected c(start);
    ASSERT_TRUE(c.connected);
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(c.form->rs.rows[static_cast<size_t>(row)].count, row % 4) << row;
        EXPECT_EQ(c.form->rs.rows[static_cast<size_t>(row)].interval, row + 1) << row;
    }
}

TEST(ProjectorFormSim, ProtocolFileRoundTripRestoresAllEightRows) {
    testkit::CTempFolder folder;
    Connected c;
    ASSERT_TRUE(c.connected);
    const SettingsRecord original = c.Sim().Record();
    const std::string path = folder.Path() + "/SIM PROJECTOR.ini";
    ASSERT_TRUE(c.form->ExportProtocol(path));

    // Another command set arrives, then the exported file is imported again.
    for (int row = 0; row < 8; ++row) {
        c.form->rs.rows[static_cast<size_t>(row)].text = "FF";
        c.form->OnRowTextLeft(row);
    }
    c.form->rs.line.baud = 0;
    c.form->OnBaudChanged();
    ASSERT_TRUE(c.WaitWrites(9));
    ASSERT_TRUE(c.form->ImportProtocol(path));
    // Name, flags, baud, format, then timing and text of each row, all forced.
    ASSERT_TRUE(c.WaitWrites(9 + 4 + 16));
    SettingsRecord expected = original, now = c.Sim().Record();
    for (int row = 0; row < 8; ++row) {
        auto command = static_cast<ProjectorCommand>(row);
        EXPECT_EQ(CProjectorFields(now).Command(command).bytes, CProjectorFields(expected).Command(command).bytes)
            << "row " << row + 1;
    }
    EXPECT_EQ(c.Sim().Record().Byte(RecordBlock::PROJECTOR, 0), 4); // 9600 again
    EXPECT_EQ(c.form->name, "SIM PROJECTOR");
}

TEST(ProjectorFormSim, AFileWithoutTheSectionImportsTheDefaultLineAndEmptyCommands) {
    testkit::CTempFolder folder;
    SettingsRecord start = sim::DefaultSettingsRecord();
    CProjectorFields(start).SetBaudIndex(11);
    start.StoreByte(RecordBlock::PROJECTOR, 1, 0x1F); // 9 bits, stop "1.5", parity ODD
    start.StoreByte(RecordBlock::PROJECTOR, 2, 0x02); // character view on
    Connected c(start);
    ASSERT_TRUE(c.connected);
    const std::string path = folder.Path() + "/Hall A.ini";
    std::ofstream(path) << "[OTHER]\nPOWER_ON=01\n";
    ASSERT_TRUE(c.form->ImportProtocol(path));
    ASSERT_TRUE(c.WaitWrites(4 + 16));
    SettingsRecord now = c.Sim().Record();
    CProjectorFields fields(now);
    EXPECT_EQ(fields.Name(), "Hall A");
    EXPECT_EQ(fields.BaudIndex(), 4);
    EXPECT_EQ(now.Byte(RecordBlock::PROJECTOR, 1), 0x00);
    EXPECT_FALSE(fields.ShowAsCharacters());
    for (int row = 0; row < 8; ++row)
        EXPECT_TRUE(fields.Command(static_cast<ProjectorCommand>(row)).bytes.empty()) << row;
    EXPECT_FALSE(c.form->rs.asCharacters);
    // The writes were forced: every unit went out, including the rows that were already empty.
    EXPECT_EQ(c.Sim().WriteLog().size(), 20u);
}

TEST(ProjectorFormSim, AnUnreadableFileChangesNothing) {
    Connected c;
    ASSERT_TRUE(c.connected);
    const SettingsRecord before = c.f.form->Session().Record();
    EXPECT_FALSE(c.form->ImportProtocol("/nonexistent/Hall.ini"));
    EXPECT_EQ(c.f.form->Session().Record(), before);
}

TEST(ProjectorFormSim, ALanRecordShowsTheLanPageAndKeepsTheCommandTable) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    CProjectorFields(start).SetLanControl(true);
    Connected c(start);
    ASSERT_TRUE(c.connected);
    EXPECT_TRUE(c.form->LanPageVisible());
    EXPECT_FALSE(c.form->FileButtonsEnabled());
    EXPECT_TRUE(c.form->LanShown());
    EXPECT_EQ(c.form->lan.inputs[2], "31");
    EXPECT_TRUE(c.form->lan.video && c.form->lan.audio);
    EXPECT_EQ(c.form->lan.port, 4352);
    EXPECT_FALSE(c.form->ExportProtocol("/tmp/never-written.ini"));
    EXPECT_EQ(c.f.form->Session().Record(), start);
}

TEST(ProjectorFormSim, CharacterViewRedisplaysTheRows) {
    Connected c;
    ASSERT_TRUE(c.connected);
    EXPECT_EQ(c.form->rs.rows[0].text, "50 57 52 20 4F 4E 0D");
    c.form->rs.asCharacters = true;
    c.form->OnCharacterViewClicked();
    EXPECT_EQ(c.form->rs.rows[0].text, "P W R SP O N 0D");
    ASSERT_TRUE(c.WaitWrites(1));
    EXPECT_EQ(c.Sim().WriteLog()[0].address, 0x0102);
    EXPECT_EQ(c.Sim().WriteLog()[0].bytes, (std::vector<uint8_t>{0x02}));
}
} // namespace
