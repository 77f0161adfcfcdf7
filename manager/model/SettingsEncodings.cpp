/*
 * Reads and formats the text forms of settings values that hold more than one number. Reading is
 * lenient: a bad weekday piece gives 0 and a bad time side gives -1, so a damaged value still
 * yields a filled struct rather than an error.
 */
#include "manager/model/SettingsEncodings.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <vector>

#include "common/StartupUtils.h"

namespace talvo {
namespace {

// Reads an optional sign and the digits that follow, as the platform reads integers;
// stops at the first other character and saturates at the 32-bit range.
int ReadLeadingInt(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 stops long digit runs from overflowing and still lets
        // "-2147483648" reach INT_MIN after negation; a positive value at the cap is cut to
        // INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

// A piece made only of decimal digits as a number, or -1.
long long ReadWholeNumber(const std::string& piece) {
    long long value = 0;
    if (piece.empty()) return -1;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A '-' parses but is refused by value < 0; a '+' or any trailing character fails the error or
    // end check.
    if (ec != std::errc() || end != piece.data() + piece.size() || value < 0) return -1;
    return value;
}

int ReadTimeSide(const std::string& side) {
    std::vector<std::string> parts;
    // "01:02:03" gives 3723; "12:30" and "1:2:3:4" have the wrong piece count and give -1.
    if (SplitText(side, ":", true, parts) != 3) return -1;
    long long total = 0;
    const long long scale[3] = {3600, 60, 1};
    for (int i = 0; i < 3; ++i) {
        long long n = ReadWholeNumber(parts[i]);
        if (n < 0 || n > INT_MAX) return -1;
        total += n * scale[i];
        if (total > INT_MAX) return -1;
    }
    return static_cast<int>(total);
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::array<uint8_t, 7> ReadDayOfWeek(std::string_view text) {
    std::array<uint8_t, 7> days{};
    std::vector<std::string> pieces;
    SplitText(std::string(text), ",", true, pieces);
    for (std::size_t i = 0; i < pieces.size() && i < days.size(); ++i)
        days[i] = static_cast<uint8_t>(static_cast<unsigned>(ReadLeadingInt(pieces[i])) & 0xFFu);
    return days;
}

std::string FormatDayOfWeek(const std::array<uint8_t, 7>& days) {
    char text[64];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d,%d,%d,%d", days[0], days[1], days[2], days[3], days[4], days[5],
                  days[6]);
    return text;
}

ShutdownWindow ReadShutdownTime(std::string_view text) {
    ShutdownWindow window;
    std::vector<std::string> sides;
    SplitText(std::string(text), "~", true, sides);
    window.start = ReadTimeSide(sides[0]);
    if (sides.size() > 1) {
        window.hasEnd = true;
        window.end = ReadTimeSide(sides[1]);
    }
    return window;
}

std::string FormatTimeOfDay(int seconds) {
    char text[48];
    // Hours are not wrapped: 90000 gives "25:00:00".
    std::snprintf(text, sizeof(text), "%.2d:%.2d:%.2d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string FormatShutdownTime(int startSeconds, int endSeconds) {
    return FormatTimeOfDay(startSeconds) + " ~ " + FormatTimeOfDay(endSeconds);
}

std::string MapLogFolder(const std::string& path, const std::string& dataFolder) {
    // "C:", "C:\LOG" and "C:/LOG" are mapped; "C:LOG" has no separator after the colon and stays
    // unchanged.
    const bool drivePath = path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':' &&
                           (path.size() == 2 || path[2] == '\\' || path[2] == '/');
    return drivePath ? dataFolder + "LOG" : path;
}

} // namespace talvo
