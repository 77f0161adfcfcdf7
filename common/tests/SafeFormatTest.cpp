/*
 * Tests SafeFormat, a printf-style formatter that checks each conversion against the C++ type of
 * its argument. When every conversion fits, it formats as printf would. When any conversion does
 * not fit, the counts differ, or the format asks for %n, %p, '*' widths, positional arguments, %S,
 * grouping or very large widths, the format text is returned unchanged. Either way the result is
 * cut to 8192 characters.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "common/SafeFormat.h"
#include "common/Utf.h"

using talvo::SafeFormat;

namespace {
struct FormatRow {
    const char* name;
    std::string actual;
    std::string expected;
};
// Monday has the value 1, which is what %d is expected to print for it.
enum class Weekday { Sunday, Monday };
}  // namespace

TEST(SafeFormat, FormatsConversionsThatFitTheArguments) {
    const std::string room = "\xEA\xB0\x95\xEC\x9D\x98\xEC\x8B\xA4";  // three Hangul syllables
    const std::string site = "Room 101";
    const char* nothing = nullptr;
    const char unterminated[3] = {'a', 'b', 'c'};
    // Worked cases: %hhd of 300 keeps the low byte, 300 - 256 = 44; %d of 4294967297, which is
    // 2^32 + 1, keeps the low 32 bits, giving 1. %c of 0xD55C writes a three-byte UTF-8 character.
    // %-4.2s on three syllables takes two of them (6 bytes) and pads with two blanks, since width
    // and precision count characters. With 9000 x's the cut at 8192 drops the '!'.
    const FormatRow rows[] = {
        {"integer and text", SafeFormat("%s: %d sites", site, 42), "Room 101: 42 sites"},
        {"C string and string literal", SafeFormat("%s-%s", "A", site.c_str()), "A-Room 101"},
        {"percent sign needs no argument", SafeFormat("100%% of %d", 3), "100% of 3"},
        {"no conversions and no arguments", SafeFormat("plain"), "plain"},
        {"flags, width and precision of numbers", SafeFormat("[%+05d|%-4u|%.2f|%8.3e]", 7, 3u, 2.345, 1234.5),
         "[+0007|3   |2.35|1.234e+03]"},
        {"time of day with leading zeros", SafeFormat("%.2d:%.2d:%.2d", 8, 5, 0), "08:05:00"},
        {"hexadecimal of a negative int reads 32 bits", SafeFormat("%x %X", -1, 255), "ffffffff FF"},
        {"hh reads a byte as printf does", SafeFormat("%hhd %hhu", 300, 300), "44 44"},
        {"64-bit values with ll and I64", SafeFormat("%lld %I64u", INT64_MIN, UINT64_MAX),
         "-9223372036854775808 18446744073709551615"},
        {"plain %d truncates a 64-bit value to int", SafeFormat("%d", 4294967297LL), "1"},
        {"unsigned argument for %d", SafeFormat("%d", 7u), "7"},
        {"enumeration as its number", SafeFormat("%d", Weekday::Monday), "1"},
        {"character code", SafeFormat("%c%c", 'A', 0xD55C), "A\xED\x95\x9C"},
        {"width and precision of texts count characters", SafeFormat("[%-4.2s][%4s]", room, "ab"),
         "[\xEA\xB0\x95\xEC\x9D\x98  ][  ab]"},
        {"a character array without NUL ends at its size", SafeFormat("[%s]", unterminated), "[abc]"},
        {"a null C string prints nothing", SafeFormat("[%s]", nothing), "[]"},
        {"result is cut to 8192 characters", SafeFormat("%s!", std::string(9000, 'x')), std::string(8192, 'x')},
    };
    for (const auto& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
}

TEST(SafeFormat, TextsThatDoNotFitTheArgumentsStayUnformatted) {
    // One mismatch leaves the whole text untouched, not only the offending conversion. For
    // example, "%d %d %d" with two ints comes back as written, with no numbers filled in.
    const FormatRow rows[] = {
        {"%s given an int", SafeFormat("site %s", 5), "site %s"},
        {"%d given a text", SafeFormat("count %d", "five"), "count %d"},
        {"%d given a double", SafeFormat("%d", 1.5), "%d"},
        {"%f given an int", SafeFormat("%f", 1), "%f"},
        {"%c given a text", SafeFormat("%c", "x"), "%c"},
        {"more conversions than arguments", SafeFormat("%d %d %d", 1, 2), "%d %d %d"},
        {"fewer conversions than arguments", SafeFormat("%d", 1, 2), "%d"},
        {"conversions without any argument", SafeFormat("%s%s%s%s"), "%s%s%s%s"},
        {"%n would write through an argument", SafeFormat("abc%n", 1), "abc%n"},
        {"%p reads a pointer", SafeFormat("%p", 1), "%p"},
        {"width from an argument", SafeFormat("%*d", 5, 1), "%*d"},
        {"precision from an argument", SafeFormat("%.*f", 2, 1.0), "%.*f"},
        {"positional argument", SafeFormat("%1$s", "a"), "%1$s"},
        {"wide-character conversion", SafeFormat("%S", "a"), "%S"},
        {"a lone percent sign at the end", SafeFormat("50%", 1), "50%"},
        {"width too large to be meant", SafeFormat("%99999d", 1), "%99999d"},
        {"precision too large to be meant", SafeFormat("%.99999s", "a"), "%.99999s"},
        {"thousands grouping flag", SafeFormat("%'d", 1000), "%'d"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
}

TEST(SafeFormat, ALongUnformattedTextIsCutToo) {
    // %n makes the whole text come back unformatted, and these 10002 characters are still cut to
    // 8192.
    std::string text = SafeFormat(std::string(10000, 'y') + "%n", 1);
    EXPECT_EQ(text, std::string(8192, 'y'));
}
