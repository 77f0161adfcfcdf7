// Command texts of the projector's RS-232 commands: tokens to bytes and bytes to text.
#include <gtest/gtest.h>

#include "utility/config/CommandText.h"

using namespace talvo;

namespace {
using Bytes = std::vector<uint8_t>;

// One parse expectation: a UTF-16 input text and the bytes ParseCommandText must return for it.
struct ParseCase {
    const char* name;
    std::u16string text;
    Bytes bytes;
};

// Together these cases fix the token rules. Single spaces separate tokens, and a one-character
// token is its own code. Two characters read as hex up to the first non-digit, and SP, CR and LF
// in any case are words. Three-character tokens give nothing, and only the first 19 tokens count,
// empty ones included.
const ParseCase kParseCases[] = {
    {"character tokens stand for their own codes", u"P W R SP O N 0D", {0x50, 0x57, 0x52, 0x20, 0x4F, 0x4E, 0x0D}},
    {"hexadecimal tokens in either case", u"50 57 ab Cd", {0x50, 0x57, 0xAB, 0xCD}},
    {"sp cr lf in lower case are the space, CR and LF", u"sp cr lf", {0x20, 0x0D, 0x0A}},
    {"mixed-case words", u"Sp cR Lf", {0x20, 0x0D, 0x0A}},
    {"a three-character token is ignored", u"01 ABC 02", {0x01, 0x02}},
    {"hex reading stops at the first non-digit", u"1G", {0x01}},
    {"a token starting with a non-digit reads as zero", u"G1", {0x00}},
    {"two spaces make an empty token that yields nothing", u"01  02", {0x01, 0x02}},
    {"a leading space makes an empty token", u" 41", {0x41}},
    {"an empty text has no bytes", u"", {}},
    {"a character beyond Latin-1 keeps the low 8 bits of its code unit", u"\uAC00", {0x00}},
    {"a Latin-1 character is one byte", u"\u00E9", {0xE9}},
    {"twenty one-byte tokens give 19 bytes",
     u"01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14",
     {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12,
      0x13}},
    {"empty tokens count toward the 19 tokens",
     u"01  02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13",
     {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12}},
    {"a tab is a character, not a separator", u"\t", {0x09}},
};

class CommandTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandTextParse, GivesTheBytes) {
    EXPECT_EQ(ParseCommandText(GetParam().text), GetParam().bytes) << GetParam().name;
}

