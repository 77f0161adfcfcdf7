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
// Record offset of the PROJECTOR block, so a block address maps to a record index as 40 + (address
// - 0x0100); the name at 0x0112, for instance, covers record bytes 58 to 77.
constexpr size_t kProjectorOffset = 40; // PROJECTOR's place in the record

// Messages in English, from the language file in the source tree.
struct English {
    // Points the message lookup at the utility language files under the resource folder and
    // selects English, so refusal and import texts below can be searched for English words such as
    // "Power on" and "[PROJECTOR]".
    English() {
        LanguageSource source;
        source.subFolder = "utility";
        source.fallbackName = "";
        source.baseFolder = TALVO_RESOURCES_DIR;
        SetLanguageSource(source);
        SetLanguage("English");
    }
};
// A namespace-scope object, so its constructor runs during static initialisation, before any test
// in this file asks the page for a message.
const English g_english;

struct Connected {
    // Loads the start record into the simulated controller before connecting, so the page reads
    // that record on connection. The page is built on the connected session and fills its boxes
    // only when the connection came up, which is why every test asserts connected first.
    explicit Connected(const SettingsRecord& start = sim::DefaultSettingsRecord()) {
        controller = &f.AddSimulator();
        controller->Controller().SetRecord(start);
        f.UsePorts({controller->DevicePath()});
        connected = f.Connect();
        form = std::make_unique<CProjectorForm>(f.form->Session());
        if (connected) form->ShowRecord();
    }
    sim::CSimController& Sim() { return controller->Controller(); }
    // Runs the fixture's event loop until the simulator has logged at least n writes, giving up
    // after ten seconds. The log is cumulative over the connection, so callers pass the running
    // total, not the writes of one step.
    bool WaitWrites(size_t n) {
        return f.form->RunUntil([&] { return Sim().WriteLog().size() >= n; }, 10s);
    }
    // The same wait for projector test actions. An action goes out after any write already queued
    // on the line, so its arrival also settles whether earlier writes happened.
    bool WaitActions(size_t n) {
        return f.form->RunUntil([&] { return Sim().Counters().projectorActions.size() >= n; }, 10s);
    }

    CSimFixture f;
    sim::CDunvelSimulator* controller = nullptr;
    bool connected = false;
    std::unique_ptr<CProjectorForm> form;
};

// One page edit, the controller address its single write must start at, and the number of bytes
// that write must carry.
struct EditCase {
    const char* name;
    std::function<void(CProjectorForm&)> edit;
    uint16_t address; // worked out from the block table: PROJECTOR starts at 0x0100
    size_t count;
};

