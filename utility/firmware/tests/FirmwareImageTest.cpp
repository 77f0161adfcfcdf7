/*
 * Tests the firmware image loader and the upload loop without a port. Each image is written to a
 * temporary folder and loaded through LoadFile. The upload writes through a lambda that keeps a
 * copy of every write, so the tests feed boot loader answers and watchdog ticks by hand and check
 * what went out. MakeImage builds well-formed images from record data sizes, and each record takes
 * its two length bytes plus its data, which is where every expected offset comes from.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "utility/firmware/AtmegaFw.h"
#include "utility/firmware/FirmwareUpload.h"
#include "utility/link/tests/TempFolder.h"

using namespace talvo;
using talvo::testkit::CTempFolder;
using Bytes = std::vector<uint8_t>;

namespace {
// Records of the given data sizes, filled with a counting pattern, then the end mark.
Bytes MakeImage(const std::vector<size_t>& recordSizes) {
    // value is a uint8_t, so the counting pattern wraps after 256 bytes.
    Bytes image;
    uint8_t value = 0;
    for (size_t n : recordSizes) {
        // Big-endian length: for 300 the bytes are 0x01 and 0x2C. The sizes passed in must fit in
        // 16 bits.
        image.push_back(static_cast<uint8_t>(n >> 8));
        image.push_back(static_cast<uint8_t>(n & 0xFF));
        for (size_t i = 0; i < n; ++i)
            image.push_back(value++);
    }
    // The end mark closes the image; with no sizes the image is the end mark alone.
    image.push_back(CAtmegaFw::kEndMark);
    return image;
}
} // namespace

TEST(FirmwareImage, AcceptsWellFormedFilesAndRefusesTheRest) {
    CTempFolder folder;
    // loaded is LoadFile's return, and size is the expected Size(): the bytes before the end mark,
    // and 0 after a refusal.
    struct Row {
        const char* name;
        Bytes bytes;
        int loaded;
        uint32_t size;
    } rows[] = {
        {"the end mark alone is an image without records", {0xDC}, 1, 0},
        {"one record of two bytes loads", {0x00, 0x02, 0xAA, 0xBB, 0xDC}, 1, 4},
        {"a record whose length passes the end mark is refused", {0x00, 0x03, 0xAA, 0xBB, 0xDC}, 0, 0},
        {"a record that stops short of the end mark is refused", {0x00, 0x01, 0xAA, 0xBB, 0xDC}, 0, 0},
        {"a last byte other than 0xDC is refused", {0x00, 0x02, 0xAA, 0xBB, 0xDD}, 0, 0},
        {"an empty file is refused", {}, 0, 0},
        {"a record of length zero is a record", {0x00, 0x00, 0xDC}, 1, 2},
        {"a length byte that is the end mark itself is refused", {0x00, 0xDC}, 0, 0},
        {"three records load", MakeImage({300, 1, 4000}), 1, 4307},
    };
    // For records of 300, 1 and 4000 data bytes the size is 302 + 3 + 4002 = 4307. {0x00, 0xDC} is
    // refused because the walk reads the end mark as a length byte, so o becomes 2 + 220 = 222
    // instead of the size 1.
    for (const Row& row : rows) {
        CAtmegaFw fw;
        // Each row overwrites the same file name and loads it into a fresh CAtmegaFw.
        std::string path = folder.Write("image.bin", row.bytes);
        EXPECT_EQ(fw.LoadFile(path.c_str()), row.loaded) << row.name;
        EXPECT_EQ(fw.Size(), row.size) << row.name;
    }
}

TEST(FirmwareImage, RefusesWhatIsNoReadableFile) {
    CTempFolder folder;
    CAtmegaFw fw;
    // A null path is refused before anything is opened.
    EXPECT_EQ(fw.LoadFile(nullptr), 0);
    EXPECT_EQ(fw.LoadFile((folder.Path() + "/missing.bin").c_str()), 0);
    // A folder opens read-only but fails the regular-file check; /dev/null fails it as a device.
    // Each refusal clears the image, so Size() stays 0.
    EXPECT_EQ(fw.LoadFile(folder.Path().c_str()), 0) << "a folder is not a firmware file";
    EXPECT_EQ(fw.LoadFile("/dev/null"), 0) << "a device is not a firmware file";
    EXPECT_EQ(fw.Size(), 0u);
}

TEST(FirmwareImage, ARefusedLoadForgetsThePreviousImage) {
    CTempFolder folder;
    CAtmegaFw fw;
    ASSERT_EQ(fw.LoadFile(folder.Write("good.bin", MakeImage({10})).c_str()), 1);
    // Two bytes precede the end mark, but the record claims nine data bytes (2 + 9 = 11, not 2).
    // The load is refused, and Clear drops the good image loaded before.
    EXPECT_EQ(fw.LoadFile(folder.Write("bad.bin", {0x00, 0x09, 0xDC}).c_str()), 0);
    EXPECT_EQ(fw.Size(), 0u);
    // Cursor and size are both 0, so the first call is already past the last record.
    EXPECT_EQ(fw.NextRecord(false), 0) << "an empty image is done at once";
}

TEST(FirmwareImage, RecordsAreRepeatedFourTimesAtMost) {
    CTempFolder folder;
    CAtmegaFw fw;
    ASSERT_EQ(fw.LoadFile(folder.Write("one.bin", {0x00, 0x02, 0xAA, 0xBB, 0xDC}).c_str()), 1);
    // The first plain call adds a record length of 0, so it starts at offset 0; the record is 2 +
    // 2 = 4 bytes.
    EXPECT_EQ(fw.NextRecord(false), 0);
    EXPECT_EQ(fw.RecordLength(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fw.NextRecord(true), 0) << "repeat " << i + 1;
    // The repeat counter has reached kMaxRepeats = 4, so the record was sent five times in all.
    EXPECT_EQ(fw.NextRecord(true), -1) << "the fifth request for the same record fails";

    // Reloading goes through Clear, which resets the cursor and the repeat counter.
    ASSERT_EQ(fw.LoadFile(folder.Write("one.bin", {0x00, 0x02, 0xAA, 0xBB, 0xDC}).c_str()), 1);
    EXPECT_EQ(fw.NextRecord(true), 0) << "the first call starts record 0 either way";
    // The cursor moves to 4, which equals Size() 4.
    EXPECT_GE(fw.NextRecord(false), static_cast<int64_t>(fw.Size())) << "the acknowledged last record ends it";
}

TEST(FirmwareImage, WalksTheRecordsInOrder) {
    CTempFolder folder;
    CAtmegaFw fw;
    // Records of 5, 1 and 7 data bytes take 7, 3 and 9 bytes. They start at 0, 7 and 10, and the
    // walk ends at 19.
    ASSERT_EQ(fw.LoadFile(folder.Write("three.bin", MakeImage({5, 1, 7})).c_str()), 1);
    EXPECT_EQ(fw.NextRecord(false), 0);
    EXPECT_EQ(fw.NextRecord(false), 7);
    // A repeat keeps the cursor on 7; the next plain call adds that record's length of 3.
    EXPECT_EQ(fw.NextRecord(true), 7);
    EXPECT_EQ(fw.NextRecord(false), 10);
    EXPECT_EQ(fw.RecordLength(), 9u);
    EXPECT_EQ(fw.NextRecord(false), 19);
    EXPECT_EQ(fw.Size(), 19u);
}

namespace {
// Keeps a copy of every write, with the start sequence as writes[0]. It reports shortBy bytes
// fewer than asked, to fake a short write.
struct RecordingWriter {
    std::vector<Bytes> writes;
    int shortBy = 0;
    CFirmwareUpload::Writer Make() {
        // The lambda captures this, so the RecordingWriter must outlive every upload that uses its
        // writer.
        return [this](const uint8_t* bytes, int n) {
            writes.emplace_back(bytes, bytes + n);
            return n - shortBy;
        };
    }
};
} // namespace

TEST(FirmwareUploadLoop, SendsOneRecordPerAnswerAndCompletes) {
    CTempFolder folder;
    CAtmegaFw fw;
    // Records of 3 and 2 data bytes: 5 bytes at offset 0, 4 bytes at offset 5, and the end mark at
    // 9.
    Bytes file = MakeImage({3, 2});
    ASSERT_EQ(fw.LoadFile(folder.Write("two.bin", file).c_str()), 1);
    CFirmwareUpload upload(fw);
    RecordingWriter writer;
    ASSERT_TRUE(upload.Start(writer.Make()));
    EXPECT_EQ(writer.writes.at(0), (Bytes{0xFE, 0xC0, 0x40, 0xFD}));
    // 0x00 is not an acknowledgement, so NextRecord(true) runs; with no repeats yet it still
    // yields offset 0.
    EXPECT_EQ(upload.OnAnswer(0x00), CFirmwareUpload::State::Running) << "any first answer starts record 0";
    EXPECT_EQ(upload.OnAnswer(0x11), CFirmwareUpload::State::Running);
    // The second acknowledgement moves the cursor to 9, which is Size(), so nothing more is
    // written.
    EXPECT_EQ(upload.OnAnswer(0x11), CFirmwareUpload::State::Completed);
    ASSERT_EQ(writer.writes.size(), 3u);
    EXPECT_EQ(writer.writes[1], Bytes(file.begin(), file.begin() + 5));
    EXPECT_EQ(writer.writes[2], Bytes(file.begin() + 5, file.begin() + 9));
}

TEST(FirmwareUploadLoop, EndsOnRefusalsSilenceOrAShortStart) {
    CTempFolder folder;
    // Two records of 10 bytes each, Size() 20.
    std::string path = folder.Write("img.bin", MakeImage({8, 8}));
    struct Row {
        const char* name;
        std::vector<int> answers; // -1 is a watchdog tick
        int ticks;
        CFirmwareUpload::State end;
        size_t recordWrites;
    } rows[] = {
        {"a record refused four times is sent five times and then acknowledged",
         {0x11, 0x22, 0x22, 0x22, 0x22, 0x11, 0x11},
         0,
         CFirmwareUpload::State::Completed,
         6},
        {"the fifth refusal of a record fails the upload",
         {0x11, 0x22, 0x22, 0x22, 0x22, 0x22},
         0,
         CFirmwareUpload::State::TooManyRepeats,
         5},
        {"forty silent ticks are still waited out", {0x11}, 40, CFirmwareUpload::State::Running, 1},
        {"the forty-first silent tick ends the upload", {0x11}, 41, CFirmwareUpload::State::NoAnswer, 1},
    };
    for (const Row& row : rows) {
        CAtmegaFw fw;
        ASSERT_EQ(fw.LoadFile(path.c_str()), 1);
        CFirmwareUpload upload(fw);
        RecordingWriter writer;
        ASSERT_TRUE(upload.Start(writer.Make()));
        for (int a : row.answers)
            upload.OnAnswer(static_cast<uint8_t>(a));
        // Ticks come after all the answers. The last answer reset the silent count, so ticks 1 to
        // 40 leave the upload running and the 41st exceeds kWatchdogLimit.
        for (int t = 0; t < row.ticks; ++t)
            upload.OnWatchdogTick();
        EXPECT_EQ(upload.GetState(), row.end) << row.name;
        // writes.size() - 1 leaves out the start sequence. In the first row, 0x11 sends record 0
        // and four refusals send it again. The next 0x11 sends record 1, the sixth write, and the
        // last 0x11 completes the upload.
        EXPECT_EQ(writer.writes.size() - 1, row.recordWrites) << row.name;
    }
    CAtmegaFw fw;
    ASSERT_EQ(fw.LoadFile(path.c_str()), 1);
    CFirmwareUpload upload(fw);
    RecordingWriter shortWriter;
    // The start sequence then reports 3 of its 4 bytes written.
    shortWriter.shortBy = 1;
    EXPECT_FALSE(upload.Start(shortWriter.Make())) << "a start sequence not written whole starts nothing";
    // An upload that never started ignores answers and writes no record.
    EXPECT_EQ(upload.OnAnswer(0x11), CFirmwareUpload::State::Idle);
}

TEST(FirmwareUploadLoop, AnImageOfTheEndMarkAloneCompletesAtTheFirstAnswer) {
    CTempFolder folder;
    // 0x11 takes the plain path of NextRecord and 0x5A the repeat path. Both return offset 0,
    // which is not below Size() 0.
    for (uint8_t first : {uint8_t{0x11}, uint8_t{0x5A}}) {
        CAtmegaFw fw;
        ASSERT_EQ(fw.LoadFile(folder.Write("empty.bin", {0xDC}).c_str()), 1);
        CFirmwareUpload upload(fw);
        RecordingWriter writer;
        ASSERT_TRUE(upload.Start(writer.Make()));
        EXPECT_EQ(upload.OnAnswer(first), CFirmwareUpload::State::Completed) << int(first);
        EXPECT_EQ(writer.writes.size(), 1u) << "only the start sequence went out";
    }
}

TEST(FirmwareUploadLoop, ProgressCountsInHundredsOfBytes) {
    CTempFolder folder;
    CAtmegaFw fw;
    // Records of 12339 + 2 and 1 + 2 bytes plus the end mark make 12,345 bytes. Size() leaves out
    // the end mark.
    ASSERT_EQ(fw.LoadFile(folder.Write("big.bin", MakeImage({12339, 1})).c_str()), 1);
    ASSERT_EQ(fw.Size(), 12344u) << "a file of 12,345 bytes";
    CFirmwareUpload upload(fw);
    // 12344 / 100 = 123 in integer division.
    EXPECT_EQ(upload.ProgressRange(), 123u);
    RecordingWriter writer;
    ASSERT_TRUE(upload.Start(writer.Make()));
    upload.OnAnswer(0x11);
    upload.OnAnswer(0x11);
    // The second record starts at 12341, and 12341 / 100 = 123, so progress already reads full
    // while the last record is being sent.
    EXPECT_EQ(upload.ProgressPosition(), 123u);
}

TEST(FirmwareUploadLoop, RecordNumberNamesTheRecordBeingSentAndStaysOnRepeats) {
    CTempFolder folder;
    CAtmegaFw fw;
    // Three records of 6 bytes each.
    ASSERT_EQ(fw.LoadFile(folder.Write("three.bin", MakeImage({4, 4, 4})).c_str()), 1);
    EXPECT_EQ(fw.RecordCount(), 3u);
    CFirmwareUpload upload(fw);
    EXPECT_EQ(upload.RecordCount(), 3u);
    RecordingWriter writer;
    ASSERT_TRUE(upload.Start(writer.Make()));
    EXPECT_EQ(upload.RecordNumber(), 0u) << "the start sequence has no record yet";
    const struct {
        uint8_t answer;
        uint32_t record;
    } steps[] = {{0x11, 1}, {0x3F, 1}, {0x11, 2}, {0x11, 3}, {0x00, 3}, {0x00, 3}, {0x00, 3}, {0x00, 3}};
    for (const auto& step : steps) {
        upload.OnAnswer(step.answer);
        EXPECT_EQ(upload.RecordNumber(), step.record);
    }
    // The fifth refusal in a row fails the upload, with RecordNumber still at 3.
    EXPECT_EQ(upload.OnAnswer(0x00), CFirmwareUpload::State::TooManyRepeats);
    EXPECT_EQ(upload.RecordNumber(), 3u) << "the failure names the refused record";

    CAtmegaFw empty;
    ASSERT_EQ(empty.LoadFile(folder.Write("empty.bin", {0xDC}).c_str()), 1);
    // An image of the end mark alone has no records.
    EXPECT_EQ(empty.RecordCount(), 0u);
}