// Turns each case name into a test name by replacing every non-alphanumeric character with '_', as
// gtest accepts only letters, digits and underscores. For example, "an empty text has no bytes"
// becomes "an_empty_text_has_no_bytes".
INSTANTIATE_TEST_SUITE_P(Cases, CommandTextParse, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

struct FormatCase {
    const char* name;
    Bytes bytes;
    bool asCharacters;
    const char* text;
};

// In character view, printable bytes show as themselves and 0x20 as SP. CR, LF and bytes above
// 0x7E show as two hex digits.
const FormatCase kFormatCases[] = {
    {"character view", {0x50, 0x57, 0x52, 0x20, 0x4F, 0x4E, 0x0D}, true, "P W R SP O N 0D"},
    {"hexadecimal view", {0x50, 0x57, 0x52, 0x20, 0x4F, 0x4E, 0x0D}, false, "50 57 52 20 4F 4E 0D"},
    {"line feed and carriage return show as hex", {0x0A, 0x0D}, true, "0A 0D"},
    {"bytes above 0x7E show as hex", {0x7E, 0x7F, 0xFF}, true, "~ 7F FF"},
    {"no bytes give an empty text", {}, true, ""},
    {"a trailing space byte keeps its token", {0x41, 0x20}, true, "A SP"},
};

TEST(CommandTextFormat, ShowsBytesInBothViews) {
    for (const auto& c : kFormatCases)
        EXPECT_EQ(FormatCommandBytes(c.bytes, c.asCharacters), c.text) << c.name;
}

TEST(CommandTextFormat, BothViewsParseBackToTheSameBytes) {
    Bytes all;
    // b runs 0, 13, ..., 247, twenty values spread over the byte range. resize(19) then drops 247
    // to stay within the 19-byte limit.
    for (int b = 0; b < 256; b += 13)
        all.push_back(static_cast<uint8_t>(b));
    all.resize(19);
    for (bool asCharacters : {true, false})
        EXPECT_EQ(ParseCommandText(FormatCommandBytes(all, asCharacters)), all) << asCharacters;
    // One-character tokens that look like hex digits, or like the start of SP and CR, must still
    // read back as their own codes.
    Bytes printable = {'0', '1', 'A', 'F', 'a', ' ', '~', '!', 'S', 'P', 'C', 'R'};
    EXPECT_EQ(ParseCommandText(FormatCommandBytes(printable, true)), printable);
}

TEST(CommandTextParse, Utf8TextIsReadAsUtf16CodeUnits) {
    // The narrow overload takes UTF-8: C3 A9 decodes to é, the single code unit 0xE9.
    EXPECT_EQ(ParseCommandText(std::string("\xC3\xA9 41")), (Bytes{0xE9, 0x41}));
}

struct CheckCase {
    const char* name;
    const char* text;
    Bytes bytes;
    std::vector<std::string> invalid;
    bool valid;
};

// CheckCommandText keeps the bytes of valid tokens and names every invalid token as typed. Unlike
// ParseCommandText, it counts past 19: all twenty bytes come back, but the text is invalid.
// Half-hex tokens such as "1G" are rejected here, although parsing reads that one as 0x01.
const CheckCase kCheckCases[] = {
    {"a valid text in both views", "P W R SP 4F 4e cr", {0x50, 0x57, 0x52, 0x20, 0x4F, 0x4E, 0x0D}, {}, true},
    {"a two-letter token that is no hexadecimal number is invalid", "01 ZZ 02", {0x01, 0x02}, {"ZZ"}, false},
    {"a half-hexadecimal token is invalid", "1G G1", {}, {"1G", "G1"}, false},
    {"a three-character token is invalid", "01 ABC", {0x01}, {"ABC"}, false},
    {"a character beyond Latin-1 is invalid", "\xEA\xB0\x80 41", {0x41}, {"\xEA\xB0\x80"}, false},
    {"a Latin-1 character is its byte", "\xC3\xA9", {0xE9}, {}, true},
    {"two spaces and outer spaces only separate", " 01  02 ", {0x01, 0x02}, {}, true},
    {"nineteen bytes fit", "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {}, true},
    {"twenty bytes are too long, every one counted", "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {}, false},
    {"an empty text is an empty command", "", {}, {}, true},
};

// Checks the bytes, the named tokens and Valid() together; the case name tags each failure.
TEST(CommandTextCheck, ValidTokensAreBytesAndAnythingElseIsNamed) {
    for (const CheckCase& c : kCheckCases) {
        CommandCheck check = CheckCommandText(c.text);
        EXPECT_EQ(check.bytes, c.bytes) << c.name;
        EXPECT_EQ(check.invalidTokens, c.invalid) << c.name;
        EXPECT_EQ(check.Valid(), c.valid) << c.name;
    }
}

TEST(CommandTextCheck, EveryFormattedCommandIsValidAndReadsBack) {
    for (bool asCharacters : {true, false}) {
        Bytes all;
        // b runs 0, 14, ..., 252, exactly 19 values, so resize(19) changes nothing here.
        for (int b = 0; b < 256; b += 14)
            all.push_back(static_cast<uint8_t>(b));
        all.resize(19);
        CommandCheck check = CheckCommandText(FormatCommandBytes(all, asCharacters));
        // Whatever either view produces must pass the check, not merely parse.
        EXPECT_TRUE(check.Valid()) << asCharacters;
        EXPECT_EQ(check.bytes, all) << asCharacters;
    }
}
} // namespace