// Runs every edit in turn on one connection. Each must add exactly one write with the case's
// address and length, keep the session's record equal to the controller's, and change no record
// byte outside the written range.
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
             // The name is one 20-byte field at 0x0112, written whole even for a shorter name.
             p.name = "Room 101";
             p.OnNameLeft();
         },
         0x0112, 20},
        {"row 1 text",
         [](CProjectorForm& p) {
             // Row 1's text field starts at 0x0127, right after its timing byte at 0x0126.
             p.rs.rows[0].text = "02 50 4F 4E 03";
             p.OnRowTextLeft(0);
         },
         0x0127, 20},
        {"row 5 interval",
         [](CProjectorForm& p) {
             // Command entries start at 0x0126 and take 21 bytes each, a timing byte then 20 text
             // bytes, so row 5 (index 4) has its timing at 0x0126 + 4 * 21 = 0x017A.
             p.rs.rows[4].interval = 7;
             p.OnRowTimingChanged(4);
         },
         0x017A, 1},
        {"row 8 count",
         [](CProjectorForm& p) {
             // Row 8 (index 7) has its timing byte at 0x0126 + 7 * 21 = 0x01B9; count and interval
             // share that one byte.
             p.rs.rows[7].count = 3;
             p.OnRowTimingChanged(7);
         },
         0x01B9, 1},
        {"row 6 interval left with its text",
         [](CProjectorForm& p) {
             // Only the interval changed, so leaving the text box writes just the timing byte at
             // 0x0126 + 5 * 21 = 0x018F; the unchanged text sends nothing.
             p.rs.rows[5].interval = 9;
             p.OnRowTextLeft(5);
         },
         0x018F, 1},
        {"LAN address",
         [](CProjectorForm& p) {
             // Address and port go out as one six-byte write from 0x0103: four address bytes, then
             // two port bytes.
             p.lan.address = "10.1.2.3";
             p.lan.port = 4353;
             p.OnLanSaveClicked();
         },
         0x0103, 6},
        {"input 2",
         [](CProjectorForm& p) {
             // The boxes are indexed from 0 but OnInputLeft takes the input number from 1. Each
             // input code is two bytes, so input 2 sits at 0x010B, between input 1 and input 3
             // (0x010D).
             p.lan.inputs[1] = "21";
             p.OnInputLeft(2);
         },
         0x010B, 2},
        {"picture target",
         [](CProjectorForm& p) {
             // Video and audio choices are stored together in the single byte at 0x0111.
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
        // Snapshot taken per case, so the differences checked below belong to this edit alone.
        const SettingsRecord before = c.Sim().Record();
        e.edit(*c.form);
        ASSERT_TRUE(c.WaitWrites(writes + 1));
        auto log = c.Sim().WriteLog();
        // Checked as equal, not just reached, so an extra write from the same edit fails the case.
        ASSERT_EQ(log.size(), writes + 1);
        writes = log.size();
        EXPECT_EQ(log.back().address, e.address);
        EXPECT_EQ(log.back().bytes.size(), e.count);
        EXPECT_EQ(c.Sim().Record(), c.f.form->Session().Record());
        // Every changed record byte must fall inside the write's range after the address is turned
        // into a record offset.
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
    // Nine data bits show as item 1 and stop code 3 as item 3, "1.5".
    EXPECT_EQ(c.form->rs.line, (LineSelection{4, 1, 3, kParityNone}));
    c.form->rs.line.parity = kParityEven;
    c.form->OnLineFormatChanged();
    ASSERT_TRUE(c.WaitWrites(1));
    // Choosing EVEN sets only bit 3: 0xE7 | 0x08 = 0xEF. The data bits, the stop bits and bits 5-7
    // survive the read-modify-write.
    EXPECT_EQ(c.Sim().Record().Byte(RecordBlock::PROJECTOR, 1), 0xEF);
}

// Leaving boxes whose text equals the record must not write.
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
    // Only the action arrived, and the write log below stays empty.
    EXPECT_EQ(c.Sim().Counters().projectorActions, (std::vector<uint8_t>{0x22}));
    EXPECT_TRUE(c.Sim().WriteLog().empty());
}

// A test button first writes its row when the box differs from the record, then sends the action.
TEST(ProjectorFormSim, TestButtonsWriteAChangedRowFirst) {
    Connected c;
    ASSERT_TRUE(c.connected);
    c.form->rs.rows[2].text = "A B C";
    c.form->OnRsTestClicked(2);
    ASSERT_TRUE(c.WaitActions(1));
    auto log = c.Sim().WriteLog();
    ASSERT_EQ(log.size(), 1u);
    // Row 3 (index 2) has its text at 0x0127 + 2 * 21 = 0x0151.
    EXPECT_EQ(log[0].address, 0x0127 + 2 * 21);
    // A length byte (3) comes first, then the command bytes, zero-padded to the 20-byte field.
    // Single letters in the box are taken as their characters.
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{3, 'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.Sim().Counters().projectorActions, (std::vector<uint8_t>{0x11}));

    c.form->ShowLanRecord();
    c.form->lan.inputs[3] = "41";
    // The LAN test likewise writes the changed input 4 code (0x010F) before its action goes out.
    c.form->OnLanTestClicked(5);
    ASSERT_TRUE(c.WaitActions(2));
    log = c.Sim().WriteLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].address, 0x010F);
    EXPECT_EQ(log[1].bytes, (std::vector<uint8_t>{'4', '1'}));
    EXPECT_EQ(c.Sim().Counters().projectorActions.back(), 0x14);
}

