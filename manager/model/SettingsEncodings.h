#pragma once
// Text forms of the settings values that are more than one number: the weekday flags of
// the auto-shutdown, its time window, and the log folder's Windows-style default.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace talvo {

// "1, 0,1" -> {1,0,1,0,0,0,0}: split at commas, blanks trimmed, each of the first seven
// pieces read as a base-10 number (leading digits; none gives 0) keeping its low 8 bits.
std::array<uint8_t, 7> ReadDayOfWeek(std::string_view text);
// "%d,%d,%d,%d,%d,%d,%d", Sunday first.
std::string FormatDayOfWeek(const std::array<uint8_t, 7>& days);

struct ShutdownWindow {
    int start = -1; // seconds after midnight; -1 when the side is unreadable
    int end = -1;   // seconds after midnight; -1 when unreadable or absent
    bool hasEnd = false;
};
// "hh:mm:ss ~ hh:mm:ss": split at "~", then each side at ":", blanks trimmed. A side that
// is not exactly three decimal numbers reads as -1; a text without "~" has no end.
ShutdownWindow ReadShutdownTime(std::string_view text);
// "%.2d:%.2d:%.2d" of seconds after midnight.
std::string FormatTimeOfDay(int seconds);
// The two times joined by " ~ ".
std::string FormatShutdownTime(int startSeconds, int endSeconds);

// A Windows drive path such as "C:\LOG" names no folder here: it maps to the folder
// "LOG" in the program's data folder (which ends with "/"). Other paths stay as they are.
std::string MapLogFolder(const std::string& path, const std::string& dataFolder);

} // namespace talvo
