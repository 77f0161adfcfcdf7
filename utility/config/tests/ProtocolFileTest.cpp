// The projector protocol file: SERIAL_INFO, the command keys and the name from the file name.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/tests/TempFolder.h"
#include "utility/config/CommandText.h"
#include "utility/config/ProtocolFile.h"

using namespace talvo;

namespace {
// Reads the file in binary mode, so line endings come back as written.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One SERIAL_INFO value, with the line selection before it is applied and the expected selection
// after.
struct SerialInfoCase {
    const char* name;
    const char* text;
    LineSelection before;
    LineSelection after;
};

// Items: baud index (6 = 19200, 4 = 9600), data bits (0 = 8, 1 = 9), stop bits ("1", "0.5",
// "2", "1.5"), parity (0 NONE, 1 EVEN, 2 ODD).
const SerialInfoCase kSerialInfo[] = {
    {"four fields select each box", "19200,8,1.5,2", {}, {6, 0, 3, 1}},
    {"parity 1 is ODD", "9600, 9 ,0.5, 1", {}, {4, 1, 1, 2}},
    {"parity other than 1 or 2 is NONE", "600,8,2,7", {}, {0, 0, 2, 0}},
    {"without the fourth field every selection is cleared", "19200,8,1.5", {6, 0, 3, 1}, {}},
    {"a rate without an item leaves the baud box as it was", "12345,8,1,0", {3, 1, 2, 2}, {3, 0, 0, 0}},
    {"a data-bit count without an item leaves that box", "9600,7,1,0", {3, 1, 2, 2}, {4, 1, 0, 0}},
    {"stop-bit text must match exactly", "9600,8,1.50,0", {3, 1, 2, 2}, {4, 0, 2, 0}},
    {"an empty value has fewer than four fields", "", {3, 1, 2, 2}, {}},
    {"extra fields are ignored", "115200,8,2,2,x", {}, {11, 0, 2, 1}},
};

// With four or more fields, each box whose text matches an item is set. A box whose text matches
// none keeps its old selection; "1.50" leaves stop item 2. A file parity other than 1 or 2 selects
// NONE. Fewer than four fields clear every box to LineSelection{}.
TEST(ProtocolSerialInfo, SelectsTheLineSettings) {
    for (const auto& c : kSerialInfo)
        EXPECT_EQ(ApplySerialInfo(c.text, c.before), c.after) << c.name;
}

// Writes the rate, data bits, stop text and file parity: EVEN as 2, ODD as 1.
TEST(ProtocolSerialInfo, FormatsRateCountStopTextAndPlatformParity) {
    EXPECT_EQ(SerialInfoText({6, 0, 3, kParityEven}), "19200,8,1.5,2");
    EXPECT_EQ(SerialInfoText({13, 1, 1, kParityOdd}), "256000,9,0.5,1");
    // Baud index 0 is 600, so a zero selection is not the same as no selection.
    EXPECT_EQ(SerialInfoText({0, 0, 0, kParityNone}), "600,8,1,0");
    // Boxes without selection write the default line's fields, so the file stays readable.
    EXPECT_EQ(SerialInfoText({}), "9600,8,1,0");
}

TEST(ProtocolFile, RoundTripKeepsAllEightCommandsAndTheLine) {
    TempFolder folder;
    ProtocolFileContent out;
    out.line = {6, 1, 3, kParityOdd};
    for (int row = 0; row < 8; ++row)
        out.commands[static_cast<size_t>(row)] = "02 " + std::to_string(10 + row) + " SP A 0D";
    std::string path = folder.file("Hall A.ini");
    ASSERT_TRUE(WriteProtocolFile(path, out));

    ProtocolFileContent in;
    ASSERT_TRUE(ReadProtocolFile(path, in));
    EXPECT_EQ(in.line, out.line);
    EXPECT_EQ(in.commands, out.commands);

    // Both key names of the input rows are in the file for tools that read either.
    std::string text = ReadAll(path);
    for (const char* key : {"INPUT_01=", "INPUT_IN1=", "INPUT_04=", "INPUT_IN4=", "POWER_ON=", "VIDEO_SHOW="})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    EXPECT_NE(text.find("[PROJECTOR]"), std::string::npos);
    // The line {6, 1, 3, ODD} is written as 19200, 9 data bits, stop 1.5 and parity 1.
    EXPECT_NE(text.find("SERIAL_INFO=19200,9,1.5,1"), std::string::npos);
}

// CRLF line endings, and input rows under either key; when both keys appear, one is chosen.
TEST(ProtocolFile, ReadsInputRowsUnderEitherKey) {
    TempFolder folder;
    std::string path = folder.write("old.ini", "[PROJECTOR]\r\nSERIAL_INFO=9600,8,1,0\r\nINPUT_IN1=01\r\n"
                                               "INPUT_02=02\r\nINPUT_IN2=FF\r\nINPUT_IN4=04\r\n");
    ProtocolFileContent in;
    ASSERT_TRUE(ReadProtocolFile(path, in));
    EXPECT_EQ(in.commands[2], "01");
    EXPECT_EQ(in.commands[3], "02"); // the key the original reader knows wins
    // Input 3 appears under neither key, so it reads as empty.
    EXPECT_EQ(in.commands[4], "");
    EXPECT_EQ(in.commands[5], "04");
}

// Line and commands are filled first, so the test shows the read overwrites them.
TEST(ProtocolFile, WithoutTheSectionReadsTheDefaultLineAndEmptyCommands) {
    TempFolder folder;
    std::string path = folder.write("other.ini", "[SOMETHING]\nPOWER_ON=01\n");
    ProtocolFileContent in;
    in.line = {0, 1, 1, 1};
    in.commands.fill("x");
    ASSERT_TRUE(ReadProtocolFile(path, in));
    // Without a [PROJECTOR] section the line reads as 9600, 8, "1", NONE.
    EXPECT_EQ(in.line, (LineSelection{4, 0, 0, kParityNone}));
    for (const auto& command : in.commands)
        EXPECT_EQ(command, "");
}

TEST(ProtocolFile, UnreadableFileChangesNothing) {
    ProtocolFileContent in;
    in.commands.fill("keep");
    // The read returns false and leaves the content exactly as it was.
    EXPECT_FALSE(ReadProtocolFile("/nonexistent/folder/file.ini", in));
    EXPECT_EQ(in.commands[0], "keep");
}

TEST(ProtocolFile, ExportKeepsOtherContentOfAnExistingFile) {
    TempFolder folder;
    // Other sections, comment lines and the old POWER_ON value are in the file before export; only
    // the [PROJECTOR] key may change.
    std::string path = folder.write("keep.ini", "; notes\n[OTHER]\nA=1\n[PROJECTOR]\nPOWER_ON=old\n");
    ProtocolFileContent out;
    out.commands[0] = "new";
    ASSERT_TRUE(WriteProtocolFile(path, out));
    std::string text = ReadAll(path);
    EXPECT_NE(text.find("; notes"), std::string::npos);
    EXPECT_NE(text.find("A=1"), std::string::npos);
    EXPECT_NE(text.find("POWER_ON=new"), std::string::npos);
    EXPECT_EQ(text.find("old"), std::string::npos);
}

TEST(ProtocolFile, ACommandWithALineBreakInsideImportsAsATextThatExportsAgain) {
    TempFolder folder;
    // Found by fuzzing: a lone carriage return inside a value (another tool's file). The text read
    // could not be written, so the page's export failed for good.
    std::string path = folder.write("odd.ini", "[PROJECTOR]\r\nSERIAL_INFO=9600,8,1,0\r\n"
                                               "VIDEO_SHOW=02 4F 53 48 3A 30\r03 \n");
    ProtocolFileContent in;
    ASSERT_TRUE(ReadProtocolFile(path, in));
    // The lone carriage return comes back as a three-byte sequence in its place. The value then
    // holds no line break and can be written to an ini line.
    EXPECT_EQ(in.commands[7], "02 4F 53 48 3A 30\xEF\xBF\xBD" "03");
    EXPECT_EQ(ParseCommandText(in.commands[7]), (std::vector<uint8_t>{0x02, 0x4F, 0x53, 0x48, 0x3A}))
        << "the token holding the break gives no byte, as before";
    std::string exported = folder.file("exported.ini");
    ASSERT_TRUE(WriteProtocolFile(exported, in));
    ProtocolFileContent again;
    ASSERT_TRUE(ReadProtocolFile(exported, again));
    // The exported value reads back equal, so the file can be exported again.
    EXPECT_EQ(again.commands, in.commands);
}

// The name is the file name without its folder and last extension, cut to 19 bytes at a character
// boundary.
TEST(ProtocolFile, NameComesFromTheFileName) {
    EXPECT_EQ(ProjectorNameFromPath("/home/tech/Hall A.ini"), "Hall A");
    // 25 letters are cut to the first 19.
    EXPECT_EQ(ProjectorNameFromPath("/x/abcdefghijklmnopqrstuvwxy.ini"), "abcdefghijklmnopqrs");
    // A dot in the folder name is not taken as an extension.
    EXPECT_EQ(ProjectorNameFromPath("/x.y/noext"), "noext");
    EXPECT_EQ(ProjectorNameFromPath("/x/a.b.ini"), "a.b");
    // A Korean name is kept as whole UTF-8 characters within 19 bytes.
    EXPECT_EQ(ProjectorNameFromPath("/x/\xEA\xB0\x95\xEC\x9D\x98\xEC\x8B\xA4 1.ini"),
              "\xEA\xB0\x95\xEC\x9D\x98\xEC\x8B\xA4 1");
    std::string seven = "\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80";
    // Seven three-byte characters make 21 bytes. Keeping 19 would split the seventh, so six
    // characters (18 bytes) remain.
    EXPECT_EQ(ProjectorNameFromPath("/x/" + seven + ".ini"), seven.substr(0, 18));
}
} // namespace