// Each row gets its own count (row % 4) and interval (row + 1) before connecting, so a row showing
// another row's timing byte would fail.
TEST(ProjectorFormSim, EveryRowShowsItsOwnTiming) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    // The fields object edits start in place; start then seeds the simulator.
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

// Export the table, overwrite every row and the baud rate on the controller, then import the file
// and expect the exported table back.
TEST(ProjectorFormSim, ProtocolFileRoundTripRestoresAllEightRows) {
    testkit::CTempFolder folder;
    Connected c;
    ASSERT_TRUE(c.connected);
    const SettingsRecord original = c.Sim().Record();
    // The file carries the projector's own name, so the import raises no question about taking the
    // file's name.
    const std::string path = folder.Path() + "/SIM PROJECTOR.ini";
    std::optional<PageMessage> exported = c.form->ExportProtocol(path);
    ASSERT_TRUE(exported);
    EXPECT_FALSE(exported->warning);
    EXPECT_NE(exported->text.find(path), std::string::npos) << "the message says where";

    // Another command set arrives, then the exported file is imported again.
    for (int row = 0; row < 8; ++row) {
        // Eight text writes here plus the baud write below give the 9 writes waited for.
        c.form->rs.rows[static_cast<size_t>(row)].text = "FF";
        c.form->OnRowTextLeft(row);
    }
    c.form->rs.line.baud = 0;
    c.form->OnBaudChanged();
    ASSERT_TRUE(c.WaitWrites(9));
    // Planning reads and checks the file without writing anything. The import below passes true,
    // so it also takes the file's name.
    const ProtocolImport plan = c.form->PlanProtocolImport(path);
    EXPECT_FALSE(plan.Refusal());
    EXPECT_FALSE(plan.NeedsConfirmation()) << "an exported file holds every command";
    EXPECT_FALSE(c.form->NameQuestion(plan)) << "the file's name is the projector's already";
    std::optional<PageMessage> imported = c.form->ImportProtocol(plan, true);
    ASSERT_TRUE(imported);
    EXPECT_FALSE(imported->warning);
    EXPECT_NE(imported->text.find(path), std::string::npos);
    // The import message gives the number of commands it read.
    EXPECT_NE(imported->text.find(" 8 "), std::string::npos) << imported->text;
    // Name, flags, baud, format, then timing and text of each row, all forced.
    ASSERT_TRUE(c.WaitWrites(9 + 4 + 16));
    SettingsRecord expected = original, now = c.Sim().Record();
    for (int row = 0; row < 8; ++row) {
        auto command = static_cast<ProjectorCommand>(row);
        // Compares the command bytes of each row with those before the overwrite.
        EXPECT_EQ(CProjectorFields(now).Command(command).bytes, CProjectorFields(expected).Command(command).bytes)
            << "row " << row + 1;
    }
    EXPECT_EQ(c.Sim().Record().Byte(RecordBlock::PROJECTOR, 0), 4); // 9600 again
    EXPECT_EQ(c.form->name, "SIM PROJECTOR");
}

