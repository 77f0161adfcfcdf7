/*
 * Tests CLogJournal on real files in temporary folders: appended entries come back in order after
 * reopening, damage at the end is cut off, damage further in costs only the hurt entry while the
 * journal as found is copied to DamagedPathFor, a second opener gets InUse, and Clear and
 * Close(true) drop entries. Each test writes through one journal, closes it with Close(false) so
 * the file stays, changes its bytes through TempFolder where needed, and opens it again to see
 * what was recovered.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "manager/log/LogJournal.h"
#include "manager/log/tests/LogTestSupport.h"

using namespace talvo;
using namespace talvo::test;
namespace fs = std::filesystem;

namespace {

// Opening expects Opened and closing with false keeps the file, so Reopen can be called again on
// the same path and reads the same entries.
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

// A 1023-character text and Korean text with a quote come back byte for byte, and the indexes 7
// and 8 come back as given rather than renumbered from 0.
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

// Three entries are written, then the end is damaged; the recovered count may be 2 or 3 depending
// on what the damage leaves intact. Appending and reopening must give exactly one more than was
// recovered, so the new entry follows the last good one and not the damaged bytes.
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

// starts[i] is the file size just before entry i was appended, that is where entry i begins. In
// the cases, at[2] - 2 lies two bytes before entry 2, inside entry 1's text; at[1] is the first
// head byte of entry 1; at[3] + 5 is a head byte of entry 3; the stray bytes go in at entry 1's
// start. Each case lists the indexes expected back; a damaged start mark still gives all five.
TEST(LogJournal, ADamagedEntryIsSkippedTheOnesAfterItComeBackAndTheJournalAsFoundIsKeptAside) {
    // Five entries; each entry is 8 head bytes (length, checksum) and its payload.
    struct Case {
        const char* what;
        std::function<void(std::string&, const std::vector<std::size_t>&)> damage;
        std::vector<uint64_t> left;
    } cases[] = {
        {"a changed byte in the second entry's text",
         [](std::string& b, const std::vector<std::size_t>& at) { b[at[2] - 2] ^= 0x20; }, {0, 2, 3, 4}},
        {"a changed length of the second entry",
         [](std::string& b, const std::vector<std::size_t>& at) { b[at[1]] ^= 0x01; }, {0, 2, 3, 4}},
        {"a changed checksum of the fourth entry",
         [](std::string& b, const std::vector<std::size_t>& at) { b[at[3] + 5] ^= 0x80; }, {0, 1, 2, 4}},
        {"stray bytes between the first two entries",
         [](std::string& b, const std::vector<std::size_t>& at) { b.insert(at[1], std::string("\x05\x00\x00\x00junk", 8)); },
         {0, 1, 2, 3, 4}},
        {"a damaged mark at the start",
         [](std::string& b, const std::vector<std::size_t>&) { b[0] = 'X'; }, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        std::string path = dir.file("j.journal");
        std::vector<std::size_t> starts;
        {
            CLogJournal journal;
            std::vector<JournalEntry> entries;
            ASSERT_EQ(journal.Open(path, entries), JournalOpen::Opened);
            for (uint64_t i = 0; i < 5; ++i) {
                // Taken before the Append, so the first value is the size right after the
                // journal's opening mark.
                starts.push_back(static_cast<std::size_t>(fs::file_size(path)));
                ASSERT_TRUE(journal.Append(i, Row("t", "s", "event " + std::to_string(i))));
            }
            journal.Close(false);
        }
        std::string bytes = TempFolder::read(path);
        c.damage(bytes, starts);
        dir.write("j.journal", bytes);

        CLogJournal journal;
        std::vector<JournalEntry> entries;
        ASSERT_EQ(journal.Open(path, entries), JournalOpen::Opened) << c.what;
        EXPECT_EQ(Indexes(entries), c.left) << c.what;
        for (const JournalEntry& e : entries)
            EXPECT_EQ(e.row[7], "event " + std::to_string(e.index)) << c.what;
        EXPECT_EQ(journal.KeptAside(), CLogJournal::DamagedPathFor(path)) << c.what;
        // The copy kept aside holds exactly the damaged bytes the journal was opened with.
        EXPECT_EQ(TempFolder::read(CLogJournal::DamagedPathFor(path)), bytes) << c.what << ": kept as it was found";
        journal.Append(9, Row("t", "s", "after the repair"));
        journal.Close(false);

        // The journal now reads whole: nothing more is kept aside.
        CLogJournal again;
        ASSERT_EQ(again.Open(path, entries), JournalOpen::Opened) << c.what;
        EXPECT_EQ(again.KeptAside(), "") << c.what;
        EXPECT_EQ(entries.size(), c.left.size() + 1) << c.what;
        EXPECT_EQ(entries.back().row[7], "after the repair") << c.what;
        again.Close(false);
        EXPECT_FALSE(fs::exists(CLogJournal::DamagedPathFor(path) + ".2")) << c.what;
    }
}

TEST(LogJournal, ANewOrWholeJournalIsNotKeptAside) {
    TempFolder dir;
    std::string path = dir.file("j.journal");
    // Each pass overwrites the file first, so the final Reopen sees only the second pass's single
    // entry; neither content counts as damage.
    for (const char* content : {"", "TLVJ"}) { // new, and cut short while its mark was written
        dir.write("j.journal", content);
        CLogJournal journal;
        std::vector<JournalEntry> entries;
        ASSERT_EQ(journal.Open(path, entries), JournalOpen::Opened);
        EXPECT_EQ(journal.KeptAside(), "");
        journal.Append(0, Row("t", "s", "one"));
        journal.Close(false);
    }
    EXPECT_EQ(Reopen(path).size(), 1u);
    EXPECT_FALSE(fs::exists(CLogJournal::DamagedPathFor(path)));
}

// The same entries vector is reused; the second journal gets InUse while the first holds the file
// and Opened once it is closed.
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
    // Clear drops "gone", so only "kept" is read back; the same object is then opened again and
    // Close(true) deletes the file.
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

// A file that is not a journal reads as empty and is rewritten to hold only the journal's opening
// mark, the text compared below.
TEST(LogJournal, AFileThatIsNotAJournalStartsEmpty) {
    TempFolder dir;
    std::string path = dir.write("j.journal", "something else entirely");
    EXPECT_TRUE(Reopen(path).empty());
    EXPECT_EQ(TempFolder::read(path), "TLVJRNL1");
}
