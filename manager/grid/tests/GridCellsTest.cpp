// Cell texts and images of a status grid row, and the column titles.
#include <gtest/gtest.h>

#include "manager/grid/GridCells.h"

using namespace talvo::grid;
using talvo::keldra::StatusRecord;

namespace {

// Keys starting with IDS_VIEWLIST_KELDRA_ lose that prefix and every key is wrapped in angle
// brackets, so a key ending in PWR_ON yields "<PWR_ON>". The expected cells below can therefore
// name texts without knowing the real strings.
GridTexts Texts() {
    return LoadGridTexts([](const std::string& key) {
        const std::string prefix = "IDS_VIEWLIST_KELDRA_";
        return "<" + (key.compare(0, prefix.size(), prefix) == 0 ? key.substr(prefix.size()) : key) + ">";
    });
}

// A status reply as the controller sends it: F1 55 ERR PWR M_S M_C checksum FE.
StatusRecord Record(uint8_t err, uint8_t pwr, uint8_t ms, uint8_t mc = 0) {
    // The checksum byte stays 0, so every expectation here rests only on the err, pwr and motor
    // bytes.
    return StatusRecord{0xF1, 0x55, err, pwr, ms, mc, 0, 0xFE};
}

std::array<uint8_t, 23> SystemType(const char* name, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    std::array<uint8_t, 23> bytes{};
    for (size_t i = 0; name[i] && i < 19; ++i)
        bytes[i] = static_cast<uint8_t>(name[i]);
    bytes[19] = a;
    bytes[20] = b;
    bytes[21] = c;
    bytes[22] = d;
    return bytes;
}

// With this watched mask, error byte 0x17 lists four errors and 0xE8 lists none, since 0xE8 & 0x17
// is 0.
constexpr uint8_t kAllWatched = 0x17;

} // namespace

// Titles are split at each bar and trimmed of spaces. An empty stretch between two bars stays an
// empty title, and columns past the last bar get empty titles too.
TEST(GridCells, ColumnTitlesAreSplitAtBarsAndTrimmed) {
    auto titles = SplitColumnTitles(" Key | Tab|Group|State||  Site  |Address");
    EXPECT_EQ(titles[0], "Key");
    EXPECT_EQ(titles[1], "Tab");
    EXPECT_EQ(titles[4], "");
    EXPECT_EQ(titles[5], "Site");
    EXPECT_EQ(titles[6], "Address");
    for (int c = 7; c < kColumnCount; ++c)
        EXPECT_EQ(titles[c], "") << "a missing title is empty: column " << c;

    // A loader that returns empty text for every key must still give one empty title per column,
    // never a missing entry.
    auto none = LoadGridTexts([](const std::string&) { return std::string(); }).titles;
    for (const auto& t : none)
        EXPECT_EQ(t, "");
}

TEST(GridCells, WidthsAndVisibilityFollowTheColumnTable) {
    talvo::ManagerSettings s;
    // Only columns 4, 5 and 16 have a fixed width; the rest report 0.
    const int widths[kColumnCount] = {0, 0, 0, 0, 25, 150, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90};
    for (int c = 0; c < kColumnCount; ++c) {
        EXPECT_EQ(ColumnWidth(c), widths[c]) << c;
        // With default settings exactly columns 4 to 13 are shown.
        EXPECT_EQ(ColumnShown(c, s), c >= 4 && c <= 13) << c;
    }
    // These two flags hide only their own columns; the projector column stays shown.
    s.listShowPc = false;
    s.listShowInfor = false;
    EXPECT_FALSE(ColumnShown(kColPc, s));
    EXPECT_FALSE(ColumnShown(kColInfo, s));
    EXPECT_TRUE(ColumnShown(kColProjector, s));
}

TEST(GridCells, ShownColumnsAreSizedToTheTextsTheyShow) {
    GridTexts texts = Texts();
    texts.systemTypeFormat = "%s  V%d.%d.%d.%d";
    EXPECT_EQ(ColumnSamples(kColSystem, texts), (std::vector<std::string>{texts.powerOn, texts.powerOff}));
    EXPECT_EQ(ColumnSamples(kColMotor2, texts).size(), 3u);
    EXPECT_EQ(ColumnSamples(kColError, texts).size(), 5u) << "no error and each single error";
    EXPECT_EQ(ColumnSamples(kColAddress, texts), (std::vector<std::string>{"255.255.255.255:65535"}));
    const std::vector<std::string> info = ColumnSamples(kColInfo, texts);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].find("1.4.10.12"), std::string::npos) << "the firmware version shows whole: " << info[0];
    EXPECT_TRUE(ColumnSamples(kColKey, texts).empty());
    for (int c = kColSystem; c <= kColError; ++c) EXPECT_TRUE(ColumnHasImage(c)) << c;
    EXPECT_TRUE(ColumnHasImage(kColConnection));
    EXPECT_FALSE(ColumnHasImage(kColInfo));
    EXPECT_FALSE(ColumnHasImage(kColSite));
}

