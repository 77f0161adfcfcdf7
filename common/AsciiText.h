#pragma once
// ASCII-only case and blank handling for names in files, keys and switches: the platform
// these files come from compares such names ignoring the case of ASCII letters only.
#include <string>
#include <string_view>

namespace talvo {

char LowerAscii(char c);
std::string UpperAscii(std::string text);
bool EqualIgnoringCase(std::string_view a, std::string_view b);
// Alphabetical ignoring case; names that differ only in case keep a fixed (byte) order.
bool LessIgnoringCase(std::string_view a, std::string_view b);
// The text without blanks (space, tab, line ends, vertical tab, form feed) at either end.
std::string_view TrimBlanks(std::string_view text);
// Decodes %XX sequences; a "%" not followed by two hex digits stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace talvo
