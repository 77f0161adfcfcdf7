/*
 * Checks the day-file workbook from both ends. CXlsLogBook builds a BIFF8 stream from rows,
 * BuildCompoundFile wraps it under the stream name Workbook, and ReadLogWorkbook and
 * ReadAppendableLogWorkbook turn bytes back into rows. Round trips use awkward texts, a row count
 * that needs a second sheet, and outside readers; refusal tests feed foreign, cut and bit-flipped
 * files. Streams built by hand from the record helpers here repeat one sheet or one long shared
 * string, to show that files whose rows would far outgrow their bytes are refused. The last two
 * tests call the compound-file layer directly.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>

#include "common/Utf.h"
#include "manager/log/BiffRecord.h"
#include "manager/log/CompoundFile.h"
#include "manager/log/XlsLogBook.h"
#include "manager/log/XlsLogReader.h"
#include "manager/log/tests/IndependentReaders.h"
#include "manager/log/tests/LogTestSupport.h"

using namespace talvo;
using namespace talvo::test;

namespace {

// Builds a day file from the log writer's classes, adding rows in order and wrapping the stream as
// Workbook. The damage test compares its output byte for byte with a file, so equal rows must
// always give equal bytes.
std::string Workbook(const std::vector<LogRow>& rows) {
    CXlsLogBook book;
    for (const LogRow& row : rows)
        book.AddRow(row);
    return BuildCompoundFile(u"Workbook", book.BuildStream());
}

// With a multibyte UTF-8 piece such as "가", the count is in characters, not bytes: 1023 copies
// make 3069 bytes.
std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A BIFF8 unicode string with a 16-bit count and 8-bit characters.
std::string NarrowString(const std::string& text) {
    std::string d;
    // The count is cut to 16 bits and option byte 0 marks 8-bit characters. The text must
    // therefore be single-byte and shorter than 65536; the callers here pass at most 30000
    // characters.
    PutU16(d, static_cast<uint16_t>(text.size()));
    PutU8(d, 0);
    return d + text;
}

std::string Bof(uint16_t substream) {
    std::string d;
    // A BIFF8 BOF body is 16 bytes: the version, the substream type, then 12 zero bytes (2 + 2 +
    // 12).
    PutU16(d, biff::kBiff8Version);
    PutU16(d, substream);
    d.append(12, '\0');
    std::string r;
    AppendBiffRecord(r, biff::kBof, d);
    return r;
}

std::string Cell(uint16_t row, uint16_t col, const std::string& text) {
    std::string d;
    PutU16(d, row);
    PutU16(d, col);
    PutU16(d, 15);
    std::string r;
    AppendBiffRecord(r, biff::kLabel, d + NarrowString(text));
    return r;
}

std::string SharedCell(uint16_t row, uint16_t col, uint32_t index) {
    std::string d;
    PutU16(d, row);
    PutU16(d, col);
    PutU16(d, 15);
    // The index points into the shared-string table; the long-string test points every cell at
    // entry 0.
    PutU32(d, index);
    std::string r;
    AppendBiffRecord(r, biff::kLabelSst, d);
    return r;
}

// A workbook stream made by hand: globals with the shared-string records given and sheetEntries
// sheet entries, every one naming the one sheet that follows (its header row, then the cells).
std::string HandMadeStream(int sheetEntries, const std::string& sstRecords, const std::string& cells) {
    // Globals come first, so their final size, known only after their EOF record, is where the
    // sheet starts. Each sheet entry's position field is patched with that size at the end.
    std::string globals = Bof(biff::kGlobalsSubstream);
    std::vector<std::size_t> offsetFields;
    for (int i = 0; i < sheetEntries; ++i) {
        std::string d;
        PutU32(d, 0);
        PutU8(d, 0);
        PutU8(d, 0);
        PutU8(d, 3); // the name "LOG": 8-bit count, options, characters
        PutU8(d, 0);
        d += "LOG";
        // The position field is the first four bytes of the record body, which follow the 4-byte
        // record header, so it sits at the current size plus 4.
        offsetFields.push_back(globals.size() + 4);
        AppendBiffRecord(globals, biff::kBoundSheet, d);
    }
    globals += sstRecords;
    AppendBiffRecord(globals, biff::kEof, "");
    std::string sheet = Bof(biff::kWorksheetSubstream);
    // Row 0 holds the header text of each column, as the reader requires of a log sheet; the
    // caller's cells start at row 1.
    for (uint16_t c = 0; c < kLogColumnCount; ++c)
        sheet += Cell(0, c, LogHeaderRow()[c]);
    sheet += cells;
    AppendBiffRecord(sheet, biff::kEof, "");
    // Every entry gets the same offset, so with more than one entry they all name the one sheet.
    for (std::size_t field : offsetFields)
        SetU32(globals, field, static_cast<uint32_t>(globals.size()));
    return globals + sheet;
}

// On Linux, ru_maxrss is the process's peak resident size in KiB and it never falls. The
// difference of two calls therefore shows only growth beyond the earlier peak, and it can be zero
// if an earlier test peaked higher.
long PeakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Texts that have broken spreadsheet writers before: each row says what it carries.
std::vector<LogRow> AwkwardRows() {
    // The last two rows are longer than one record's data. The Korean text is stored with 16-bit
    // characters and the z's with 8-bit ones, so both kinds of text must be rejoined across
    // CONTINUE records.
    return {
        Row("2024/03/05 09:00:00", "plain ASCII site", "Connected"),
        Row("2024/03/05 09:00:01", "301호 강의실", "시스템 전원 켜짐"),
        Row("2024/03/05 09:00:02", "O'Brien's room", "it's 'quoted' twice''"),
        Row("2024/03/05 09:00:03", "note of 1023 characters", std::string(1023, 'n')),
        Row("2024/03/05 09:00:04", "Korean note of 1023 characters", Repeat("가", 1023)),
        Row("2024/03/05 09:00:05", "", "empty site name"),
        Row("2024/03/05 09:00:06", "=SUM(A1:A2)", "formula-like text stays text"),
        Row("2024/03/05 09:00:07", "0012", "number-like text stays text"),
        Row("2024/03/05 09:00:08", "comma, \"double quote\"", "Ünïcödé Latin-1 and €uro"),
        Row("2024/03/05 09:00:09", "emoji 🙂 outside the basic plane", "tab\there"),
        Row("2024/03/05 09:00:10", "text crossing records (wide)", Repeat("강", 9000)),
        Row("2024/03/05 09:00:11", "text crossing records (narrow)", std::string(20000, 'z')),
    };
}

} // namespace

TEST(XlsWorkbook, OurReaderGetsBackEveryRowExactly) {
    std::vector<LogRow> rows = AwkwardRows();
    std::vector<LogRow> read;
    ASSERT_TRUE(ReadLogWorkbook(Workbook(rows), read));
    EXPECT_EQ(read, rows);

    // read still holds the awkward rows from above, so the empty result shows that the reader
    // replaces the vector rather than appending to it.
    ASSERT_TRUE(ReadLogWorkbook(Workbook({}), read)) << "an empty day file is still ours";
    EXPECT_TRUE(read.empty());

    EXPECT_TRUE(ReadAppendableLogWorkbook(Workbook(rows), read)) << "our own file is written back unchanged";
    EXPECT_EQ(read, rows);
    EXPECT_TRUE(ReadAppendableLogWorkbook(Workbook({}), read));
}

TEST(XlsWorkbook, CellTextsAreCutToTheSpreadsheetLimitOfCharacters) {
    std::vector<LogRow> read;
    ASSERT_TRUE(ReadLogWorkbook(Workbook({Row("t", "long", std::string(40000, 'q'))}), read));
    ASSERT_EQ(read.size(), 1u);
    // Column 7 is the text that Row puts last; 40000 characters come back as exactly 32767.
    EXPECT_EQ(read[0][7], std::string(32767, 'q'));
}

TEST(XlsWorkbook, RowsBeyondOneSheetContinueOnNumberedSheetsWithTheHeader) {
    std::vector<LogRow> rows;
    // A BIFF8 sheet has 65536 rows, one of them the header, so 70000 rows must continue on a
    // second sheet. That sheet is named LOG2 because SheetName counts from 0.
    for (int i = 0; i < 70000; ++i)
        rows.push_back(Row("2024/03/05 10:00:00", "site " + std::to_string(i % 40), "event " + std::to_string(i)));
    std::vector<LogRow> read;
    std::string file = Workbook(rows);
    // 109 x 128 x 512 = 7,143,424 bytes: the header lists 109 FAT sectors, each mapping 128
    // sectors of 512 bytes, so a larger file needs further FAT sector lists.
    EXPECT_GT(file.size(), 109u * 128 * 512) << "large enough to need the extra FAT sector list";
    ASSERT_TRUE(ReadLogWorkbook(file, read));
    EXPECT_EQ(read, rows);
    EXPECT_TRUE(ReadAppendableLogWorkbook(file, read)) << "sheets after the first are written back unchanged too";
    EXPECT_EQ(CXlsLogBook::SheetName(1), "LOG2");
}

TEST(XlsWorkbook, IndependentReadersSeeTheHeaderRowsSheetsAndNames) {
    // The files are written to a temporary folder because the outside readers take paths. Each
    // check returns an empty string as a pass.
    TempFolder dir;
    std::vector<LogRow> awkward = AwkwardRows();
    std::vector<LogRow> many;
    for (int i = 0; i < 70000; ++i)
        many.push_back(Row("2024/03/05 10:00:00", "site " + std::to_string(i % 40), "event " + std::to_string(i)));
    std::string small = dir.write("awkward.xls", Workbook(awkward));
    std::string empty = dir.write("empty.xls", Workbook({}));
    std::string large = dir.write("large.xls", Workbook(many));

    EXPECT_EQ(CheckWithXlrd(small, ExpectedFor(awkward), dir.path()), "");
    EXPECT_EQ(CheckWithXlrd(empty, ExpectedFor({}), dir.path()), "");
    EXPECT_EQ(CheckWithXlrd(large, ExpectedFor(many), dir.path()), "");
    EXPECT_EQ(CheckWithLibreOffice(
                  {{small, ExpectedFor(awkward)}, {empty, ExpectedFor({})}, {large, ExpectedFor(many)}}, dir.path()),
              "");
}

TEST(XlsWorkbook, FilesThatAreNotOurWorkbookAreRecognised) {
    std::string good = Workbook({Row("t", "s", "d")});
    std::string otherHeader = good;
    // This relies on the header text DESC being stored as plain 8-bit bytes in the file. Swapping
    // it for NOTE keeps every length and offset, so only the header check can refuse it.
    otherHeader.replace(otherHeader.find("DESC"), 4, "NOTE");
    // The content is right but the stream is named Book, so the container opens yet holds no
    // Workbook stream.
    std::string otherStream = BuildCompoundFile(u"Book", CXlsLogBook().BuildStream());
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"an empty file", ""},
        {"a text file", "TIME,MODEL,TAB,GROUP,SITE,ADDR,SORT,DESC\n"},
        {"a container without a Workbook stream", otherStream},
        {"a workbook whose header differs", otherHeader},
        {"a workbook cut in half", good.substr(0, good.size() / 2)},
        {"a container whose workbook stream is garbage", BuildCompoundFile(u"Workbook", std::string(5000, '\x7f'))},
    };
    for (const Case& c : cases) {
        std::vector<LogRow> rows;
        EXPECT_FALSE(ReadLogWorkbook(c.bytes, rows)) << c.what;
    }
}

TEST(XlsWorkbook, DamagedFilesAreRefusedForAppendingUnlessTheDamageIsATextTheyShow) {
    const std::vector<LogRow> original = AwkwardRows();
    const std::string good = Workbook(original);
    std::vector<LogRow> rows;
    ASSERT_TRUE(ReadAppendableLogWorkbook(good, rows));
    // Cuts start at 0, the empty file, and move on by 397 bytes. ReadLogWorkbook's result is
    // ignored because it only has to return, while appending must refuse every cut.
    for (std::size_t cut = 0; cut < good.size(); cut += 397) {
        ReadLogWorkbook(good.substr(0, cut), rows); // never crashes
        EXPECT_FALSE(ReadAppendableLogWorkbook(good.substr(0, cut), rows)) << "cut after " << cut << " bytes";
    }
    int refused = 0, changedTexts = 0;
    for (std::size_t at = 0; at < good.size(); at += 89) {
        std::string bad = good;
        // XOR with 0xA5 flips four of the eight bits, so the byte always differs; each flip is
        // made on a fresh copy of the good file.
        bad[at] = static_cast<char>(bad[at] ^ 0xA5);
        ReadLogWorkbook(bad, rows); // never crashes
        if (!ReadAppendableLogWorkbook(bad, rows)) {
            ++refused;
            continue;
        }
        // Taken only when the byte is a character of a text: the rows show it, and writing them
        // again gives this very file, so appending loses nothing.
        ++changedTexts;
        EXPECT_NE(rows, original) << "byte " << at << " changed nothing the rows show, yet the file was taken";
        EXPECT_EQ(Workbook(rows), bad) << "byte " << at;
    }
    // At least one flip must land on structure; the printed counts only report how the flips
    // split.
    EXPECT_GT(refused, 0);
    std::printf("%d damaged copies refused, %d taken with a changed text\n", refused, changedTexts);
}

TEST(XlsWorkbook, SheetEntriesThatShareTheirRecordsAreRefused) {
    std::string rows;
    for (uint16_t r = 1; r <= 50; ++r)
        rows += Cell(r, 7, "row " + std::to_string(r));
    std::vector<LogRow> read;
    ASSERT_TRUE(ReadLogWorkbook(BuildCompoundFile(u"Workbook", HandMadeStream(1, "", rows)), read))
        << "the hand-made workbook with one sheet entry is a log workbook";
    // Rows 1 to 50 each have a text in column 7 only, and they come back as 50 rows.
    EXPECT_EQ(read.size(), 50u);
    // Two entries naming the same sheet would read each row twice; thousands of them, rows by
    // the billion from a file of a megabyte.
    EXPECT_FALSE(ReadLogWorkbook(BuildCompoundFile(u"Workbook", HandMadeStream(2, "", rows)), read));
}

TEST(XlsWorkbook, CellsThatRepeatOneLongSharedStringBeyondAnyLogAreRefused) {
    // One shared string of 30,000 characters, split over CONTINUE records as the format wants.
    const std::string text(30000, 'x');
    std::string first;
    // The SST body holds a total count of 1000 and a unique count of 1, then the string: 30000
    // characters plus its 3-byte head, 30011 bytes in all with the counts.
    PutU32(first, 1000);
    PutU32(first, 1);
    first += NarrowString(text);
    std::string sst;
    std::size_t taken = std::min(first.size(), kBiffMaxRecordData);
    AppendBiffRecord(sst, biff::kSst, first.substr(0, taken));
    while (taken < first.size()) {
        std::size_t piece = std::min(first.size() - taken, kBiffMaxRecordData - 1);
        // A CONTINUE record that resumes a string begins with the string's option byte again, 0
        // for 8-bit, so it carries one byte less text than the record limit.
        AppendBiffRecord(sst, biff::kContinue, std::string(1, '\0') + first.substr(taken, piece));
        taken += piece;
    }
    auto cells = [](int count) {
        // These are cells in rows 1 to count of column 7, all pointing at shared string 0.
        std::string out;
        for (int r = 1; r <= count; ++r)
            out += SharedCell(static_cast<uint16_t>(r), 7, 0);
        return out;
    };
    std::vector<LogRow> read;
    ASSERT_TRUE(ReadLogWorkbook(BuildCompoundFile(u"Workbook", HandMadeStream(1, sst, cells(10))), read));
    ASSERT_EQ(read.size(), 10u);
    // Row 10 shows all 30000 characters, rejoined across the CONTINUE records.
    EXPECT_EQ(read[9][7], text);
    // A thousand cells of it: 30 MB of text from a file of 45 KB.
    EXPECT_FALSE(ReadLogWorkbook(BuildCompoundFile(u"Workbook", HandMadeStream(1, sst, cells(1000))), read));
}

TEST(CompoundFile, AChainThatLoopsIsRefusedBeforeItCopiesMoreThanTheFileHolds) {
    // Version 4 (4096-byte sectors): 110 sectors; sector 0 is the FAT, listed 109 times by the
    // header, and sends every sector on to sector 0, so the directory's chain never ends.
    constexpr std::size_t kBig = 4096;
    // The compound-file signature, followed by a 16-byte zero class id.
    std::string file("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    file.append(16, '\0');
    // Minor version 0x3E, major version 4, byte-order mark 0xFFFE, sector shift 12 (2^12 = 4096
    // bytes) and mini-sector shift 6 (64 bytes).
    PutU16(file, 0x003E);
    PutU16(file, 0x0004);
    PutU16(file, 0xFFFE);
    PutU16(file, 12);
    PutU16(file, 6);
    // Six reserved bytes, then a directory sector count of 0.
    file.append(6, '\0');
    PutU32(file, 0);
    PutU32(file, 109); // FAT sectors
    PutU32(file, 1);   // directory
    // Transaction signature 0 and a mini-stream cutoff of 4096. There is no mini FAT and no
    // further FAT sector list: each starts at end-of-chain with a count of 0.
    PutU32(file, 0);
    PutU32(file, 4096);
    PutU32(file, 0xFFFFFFFE);
    PutU32(file, 0);
    PutU32(file, 0xFFFFFFFE);
    PutU32(file, 0);
    // The header's 109 FAT sector slots all name sector 0.
    for (int i = 0; i < 109; ++i)
        PutU32(file, 0);
    // A version-4 header fills a whole 4096-byte sector, so sector 0 starts at byte 4096.
    file.resize(kBig, '\0');
    file.append(kBig, '\0'); // sector 0: every FAT entry is 0
    // 111 x 4096 = 454,656 bytes: the header plus 110 sectors, with the directory at sector 1 left
    // zero.
    file.resize(kBig * 111, '\0');

    const long before = PeakResidentKiB();
    std::string stream;
    EXPECT_FALSE(ReadCompoundStream(file, u"Workbook", stream));
    const long grown = PeakResidentKiB() - before;
    std::printf("reading a looping chain in a %zu KiB file: peak memory grew by %ld KiB\n", file.size() / 1024, grown);
    // Following the loop as far as the FAT reaches would copy 109 x 1024 sectors: 457 MB.
    EXPECT_LT(grown, 64 * 1024);
}

TEST(CompoundFile, AnyStreamSizeComesBackWhole) {
    // The sizes sit around 4096, the mini-stream cutoff, and around sector boundaries. 8 MiB lies
    // past the 7,143,424 bytes that the header's own FAT list covers.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(4097),
                             std::size_t(65536 * 3 + 7), std::size_t(8 << 20)}) {
        std::string stream(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            stream[i] = static_cast<char>(i * 7 + i / 512);
        std::string file = BuildCompoundFile(u"Workbook", stream);
        // Every file is a whole number of 512-byte sectors.
        EXPECT_EQ(file.size() % 512, 0u);
        std::string back;
        ASSERT_TRUE(ReadCompoundStream(file, u"Workbook", back)) << size;
        // Short streams are padded to the size that keeps them out of the mini stream.
        EXPECT_EQ(back.substr(0, size), stream) << size;
        // Size 1 comes back as 4096 bytes and 4097 as 4097, which is why only the first size bytes
        // are compared.
        EXPECT_EQ(back.size(), std::max<std::size_t>(size, 4096)) << size;
        // The same file has no stream named Book.
        EXPECT_FALSE(ReadCompoundStream(file, u"Book", back));
    }
}
