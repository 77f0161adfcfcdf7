/*
 * Tests CLog end to end in temporary folders with a CFakeClock: rows reach the day workbook named
 * after the date, a restart on the same day appends, midnight moves to the next day's file, day
 * files the log cannot safely append to are left byte for byte as found while logging goes to a
 * "_2" file beside them, failed saves are told once through CErrorCollector, and journals left by
 * a crash are replayed at Start. Results are read back with ReadDayFile and, in some tests, also
 * checked with xlrd. The full-disk and read-only tests run in private mounts and are skipped when
 * those cannot be entered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "manager/log/CompoundFile.h"
#include "manager/log/Log.h"
#include "manager/log/LogJournal.h"
#include "manager/log/tests/IndependentReaders.h"
#include "manager/log/tests/LogTestSupport.h"
#include "manager/log/tests/PrivateMounts.h"

using namespace talvo;
using namespace talvo::test;
namespace fs = std::filesystem;

namespace {

// Rows stamped from this clock show "2024/03/05 09:07:02" and go to 20240305.xls.
const LocalTime kMorning = At(2024, 3, 5, 9, 7, 2, 2);

// On an unreadable file the test is marked failed and whatever ReadDayFile left in rows, possibly
// nothing, is returned so the caller's checks still run.
std::vector<LogRow> RowsOf(const std::string& path) {
    std::vector<LogRow> rows;
    EXPECT_TRUE(ReadDayFile(path, rows)) << path << " is not a readable log workbook";
    return rows;
}

// Column 7, the last of the eight, holds the event text passed as Write's last argument.
std::vector<std::string> Descriptions(const std::vector<LogRow>& rows) {
    std::vector<std::string> out;
    for (const LogRow& r : rows)
        out.push_back(r[7]);
    return out;
}

// This Write takes no time, so the row is stamped from the clock; only the event text varies
// between calls.
void WriteEvent(CLog& log, const std::string& text) {
    log.Write("Tab", "Group", "Site", "10.0.0.5", "Sort", text);
}

} // namespace

// The second column is "TALVO" in both rows, the given texts go in unchanged even with Korean and
// quotes, and after Stop the journal file is gone.
TEST(Log, ARowHoldsTheTimeTheModelAndTheGivenTextsAsTyped) {
    TempFolder dir;
    CFakeClock clock(kMorning);
    CLog log(clock);
    log.Start(dir.path());
    ASSERT_TRUE(log.IsOpen());
    EXPECT_EQ(log.DayFilePath(), dir.file("20240305.xls"));
    log.Write("1층", "그룹 'B'", "O'Brien", "10.1.2.3:5000", "연결정보", "연결됨");
    log.Write("", "", "", "", "IDS_LOG_SORT_APPINFO", "started");
    log.Stop();

    std::vector<LogRow> rows = RowsOf(dir.file("20240305.xls"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (LogRow{"2024/03/05 09:07:02", "TALVO", "1층", "그룹 'B'", "O'Brien", "10.1.2.3:5000",
                               "연결정보", "연결됨"}));
    EXPECT_EQ(rows[1], (LogRow{"2024/03/05 09:07:02", "TALVO", "", "", "", "", "IDS_LOG_SORT_APPINFO", "started"}));
    EXPECT_FALSE(fs::exists(dir.file("20240305.xls.journal"))) << "a clean stop leaves no journal";
}

// AdvanceOnEachRead(1) makes every clock read give a new second, so a row showing exactly 09:30:00
// proves the time passed to Write is used. The event dated the 6th goes to 20240306.xls while the
// clock still reads the 5th.
TEST(Log, ARowCarriesTheTimeItsEventWasRecordedAtNotALaterReadingOfTheClock) {
    TempFolder dir;
    CFakeClock clock(kMorning);
    clock.AdvanceOnEachRead(1);
    CLog log(clock);
    log.Start(dir.path());
    log.Write(At(2024, 3, 5, 9, 30, 0), "Tab", "Group", "Site", "10.0.0.5", "Sort", "at half past nine");
    log.Write(At(2024, 3, 6, 0, 0, 1), "Tab", "Group", "Site", "10.0.0.5", "Sort", "just after midnight");
    log.Stop();
    std::vector<LogRow> today = RowsOf(dir.file("20240305.xls"));
    ASSERT_EQ(today.size(), 1u);
    EXPECT_EQ(today[0][0], "2024/03/05 09:30:00");
    std::vector<LogRow> tomorrow = RowsOf(dir.file("20240306.xls"));
    ASSERT_EQ(tomorrow.size(), 1u) << "an event of the next day goes to that day's file";
    EXPECT_EQ(tomorrow[0][0], "2024/03/06 00:00:01");
}

// The first CLog ends without Stop, only by its destructor; the second run still finds both
// earlier rows and appends below them, and xlrd confirms the file holds one header row.
TEST(Log, ARestartOnTheSameDayAppendsBelowTheEarlierRowsWithOneHeader) {
    TempFolder dir;
    CFakeClock clock(kMorning);
    {
        CLog log(clock);
        log.Start(dir.path());
        WriteEvent(log, "first run 1");
        WriteEvent(log, "first run 2");
    }
    {
        CLog log(clock);
        log.Start(dir.path());
        WriteEvent(log, "second run");
        log.Stop();
    }
    std::vector<LogRow> rows = RowsOf(dir.file("20240305.xls"));
    EXPECT_EQ(Descriptions(rows), (std::vector<std::string>{"first run 1", "first run 2", "second run"}));
    EXPECT_EQ(CheckWithXlrd(dir.file("20240305.xls"), ExpectedFor(rows), dir.path()), "");
}

// Neither Stop nor a copy is called; WaitUntil polls until the saved workbook holds the row, so
// saving happens in the background.
TEST(Log, NewRowsReachTheWorkbookOnDiskWithinSecondsWithoutClosing) {
    TempFolder dir;
    CFakeClock clock(kMorning);
    CLog log(clock);
    log.Start(dir.path());
    WriteEvent(log, "visible soon");
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<LogRow> rows;
        return ReadDayFile(dir.file("20240305.xls"), rows) && rows.size() == 1;
    }));
}

// Two ways to change day: an event stamped after midnight moves the log at once, and with no event
// the log moves on its own once the clock shows the 7th, creating a workbook with no rows.
TEST(Log, AtMidnightTheNextEventGoesToTheNextDaysFile) {
    TempFolder dir;
    CFakeClock clock(At(2024, 3, 5, 23, 59, 59));
    CLog log(clock);
    log.Start(dir.path());
    WriteEvent(log, "last second of the day");
    clock.Set(At(2024, 3, 6, 0, 0, 2));
    WriteEvent(log, "two seconds after midnight");
    EXPECT_EQ(log.DayFilePath(), dir.file("20240306.xls"));

    // Without any event the day watcher moves on by itself within about a second.
    clock.Set(At(2024, 3, 7, 0, 0, 0));
    EXPECT_TRUE(WaitUntil([&] { return log.DayFilePath() == dir.file("20240307.xls"); }));
    EXPECT_TRUE(fs::exists(dir.file("20240307.xls")));
    log.Stop();

    EXPECT_EQ(Descriptions(RowsOf(dir.file("20240305.xls"))), std::vector<std::string>{"last second of the day"});
    std::vector<LogRow> next = RowsOf(dir.file("20240306.xls"));
    EXPECT_EQ(Descriptions(next), std::vector<std::string>{"two seconds after midnight"});
    EXPECT_EQ(next[0][0], "2024/03/06 00:00:02");
    EXPECT_TRUE(RowsOf(dir.file("20240307.xls")).empty());
}

TEST(Log, AFileThatIsNotOurWorkbookIsNeverOverwrittenAndLoggingContinuesBesideIt) {
    // The writer's own stream with its first "SORT" replaced by "KIND": a workbook shaped like
    // ours but with another column heading.
    std::string otherHeader = BuildCompoundFile(u"Workbook", CXlsLogBook().BuildStream());
    otherHeader.replace(otherHeader.find("SORT"), 4, "KIND");
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a text file under the day file's name", "not a workbook\n"},
        {"another program's compound file", BuildCompoundFile(u"Book", std::string(5000, 'b'))},
        {"a workbook with other columns", otherHeader},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        dir.write("20240305.xls", c.bytes);
        CFakeClock clock(kMorning);
        // Both runs go to 20240305_2.xls and the second appends to the first run's row, so the _2
        // file is taken as the log's own while the original stays untouched.
        for (const char* run : {"first run", "second run"}) {
            CLog log(clock);
            log.Start(dir.path());
            EXPECT_EQ(log.DayFilePath(), dir.file("20240305_2.xls")) << c.what;
            WriteEvent(log, run);
        }
        EXPECT_EQ(TempFolder::read(dir.file("20240305.xls")), c.bytes) << c.what;
        EXPECT_EQ(Descriptions(RowsOf(dir.file("20240305_2.xls"))),
                  (std::vector<std::string>{"first run", "second run"}))
            << c.what;
    }
}

namespace {

// Our workbook with one more record in its sheet, put just before the sheet's end record.
std::string WorkbookWithSheetRecord(const CXlsLogBook& book, uint16_t id, const std::string& data) {
    // The check below expects the stream to end with the sheet's end record, its last 4 bytes.
    std::string stream = book.BuildStream();
    EXPECT_EQ(stream.substr(stream.size() - 4), std::string("\x0A\x00\x00\x00", 4)) << "the sheet ends last";
    std::string record;
    // The record head is the id then the data length, each as two bytes, low byte first; data
    // longer than 65,535 bytes would not fit the length field.
    record += static_cast<char>(id & 0xFF), record += static_cast<char>(id >> 8);
    record += static_cast<char>(data.size() & 0xFF), record += static_cast<char>(data.size() >> 8);
    stream.insert(stream.size() - 4, record + data);
    return BuildCompoundFile(u"Workbook", stream);
}

} // namespace

// Each case is still readable by ReadLogWorkbook yet holds something the writer never writes, so
// the log keeps it as found and goes on in a _2 file; the resaved case needs soffice and fails
// early when it is missing. The last part shows an unchanged file from the writer is still
// appended to.
TEST(Log, ADayFileWithMoreThanTheWriterKeepsIsLeftAsItIsAndLoggingContinuesBesideIt) {
    TempFolder work;
    CXlsLogBook book;
    book.AddRow(Row("2024/03/05 08:00:00", "s", "written by us"));
    // Row 1, column 2, format 15, then the value 42.0 as an IEEE double.
    const std::string number("\x01\x00\x02\x00\x0F\x00\x00\x00\x00\x00\x00\x00\x45\x40", 14);
    // Row 1, column 8 (I), format 15, then the text "note" (4 characters, 8-bit).
    const std::string ninthColumn("\x01\x00\x08\x00\x0F\x00\x04\x00\x00note", 13);
    std::string resaveOutput;
    // The original and the resaved copy live in their own folder, apart from the folders the cases
    // are tried in.
    std::string ours = work.write("20240305.xls", book.BuildFile());
    std::string resaved = ResaveWithLibreOffice(ours, work.path(), resaveOutput);
    ASSERT_FALSE(resaved.empty()) << "LibreOffice did not save the workbook again: " << resaveOutput;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a number typed into a cell", WorkbookWithSheetRecord(book, 0x0203, number)},
        {"a text in a ninth column", WorkbookWithSheetRecord(book, 0x0204, ninthColumn)},
        {"the workbook saved again by a spreadsheet program", resaved},
    };
    for (const Case& c : cases) {
        std::vector<LogRow> rows;
        // Reading rows and appending are decided separately: the rows here read fine, yet the file
        // must not be appended to.
        ASSERT_TRUE(ReadLogWorkbook(c.bytes, rows)) << c.what << ": the rows can still be read";
        EXPECT_EQ(Descriptions(rows), std::vector<std::string>{"written by us"}) << c.what;

        TempFolder dir;
        dir.write("20240305.xls", c.bytes);
        CFakeClock clock(kMorning);
        {
            CLog log(clock);
            log.Start(dir.path());
            EXPECT_EQ(log.DayFilePath(), dir.file("20240305_2.xls")) << c.what;
            WriteEvent(log, "next event");
        }
        EXPECT_EQ(TempFolder::read(dir.file("20240305.xls")), c.bytes) << c.what << ": left as it was";
        EXPECT_EQ(Descriptions(RowsOf(dir.file("20240305_2.xls"))), std::vector<std::string>{"next event"})
            << c.what;
    }
    // Our own file is still appended to.
    TempFolder dir;
    dir.write("20240305.xls", book.BuildFile());
    CFakeClock clock(kMorning);
    {
        CLog log(clock);
        log.Start(dir.path());
        EXPECT_EQ(log.DayFilePath(), dir.file("20240305.xls"));
        WriteEvent(log, "next event");
    }
    EXPECT_EQ(Descriptions(RowsOf(dir.file("20240305.xls"))), (std::vector<std::string>{"written by us", "next event"}));
}

TEST(Log, AFileReplacedByAnotherProgramWhileOpenIsKeptAndTheRowsMoveBesideIt) {
    TempFolder dir;
    CFakeClock clock(kMorning);
    CLog log(clock);
    log.Start(dir.path());
    WriteEvent(log, "before");
    // CopyDayFile saves first, so "before" is in the file the test then overwrites; the next save
    // finds a file that is not the one it wrote and puts every row, "before" included, into the _2
    // file.
    ASSERT_TRUE(log.CopyDayFile()); // saves the workbook
    dir.write("20240305.xls", "the operator saved something else here");
    WriteEvent(log, "after");
    log.Stop();
    EXPECT_EQ(TempFolder::read(dir.file("20240305.xls")), "the operator saved something else here");
    EXPECT_EQ(Descriptions(RowsOf(dir.file("20240305_2.xls"))), (std::vector<std::string>{"before", "after"}));
}

TEST(Log, AFailedSaveIsReportedOnceAndLoggingGoesOn) {
    TempFolder dir;
    std::string folder = dir.file("log");
    fs::create_directories(folder);
    CFakeClock clock(kMorning);
    CErrorCollector errors;
    CLog log(clock, &errors);
    log.Start(folder);
    WriteEvent(log, "one");
    // The folder disappears (a removed network share, say): saving fails.
    fs::rename(folder, dir.file("moved"));
    WriteEvent(log, "two");
    ASSERT_TRUE(WaitUntil([&] { return !errors.Messages().empty(); }));
    WriteEvent(log, "three");
    // Further failed saves stay quiet: a copy saves first, and fails while the folder is gone.
    EXPECT_FALSE(log.CopyDayFile());
    EXPECT_FALSE(log.CopyDayFile());
    // The failed background save and both failed copies together give a single message, and it
    // names the day file.
    EXPECT_EQ(errors.Messages().size(), 1u);
    EXPECT_NE(errors.Messages()[0].find("20240305.xls"), std::string::npos) << errors.Messages()[0];

    // Recreating the folder at the old path lets saving work again, and all four rows arrive, so
    // rows written while saving failed were kept.
    fs::create_directories(folder);
    WriteEvent(log, "four");
    log.Stop();
    EXPECT_EQ(Descriptions(RowsOf(folder + "/20240305.xls")),
              (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST(Log, TheCopyGivesTheOperatorEveryRowSoFarAndReplacesAnOlderCopy) {
    TempFolder dir;
    CFakeClock clock(kMorning);
    CLog log(clock);
    log.Start(dir.path());
    WriteEvent(log, "a");
    std::string copy;
    ASSERT_TRUE(log.CopyDayFile(&copy));
    // The copy sits beside the day file with "_copy" before the extension; taking another copy
    // replaces it.
    EXPECT_EQ(copy, dir.file("20240305_copy.xls"));
    EXPECT_EQ(Descriptions(RowsOf(copy)), std::vector<std::string>{"a"});
    WriteEvent(log, "b");
    std::string shown;
    // After OpenLogFolder the copy also holds "b", so opening the folder refreshes the copy before
    // the callback gets the folder path.
    log.OpenLogFolder([&](const std::string& folder) { shown = folder; });
    EXPECT_EQ(shown, dir.path());
    EXPECT_EQ(Descriptions(RowsOf(copy)), (std::vector<std::string>{"a", "b"}));
}

// A missing folder is not created: Start leaves the log closed, Write does nothing, OpenLogFolder
// still passes the configured path, and the temporary folder stays empty.
TEST(Log, NothingIsLoggedWhenTheFolderIsMissingAndTheFolderIsStillShown) {
    TempFolder dir;
    CFakeClock clock(kMorning);
    CLog log(clock);
    log.Start(dir.file("missing"));
    EXPECT_FALSE(log.IsOpen());
    WriteEvent(log, "ignored");
    EXPECT_FALSE(fs::exists(dir.file("missing"))) << "the log folder is not created";
    std::string shown;
    log.OpenLogFolder([&](const std::string& folder) { shown = folder; });
    EXPECT_EQ(shown, dir.file("missing")) << "the folder is shown even without an open file";
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Yesterday has only a journal, so Start builds 20240304.xls from it and removes the journal.
// Today's workbook already has one of the journal's three rows, and the result holds three rows,
// not four.
TEST(Log, JournalsLeftByACrashAreReplayedWithoutRepeatingSavedRows) {
    TempFolder dir;
    // Yesterday's last rows never reached its workbook; today's workbook has one of three.
    {
        CLogJournal journal;
        std::vector<JournalEntry> entries;
        ASSERT_EQ(journal.Open(dir.file("20240304.xls.journal"), entries), JournalOpen::Opened);
        journal.Append(0, Row("2024/03/04 23:59:58", "s", "yesterday 1"));
        journal.Append(1, Row("2024/03/04 23:59:59", "s", "yesterday 2"));
        journal.Close(false);
    }
    {
        CXlsLogBook book;
        book.AddRow(Row("2024/03/05 08:00:00", "s", "today 1"));
        dir.write("20240305.xls", BuildCompoundFile(u"Workbook", book.BuildStream()));
        CLogJournal journal;
        std::vector<JournalEntry> entries;
        ASSERT_EQ(journal.Open(dir.file("20240305.xls.journal"), entries), JournalOpen::Opened);
        journal.Append(0, Row("2024/03/05 08:00:00", "s", "today 1"));
        journal.Append(1, Row("2024/03/05 08:00:01", "s", "today 2"));
        journal.Append(2, Row("2024/03/05 08:00:02", "s", "today 3"));
        journal.Close(false);
    }
    CFakeClock clock(kMorning);
    CLog log(clock);
    log.Start(dir.path());
    EXPECT_EQ(Descriptions(RowsOf(dir.file("20240305.xls"))),
              (std::vector<std::string>{"today 1", "today 2", "today 3"}));
    EXPECT_EQ(Descriptions(RowsOf(dir.file("20240304.xls"))), (std::vector<std::string>{"yesterday 1", "yesterday 2"}));
    EXPECT_FALSE(fs::exists(dir.file("20240304.xls.journal")));
}

TEST(Log, ACrashJournalWithADamagedEntryIsReplayedPastItAndKeptAsFound) {
    TempFolder dir;
    CXlsLogBook book;
    book.AddRow(Row("2024/03/05 08:00:00", "s", "today 1"));
    dir.write("20240305.xls", BuildCompoundFile(u"Workbook", book.BuildStream()));
    std::string journalPath = dir.file("20240305.xls.journal");
    // File size after the third Append (i == 2), which is where the "today 3" entry ends.
    std::size_t thirdEnd = 0;
    {
        CLogJournal journal;
        std::vector<JournalEntry> entries;
        ASSERT_EQ(journal.Open(journalPath, entries), JournalOpen::Opened);
        for (int i = 0; i < 5; ++i) {
            journal.Append(i, Row("2024/03/05 08:00:0" + std::to_string(i), "s", "today " + std::to_string(i + 1)));
            if (i == 2) thirdEnd = static_cast<std::size_t>(fs::file_size(journalPath));
        }
        journal.Close(false);
    }
    std::string bytes = TempFolder::read(journalPath);
    bytes[thirdEnd - 1] ^= 0x01; // "today 3" becomes "today 2": its checksum no longer fits
    dir.write("20240305.xls.journal", bytes);

    CFakeClock clock(kMorning);
    CErrorCollector errors;
    CLog log(clock, &errors);
    log.Start(dir.path());
    // Replay skips only the damaged third entry; the entries on either side of it still reach the
    // workbook.
    EXPECT_EQ(Descriptions(RowsOf(dir.file("20240305.xls"))),
              (std::vector<std::string>{"today 1", "today 2", "today 4", "today 5"}));
    std::string aside = CLogJournal::DamagedPathFor(journalPath);
    EXPECT_EQ(TempFolder::read(aside), bytes) << "the journal as it was found is kept";
    // One message, naming the path the damaged journal was copied to.
    ASSERT_EQ(errors.Messages().size(), 1u);
    EXPECT_NE(errors.Messages()[0].find(aside), std::string::npos) << errors.Messages()[0];
    WriteEvent(log, "after the restart");
    log.Stop();
    EXPECT_EQ(Descriptions(RowsOf(dir.file("20240305.xls"))),
              (std::vector<std::string>{"today 1", "today 2", "today 4", "today 5", "after the restart"}));
    // After a clean Stop the journal is gone but the copy kept aside stays.
    EXPECT_FALSE(fs::exists(journalPath));
    EXPECT_TRUE(fs::exists(aside));
}

// Empty or cut-short day files cannot be appended to, so each day's whole journal goes into a _2
// file beside it, "today 1" included although the cut-short today file held it; the new event
// follows today's replayed rows, and one message is sent for each day.
TEST(Log, TheJournalOfADayFileThatCannotBeReadGoesIntoTheFileLoggingContinuesIn) {
    // Today's workbook got the first of three events before a crash; the journal has all three.
    // Yesterday's workbook lost everything, its journal has two events.
    CXlsLogBook book;
    book.AddRow(Row("2024/03/05 08:00:00", "s", "today 1"));
    const std::string good = BuildCompoundFile(u"Workbook", book.BuildStream());
    struct Case {
        const char* what;
        std::string today, yesterday;
    } cases[] = {
        {"empty day files", "", ""},
        {"day files cut short", good.substr(0, good.size() / 2), good.substr(0, 700)},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        dir.write("20240305.xls", c.today);
        dir.write("20240304.xls", c.yesterday);
        auto journal = [&](const std::string& name, const std::vector<LogRow>& rows) {
            CLogJournal j;
            std::vector<JournalEntry> entries;
            ASSERT_EQ(j.Open(dir.file(name), entries), JournalOpen::Opened);
            for (std::size_t i = 0; i < rows.size(); ++i)
                j.Append(i, rows[i]);
            j.Close(false);
        };
        journal("20240305.xls.journal", {Row("2024/03/05 08:00:00", "s", "today 1"),
                                         Row("2024/03/05 08:00:01", "s", "today 2"),
                                         Row("2024/03/05 08:00:02", "s", "today 3")});
        journal("20240304.xls.journal",
                {Row("2024/03/04 23:59:58", "s", "yesterday 1"), Row("2024/03/04 23:59:59", "s", "yesterday 2")});

        CFakeClock clock(kMorning);
        CErrorCollector errors;
        {
            CLog log(clock, &errors);
            log.Start(dir.path());
            EXPECT_EQ(log.DayFilePath(), dir.file("20240305_2.xls")) << c.what;
            WriteEvent(log, "after the restart");
        }
        EXPECT_EQ(TempFolder::read(dir.file("20240305.xls")), c.today) << c.what << ": left as it was";
        EXPECT_EQ(TempFolder::read(dir.file("20240304.xls")), c.yesterday) << c.what << ": left as it was";
        EXPECT_EQ(Descriptions(RowsOf(dir.file("20240305_2.xls"))),
                  (std::vector<std::string>{"today 1", "today 2", "today 3", "after the restart"}))
            << c.what;
        EXPECT_EQ(Descriptions(RowsOf(dir.file("20240304_2.xls"))),
                  (std::vector<std::string>{"yesterday 1", "yesterday 2"}))
            << c.what;
        EXPECT_FALSE(fs::exists(dir.file("20240305.xls.journal"))) << c.what;
        EXPECT_FALSE(fs::exists(dir.file("20240304.xls.journal"))) << c.what;
        EXPECT_EQ(errors.Messages().size(), 2u) << c.what << ": the operator hears where the events went";
    }
}

TEST(Log, WritersOnSeveralThreadsAcrossADayChangeLoseNothing) {
    TempFolder dir;
    CFakeClock clock(At(2024, 3, 5, 23, 59, 59));
    CLog log(clock);
    log.Start(dir.path());
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Thread 0 moves the clock to midnight at its 150th event while other threads keep
                // writing, so rows split across the two day files and their sum must be all 4 ×
                // 300 = 1200.
                if (t == 0 && i == 150) clock.Set(At(2024, 3, 6, 0, 0, 0));
                WriteEvent(log, std::to_string(t) + "/" + std::to_string(i));
                ++written;
            }
        });
    }
    for (auto& w : writers)
        w.join();
    log.Stop();
    std::size_t total = RowsOf(dir.file("20240305.xls")).size() + RowsOf(dir.file("20240306.xls")).size();
    EXPECT_EQ(total, 1200u);
}

namespace {

// The journal's events, as the next start would replay them.
std::vector<std::string> JournalDescriptions(const std::string& workbook) {
    // Reads the journal's bytes with ReadJournalEntries while the log may still hold it; whether
    // the journal reads whole is ignored and only its entries' texts are returned.
    std::vector<JournalEntry> entries;
    std::string good;
    ReadJournalEntries(TempFolder::read(CLogJournal::PathFor(workbook)), entries, good);
    std::vector<std::string> out;
    for (const JournalEntry& e : entries)
        out.push_back(e.row[7]);
    return out;
}

// Fills the disk of the folder: the file written until nothing more fits.
void FillDisk(const std::string& path) {
    // Each 4096-byte block is flushed, so a full disk shows as a failed write or flush and ends
    // the loop; the filler file stays until the test removes it.
    std::ofstream filler(path, std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
}

// For example ("during ", 0, 3) gives "during 0", "during 1" and "during 2".
std::vector<std::string> Numbered(const std::string& word, int first, int count) {
    std::vector<std::string> out;
    for (int i = first; i < first + count; ++i)
        out.push_back(word + std::to_string(i));
    return out;
}

} // namespace

TEST(Log, AFullDiskDuringASaveLosesNoEventIsToldOnceAndSavingResumesWhenThereIsRoom) {
    std::string why;
    if (!EnterPrivateMounts(why)) GTEST_SKIP() << why;
    TempFolder dir;
    const std::string folder = dir.file("log");
    fs::create_directories(folder);
    // A 1 << 20 byte (1 MiB) disk mounted on the log folder, small enough for FillDisk to fill
    // quickly.
    ASSERT_TRUE(MountSmallDisk(folder, 1 << 20));
    CFakeClock clock(kMorning);
    CErrorCollector errors;
    CLog log(clock, &errors);
    log.Start(folder);
    const std::string workbook = folder + "/20240305.xls";
    WriteEvent(log, "before");
    // Proves saving works before the disk is filled; the copy is then removed so its room goes
    // back to the filler.
    ASSERT_TRUE(log.CopyDayFile()); // saved; the copy takes room too
    fs::remove(folder + "/20240305_copy.xls");

    FillDisk(folder + "/filler");
    const std::vector<std::string> during = Numbered("during ", 0, 200);
    for (const std::string& text : during)
        WriteEvent(log, text);
    ASSERT_TRUE(WaitUntil([&] { return !errors.Messages().empty(); })) << "the failed save is told";
    EXPECT_FALSE(log.CopyDayFile()) << "the disk is still full";
    EXPECT_EQ(errors.Messages().size(), 1u) << ::testing::PrintToString(errors.Messages());
    // "No space left" is the start of the standard text for a full disk, so the message carries
    // the system's reason.
    EXPECT_NE(errors.Messages()[0].find("No space left"), std::string::npos) << errors.Messages()[0];
    // Every event written while saves failed must be in the journal, so none depends on the
    // workbook being saved.
    std::vector<std::string> journalled = JournalDescriptions(workbook);
    for (const std::string& text : during)
        EXPECT_NE(std::find(journalled.begin(), journalled.end(), text), journalled.end())
            << "the journal lost \"" << text << "\"";

    // Room again: the saving thread catches up by itself.
    fs::remove(folder + "/filler");
    std::vector<std::string> all{"before"};
    all.insert(all.end(), during.begin(), during.end());
    // No call is made to retry: the background save catches up by itself once the filler is gone,
    // and still only one message is sent.
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<LogRow> rows;
        return ReadDayFile(workbook, rows) && Descriptions(rows) == all;
    })) << "saving resumed";
    WriteEvent(log, "after");
    log.Stop();
    all.push_back("after");
    EXPECT_EQ(Descriptions(RowsOf(workbook)), all);
    EXPECT_EQ(errors.Messages().size(), 1u) << ::testing::PrintToString(errors.Messages());
}

TEST(Log, AFolderThatTurnsReadOnlyDuringASaveLosesNoEventIsToldOnceAndSavingResumes) {
    std::string why;
    if (!EnterPrivateMounts(why)) GTEST_SKIP() << why;
    TempFolder dir;
    const std::string folder = dir.file("log");
    fs::create_directories(folder);
    CFakeClock clock(kMorning);
    CErrorCollector errors;
    CLog log(clock, &errors);
    log.Start(folder);
    const std::string workbook = folder + "/20240305.xls";
    WriteEvent(log, "before");
    ASSERT_TRUE(log.CopyDayFile());

    // Once the folder is read-only every save fails; the events written then must still be in the
    // journal.
    ASSERT_TRUE(MakeFolderReadOnly(folder));
    const std::vector<std::string> during = Numbered("during ", 0, 50);
    for (const std::string& text : during)
        WriteEvent(log, text);
    ASSERT_TRUE(WaitUntil([&] { return !errors.Messages().empty(); })) << "the failed save is told";
    EXPECT_FALSE(log.CopyDayFile());
    EXPECT_EQ(errors.Messages().size(), 1u) << ::testing::PrintToString(errors.Messages());
    // "Read-only" appears in the standard text for a read-only file system.
    EXPECT_NE(errors.Messages()[0].find("Read-only"), std::string::npos) << errors.Messages()[0];
    std::vector<std::string> journalled = JournalDescriptions(workbook);
    for (const std::string& text : during)
        EXPECT_NE(std::find(journalled.begin(), journalled.end(), text), journalled.end())
            << "the journal lost \"" << text << "\"";

    ASSERT_TRUE(MakeFolderWritableAgain(folder));
    std::vector<std::string> all{"before"};
    all.insert(all.end(), during.begin(), during.end());
    // After the folder is writable again the workbook catches up with every event without any
    // call, and the message count stays at one.
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<LogRow> rows;
        return ReadDayFile(workbook, rows) && Descriptions(rows) == all;
    })) << "saving resumed";
    log.Stop();
    EXPECT_EQ(Descriptions(RowsOf(workbook)), all);
    EXPECT_EQ(errors.Messages().size(), 1u) << ::testing::PrintToString(errors.Messages());
}