TEST(ProjectorFormSim, AFileThatIsNoProtocolFileIsRefusedAndChangesNothing) {
    testkit::CTempFolder folder;
    Connected c;
    ASSERT_TRUE(c.connected);
    const SettingsRecord before = c.Sim().Record();
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"another section only", "[OTHER]\nPOWER_ON=01\n"},
        {"plain text", "Hall A projector: power on with 02 50 4F 4E 03\n"},
        {"an empty file", ""},
    };
    for (const auto& file : files) {
        const std::string path = folder.Path() + "/Hall A.ini";
        // The same path is reused for every case, truncated first so no earlier text remains.
        std::ofstream(path, std::ios::trunc) << file.text;
        const ProtocolImport plan = c.form->PlanProtocolImport(path);
        std::optional<PageMessage> refusal = plan.Refusal();
        ASSERT_TRUE(refusal) << file.name;
        EXPECT_TRUE(refusal->warning);
        EXPECT_NE(refusal->text.find(path), std::string::npos) << refusal->text;
        EXPECT_NE(refusal->text.find("[PROJECTOR]"), std::string::npos) << refusal->text;
        // A refused plan makes the import return its message instead of writing.
        EXPECT_TRUE(c.form->ImportProtocol(plan, true)) << "the import itself refuses it too";
    }
    // A path that cannot be opened is refused at the planning step as well.
    const ProtocolImport missing = c.form->PlanProtocolImport("/nonexistent/Hall.ini");
    ASSERT_TRUE(missing.Refusal());
    c.form->ImportProtocol(missing, true);
    // Nothing went out: a test action after the imports arrives with no write before it.
    c.form->OnRsTestClicked(0);
    ASSERT_TRUE(c.WaitActions(1));
    EXPECT_TRUE(c.Sim().WriteLog().empty());
    // Record unchanged, and the name box still shows the controller's name.
    EXPECT_EQ(c.Sim().Record(), before);
    EXPECT_EQ(c.form->name, "SIM PROJECTOR");
}

TEST(ProjectorFormSim, AFileLackingCommandsOrHoldingBadTokensSaysWhichAndKeepsWhatItLacks) {
    testkit::CTempFolder folder;
    Connected c;
    ASSERT_TRUE(c.connected);
    SettingsRecord before = c.Sim().Record();
    const std::string path = folder.Path() + "/Hall A.ini";
    // POWER_ON holds two tokens that are not hex and there is no POWER_OFF key. Input 3 uses its
    // other key, INPUT_IN3, INPUT_04 is empty, and VIDEO_SHOW has 21 bytes.
    std::ofstream(path) << "[PROJECTOR]\nSERIAL_INFO=19200,8,1,0\nPOWER_ON=02 ZZ 50 4F 4E XYZ 03\n"
                           "INPUT_01=01\nINPUT_02=02\nINPUT_IN3=03\nINPUT_04=\nVIDEO_CUT=11\n"
                           "VIDEO_SHOW=01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15\n";
    const ProtocolImport plan = c.form->PlanProtocolImport(path);
    EXPECT_FALSE(plan.Refusal());
    // Rows count from 0. Only POWER_OFF is missing, because INPUT_IN3 counts for input 3.
    EXPECT_EQ(plan.MissingRows(), (std::vector<int>{1})) << "POWER_OFF";
    // Row 0 for its bad tokens; row 7 for holding more than the 19 bytes a command field takes.
    EXPECT_EQ(plan.InvalidRows(), (std::vector<int>{0, 7}));
    ASSERT_TRUE(plan.NeedsConfirmation());
    const PageMessage question = plan.Question();
    EXPECT_NE(question.text.find("POWER_OFF"), std::string::npos) << question.text;
    EXPECT_NE(question.text.find("\"ZZ\""), std::string::npos) << question.text;
    EXPECT_NE(question.text.find("\"XYZ\""), std::string::npos) << question.text;
    EXPECT_NE(question.text.find("21"), std::string::npos) << "the over-long command's length: " << question.text;

    // Imported without taking the file's name.
    ASSERT_TRUE(c.form->NameQuestion(plan));
    // Passing false keeps the controller's name.
    c.form->ImportProtocol(plan, false);
    ASSERT_TRUE(c.WaitWrites(3 + 14)); // flags, baud, format; timing and text of seven rows
    c.form->OnRsTestClicked(1);        // after every write on the line
    ASSERT_TRUE(c.WaitActions(1));
    SettingsRecord now = c.Sim().Record();
    CProjectorFields fields(now), old(before);
    EXPECT_EQ(fields.Name(), old.Name()) << "the name is the file's only when asked";
    EXPECT_EQ(fields.Command(ProjectorCommand::PowerOff).bytes, old.Command(ProjectorCommand::PowerOff).bytes)
        << "a command the file lacks stays";
    EXPECT_EQ(fields.Command(ProjectorCommand::PowerOn).bytes, (std::vector<uint8_t>{0x02, 0x50, 0x4F, 0x4E, 0x03}))
        << "tokens that cannot be sent are left out, never stored as zero bytes";
    EXPECT_TRUE(fields.Command(ProjectorCommand::Input4).bytes.empty()) << "an empty key empties the command";
    // The 21 bytes are cut to the 19 a command can hold.
    EXPECT_EQ(fields.Command(ProjectorCommand::PictureShow).bytes.size(), 19u);
    // SERIAL_INFO's 19200 selects baud index 6.
    EXPECT_EQ(fields.BaudIndex(), 6);
    // Every row shows what the controller holds.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(c.form->rs.rows[static_cast<size_t>(row)].text,
                  FormatCommandBytes(fields.Command(static_cast<ProjectorCommand>(row)).bytes, false))
            << row;
    EXPECT_EQ(c.form->name, "SIM PROJECTOR");
}