// StatusRecord{} stands for "no reply yet": every status cell is blank and only the connected flag
// sets an image.
TEST(GridCells, WithoutAStatusRecordOnlyTheConnectionImageShows) {
    StatusCells cells = ComputeStatusCells(true, StatusRecord{}, SystemType("KELDRA", 1, 4, 9, 1), kAllWatched, Texts());
    EXPECT_EQ(cells.connectionImage, kImageConnected);
    for (int c = kColSystem; c <= kColInfo; ++c) {
        EXPECT_EQ(cells.At(c).image, kImageNone) << c;
        EXPECT_EQ(cells.At(c).text, "") << c;
    }
    EXPECT_EQ(ComputeStatusCells(false, StatusRecord{}, {}, kAllWatched, Texts()).connectionImage, kImageNotConnected);
}

TEST(GridCells, PowerMotorsAndErrorsGiveTheirImagesAndTexts) {
    struct Row {
        const char* name;
        StatusRecord record;
        uint8_t watched;
        Cell system, pc, projector, motor1, motor2, error;
    };
    // Each expected cell pairs an image index with a text from Texts(). The error cell uses image
    // 4 when errors are listed and 5 for no error.
    const Cell on{5, "<PWR_ON>"}, off{9, "<PWR_OFF>"}, up{12, "<MOTOR_UP>"}, down{10, "<MOTOR_DOWN>"},
        stop{15, "<MOTOR_STOP>"}, fine{5, "<NO_ERROR>"};
    const Row rows[] = {
        {"all off, motors stopped, no error", Record(0, 0, 0x00), kAllWatched, off, off, off, stop, stop, fine},
        {"system and projector on, screen up, lift down", Record(0, 0x05, 0x21), kAllWatched, on, off, on, up, down,
         fine},
        {"every power bit on, an unknown motor value counts as stopped", Record(0, 0x07, 0x3F), kAllWatched, on, on, on,
         stop, stop, fine},
        {"a motor nibble is four bits: 1001 and 1010 are no direction", Record(0, 0, 0x9A), kAllWatched, off, off,
         off, stop, stop, fine},
        {"the same with the nibbles swapped", Record(0, 0, 0xA9), kAllWatched, off, off, off, stop, stop, fine},
        {"errors are listed projector, keypad, amplifier, memory", Record(0x17, 0, 0), kAllWatched, off, off, off, stop,
         stop, Cell{4, "<PROJ_ERROR>, <PAD_ERROR>, <AMP_ERROR>, <MEM_ERROR>"}},
        {"an unwatched error bit is not shown", Record(0x05, 0, 0), 0x04, off, off, off, stop, stop,
         Cell{4, "<PAD_ERROR>"}},
        {"unused error bits are not shown", Record(0xE8, 0, 0), kAllWatched, off, off, off, stop, stop, fine},
    };
    for (const Row& r : rows) {
        StatusCells cells = ComputeStatusCells(true, r.record, SystemType("KELDRA-4", 1, 4, 9, 2), r.watched, Texts());
        EXPECT_EQ(cells.At(kColSystem), r.system) << r.name;
        EXPECT_EQ(cells.At(kColPc), r.pc) << r.name;
        EXPECT_EQ(cells.At(kColProjector), r.projector) << r.name;
        EXPECT_EQ(cells.At(kColMotor1), r.motor1) << r.name;
        EXPECT_EQ(cells.At(kColMotor2), r.motor2) << r.name;
        EXPECT_EQ(cells.At(kColError), r.error) << r.name;
    }
}

TEST(GridCells, SystemInformationFormatsTheNameAndFourVersionNumbers) {
    GridTexts texts = Texts();
    texts.systemTypeFormat = "%s  V%d.%d.%d.%d";
    auto cells = ComputeStatusCells(true, Record(0, 0, 0), SystemType("KELDRA-4", 1, 4, 9, 1), kAllWatched, texts);
    EXPECT_EQ(cells.At(kColInfo).text, "KELDRA-4  V1.4.9.1");
    EXPECT_EQ(cells.At(kColInfo).image, kImageNone);

    // A name filling all 19 bytes stops before the version bytes; 8-bit characters become UTF-8.
    auto full = SystemType("ABCDEFGHIJKLMNOPQRS", 2, 0, 0, 0);
    EXPECT_EQ(SystemTypeName(full), "ABCDEFGHIJKLMNOPQRS");
    auto latin = SystemType("Caf", 0, 0, 0, 0);
    latin[3] = 0xE9;
    EXPECT_EQ(SystemTypeName(latin), "Caf\xC3\xA9");

    // A format that does not fit its arguments is shown as it is, not used.
    texts.systemTypeFormat = "%s %s %s";
    // Three %s do not match one name and four numbers, so the format string itself becomes the
    // cell text.
    EXPECT_EQ(ComputeStatusCells(true, Record(0, 0, 0), full, kAllWatched, texts).At(kColInfo).text, "%s %s %s");
}
