#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "manager/log/LogJournal.h"
#include "manager/log/tests/LogTestSupport.h"

using namespace talvo;
using namespace talvo::test;

namespace {

std::vector<JournalEntry> Reopen(const std::string& path) {
    CLogJournal journal;
    std::vector<JournalEntry> entries;
    EXPECT_EQ(journal.Open(path, entries), JournalOpen::Opened);
    journal.Close(false);
    return entries;
}

std::vector<uint64_t> Indexes(const std::vector<JournalEntry>& entries) {
    std::vector<uint64_t> out;
    for (const JournalEntry& e : entries)
        out.push_back(e.index);
    return out;
}

} // namespace

TEST(LogJournal, EntriesComeBackInOrderAfterReopening) {
    TempFolder dir;
    std::string path = dir.file("20240305.xls.journal");
    CLogJournal journal;
    std::vector<JournalEntry> entries;
    ASSERT_EQ(journal.Open(path, entries), JournalOpen::Opened);
    EXPECT_TRUE(entries.empty());
    LogRow korean = Row("2024/03/05 09:00:00", "강의실 'A'", std::string(1023, 'x'));
    ASSERT_TRUE(journal.Append(7, korean));
    ASSERT_TRUE(journal.Append(8, Row("t", "", "")));
    journal.Close(false);

    entries = Reopen(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Indexes(entries), (std::vector<uint64_t>{7, 8}));
    EXPECT_EQ(entries[0].row, korean);
}

TEST(LogJournal, ATornOrDamagedEndIsCutOffAndNewEntriesFollowTheGoodOnes) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"the last entry was cut short by a crash", [](std::string& b) { b.resize(b.size() - 5); }},
        {"the last entry's bytes were garbled", [](std::string& b) { b[b.size() - 3] ^= 0x40; }},
        {"half an entry header follows the last entry", [](std::string& b) { b += std::string("\x10\x00\x00", 3); }},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        std::string path = dir.file("j.journal");
        {
            CLogJournal journal;
            std::vector<JournalEntry> entries;
            ASSERT_EQ(journal.Open(path, entries), JournalOpen::Opened);
            for (uint64_t i = 0; i < 3; ++i)
                journal.Append(i, Row("t", "s", "event " + std::to_string(i)));
            journal.Close(false);
        }
        std::string bytes = TempFolder::read(path);
        c.damage(bytes);
        dir.write("j.journal", bytes);

        CLogJournal journal;
        std::vector<JournalEntry> entries;
        ASSERT_EQ(journal.Open(path, entries), JournalOpen::Opened) << c.what;
        std::size_t good = entries.size();
        EXPECT_GE(good, 2u) << c.what;
        EXPECT_LE(good, 3u) << c.what;
        journal.Append(10, Row("t", "s", "after the repair"));
        journal.Close(false);
        entries = Reopen(path);
        ASSERT_EQ(entries.size(), good + 1) << c.what;
        EXPECT_EQ(entries.back().row[7], "after the repair") << c.what;
    }
}

TEST(LogJournal, ASecondWriterIsKeptOutUntilTheFirstCloses) {
    TempFolder dir;
    std::string path = dir.file("j.journal");
    CLogJournal first, second;
    std::vector<JournalEntry> entries;
    ASSERT_EQ(first.Open(path, entries), JournalOpen::Opened);
    EXPECT_EQ(second.Open(path, entries), JournalOpen::InUse);
    first.Close(false);
    EXPECT_EQ(second.Open(path, entries), JournalOpen::Opened);
}

TEST(LogJournal, ClearingAndRemovingDropTheEntries) {
    TempFolder dir;
    std::string path = dir.file("j.journal");
    CLogJournal journal;
    std::vector<JournalEntry> entries;
    ASSERT_EQ(journal.Open(path, entries), JournalOpen::Opened);
    journal.Append(0, Row("t", "s", "gone"));
    ASSERT_TRUE(journal.Clear());
    journal.Append(1, Row("t", "s", "kept"));
    journal.Close(false);
    entries = Reopen(path);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].row[7], "kept");

    ASSERT_EQ(journal.Open(path, entries), JournalOpen::Opened);
    journal.Close(true);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LogJournal, AFileThatIsNotAJournalStartsEmpty) {
    TempFolder dir;
    std::string path = dir.write("j.journal", "something else entirely");
    EXPECT_TRUE(Reopen(path).empty());
    EXPECT_EQ(TempFolder::read(path), "TLVJRNL1");
}