// A record set to LAN control shows the LAN page and disables the protocol file buttons. Export is
// refused there, and nothing is written to the controller.
TEST(ProjectorFormSim, ALanRecordShowsTheLanPageAndKeepsTheCommandTable) {
    SettingsRecord start = sim::DefaultSettingsRecord();
    CProjectorFields(start).SetLanControl(true);
    Connected c(start);
    ASSERT_TRUE(c.connected);
    EXPECT_TRUE(c.form->LanPageVisible());
    EXPECT_FALSE(c.form->FileButtonsEnabled());
    EXPECT_TRUE(c.form->LanShown());
    // Input code, picture targets and port all come from the default record.
    EXPECT_EQ(c.form->lan.inputs[2], "31");
    EXPECT_TRUE(c.form->lan.video && c.form->lan.audio);
    EXPECT_EQ(c.form->lan.port, 4352);
    EXPECT_FALSE(c.form->ExportProtocol("/tmp/never-written.ini")) << "not while LAN is the type";
    EXPECT_EQ(c.f.form->Session().Record(), start);
}

TEST(ProjectorFormSim, CharacterViewRedisplaysTheRows) {
    Connected c;
    ASSERT_TRUE(c.connected);
    // On connection the rows show hex bytes.
    EXPECT_EQ(c.form->rs.rows[0].text, "50 57 52 20 4F 4E 0D");
    c.form->rs.asCharacters = true;
    c.form->OnCharacterViewClicked();
    // Redrawn at once from the same bytes in character form; the row text itself is not written.
    EXPECT_EQ(c.form->rs.rows[0].text, "P W R SP O N 0D");
    ASSERT_TRUE(c.WaitWrites(1));
    EXPECT_EQ(c.Sim().WriteLog()[0].address, 0x0102);
    // The character view is kept as a bit of the byte at 0x0102, which reads 0x02 here from the
    // default record.
    EXPECT_EQ(c.Sim().WriteLog()[0].bytes, (std::vector<uint8_t>{0x02}));
}
} // namespace

