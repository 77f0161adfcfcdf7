#include <gtest/gtest.h>

#include <cstdio>

#include "common/Utf.h"
#include "manager/log/CompoundFile.h"
#include "manager/log/XlsLogBook.h"
#include "manager/log/XlsLogReader.h"
#include "manager/log/tests/IndependentReaders.h"
#include "manager/log/tests/LogTestSupport.h"

using namespace talvo;
using namespace talvo::test;

namespace {

std::string Workbook(const std::vector<LogRow>& rows) {
    CXlsLogBook book;
    for (const LogRow& row : rows)
        book.AddRow(row);
    return BuildCompoundFile(u"Workbook", book.BuildStream());
}

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Texts that have broken spreadsheet writers before: each row says what it carries.
std::vector<LogRow> AwkwardRows() {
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
    EXPECT_EQ(read[0][7], std::string(32767, 'q'));
}

TEST(XlsWorkbook, RowsBeyondOneSheetContinueOnNumberedSheetsWithTheHeader) {
    std::vector<LogRow> rows;
    for (int i = 0; i < 70000; ++i)
        rows.push_back(Row("2024/03/05 10:00:00", "site " + std::to_string(i % 40), "event " + std::to_string(i)));
    std::vector<LogRow> read;
    std::string file = Workbook(rows);
    EXPECT_GT(file.size(), 109u * 128 * 512) << "large enough to need the extra FAT sector list";
    ASSERT_TRUE(ReadLogWorkbook(file, read));
    EXPECT_EQ(read, rows);
    EXPECT_TRUE(ReadAppendableLogWorkbook(file, read)) << "sheets after the first are written back unchanged too";
    EXPECT_EQ(CXlsLogBook::SheetName(1), "LOG2");
}

TEST(XlsWorkbook, IndependentReadersSeeTheHeaderRowsSheetsAndNames) {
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
    otherHeader.replace(otherHeader.find("DESC"), 4, "NOTE");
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
    for (std::size_t cut = 0; cut < good.size(); cut += 397) {
        ReadLogWorkbook(good.substr(0, cut), rows); // never crashes
        EXPECT_FALSE(ReadAppendableLogWorkbook(good.substr(0, cut), rows)) << "cut after " << cut << " bytes";
    }
    int refused = 0, changedTexts = 0;
    for (std::size_t at = 0; at < good.size(); at += 89) {
        std::string bad = good;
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
    EXPECT_GT(refused, 0);
    std::printf("%d damaged copies refused, %d taken with a changed text\n", refused, changedTexts);
}

TEST(CompoundFile, AnyStreamSizeComesBackWhole) {
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(4097),
                             std::size_t(65536 * 3 + 7), std::size_t(8 << 20)}) {
        std::string stream(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            stream[i] = static_cast<char>(i * 7 + i / 512);
        std::string file = BuildCompoundFile(u"Workbook", stream);
        EXPECT_EQ(file.size() % 512, 0u);
        std::string back;
        ASSERT_TRUE(ReadCompoundStream(file, u"Workbook", back)) << size;
        // Short streams are padded to the size that keeps them out of the mini stream.
        EXPECT_EQ(back.substr(0, size), stream) << size;
        EXPECT_EQ(back.size(), std::max<std::size_t>(size, 4096)) << size;
        EXPECT_FALSE(ReadCompoundStream(file, u"Book", back));
    }
}