namespace {
// Typed values the controller cannot hold as typed: refused with a message naming the
// field, nothing written, and the box shows what the controller holds.
TEST(ProjectorFormSim, TypedTextThatCannotBeStoredAsShownIsRefusedAndTheBoxShowsTheRecord) {
    Connected c;
    ASSERT_TRUE(c.connected);
    c.form->ShowLanRecord();
    const SettingsRecord before = c.Sim().Record();
    // Kept to check that every refused row box falls back to the controller's text.
    const std::string powerOn = c.form->rs.rows[0].text;

    c.form->rs.rows[0].text = "02 ZZ 03";
    // The message names the bad token in quotes and the row by its English label.
    std::optional<PageMessage> refusal = c.form->OnRowTextLeft(0);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->text.find("\"ZZ\""), std::string::npos) << refusal->text;
    EXPECT_NE(refusal->text.find("Power on"), std::string::npos) << refusal->text;
    EXPECT_EQ(c.form->rs.rows[0].text, powerOn);

    // 25 tokens, more than a command holds; the message gives the count.
    c.form->rs.rows[0].text = "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19";
    refusal = c.form->OnRowTextLeft(0);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->text.find("25"), std::string::npos) << refusal->text;
    EXPECT_EQ(c.form->rs.rows[0].text, powerOn);

    // A refused command sends no test either.
    c.form->rs.rows[2].text = "1G";
    // A refused row also blocks its test: a message comes back, and the action log checked at the
    // end shows that no action was sent.
    EXPECT_TRUE(c.form->OnRsTestClicked(2));

    // 24 bytes, more than the 19 a name holds, so the name is refused rather than cut.
    c.form->name = "A projector name of 25 c";
    refusal = c.form->OnNameLeft();
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->text.find("24"), std::string::npos) << refusal->text;
    EXPECT_EQ(c.form->name, "SIM PROJECTOR");
    // Counted in bytes, not characters.
    c.form->name = "\xED\x94\x84\xEB\xA1\x9C\xEC\xA0\x9D\xED\x84\xB0 \xEA\xB0\x95\xEC\x9D\x98\xEC\x8B\xA4 1";
    EXPECT_TRUE(c.form->OnNameLeft()) << "seven Korean characters take 21 bytes";

    // A single three-byte character cannot be a two-byte input code. The box falls back to "11",
    // input 1's stored code.
    c.form->lan.inputs[0] = "\xEA\xB0\x80";
    EXPECT_TRUE(c.form->OnInputLeft(1));
    EXPECT_EQ(c.form->lan.inputs[0], "11");

    // An address part above 255 is refused, yet the address stays in its box so it can be
    // corrected.
    c.form->lan.address = "192.0.2.300";
    refusal = c.form->OnLanSaveClicked();
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->text.find("192.0.2.300"), std::string::npos) << refusal->text;
    EXPECT_EQ(c.form->lan.address, "192.0.2.300") << "kept in its box to be corrected";
    // Too few or too many parts, an empty part, or non-digits: each is refused.
    for (const char* wrong : {"192.0.2", "192.0.2.1.5", "1..2.3", "a.b.c.d"}) {
        c.form->lan.address = wrong;
        EXPECT_TRUE(c.form->OnLanSaveClicked()) << wrong;
    }

    // A name that fits is written and shown as stored.
    c.form->name = "Hall A";
    // Returns no message because the name fits.
    EXPECT_FALSE(c.form->OnNameLeft());
    ASSERT_TRUE(c.WaitWrites(1));
    // Used as a barrier: once this action arrives, every write queued before it has been logged.
    c.form->OnRsTestClicked(0);
    ASSERT_TRUE(c.WaitActions(1));
    EXPECT_EQ(c.Sim().Counters().projectorActions, (std::vector<uint8_t>{0x01})) << "no test for the refused row";
    ASSERT_EQ(c.Sim().WriteLog().size(), 1u) << "only the name that fits went out";
    EXPECT_EQ(c.Sim().WriteLog()[0].address, 0x0112);
    // Only record bytes 58 to 77, the name field at 0x0112 through 0x0125, may differ.
    for (size_t at : RecordDifferences(before, c.Sim().Record()))
        EXPECT_TRUE(at >= kProjectorOffset + 18 && at < kProjectorOffset + 38) << at;
}
} // namespace
