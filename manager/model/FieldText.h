#pragma once
// Rules for the texts of stored records: fitting a text into its fixed field and the
// ordering and matching of names.
#include <cstddef>
#include <string>
#include <string_view>

namespace talvo {

// The text as a field of that capacity (UTF-16 code units, terminator included) holds it:
// invalid UTF-8 becomes U+FFFD, and the text is cut to capacity - 1 code units without
// splitting a surrogate pair.
std::string FitToCapacity(const std::string& text, std::size_t capacity);

// Orders two texts by their UTF-16 code units (case-sensitive, "B" before "a", and
// U+E000..U+FFFF after every character beyond U+FFFF). Negative, zero or positive.
int CompareByCodeUnit(std::string_view a, std::string_view b);

// True when the texts are equal with ASCII letters compared regardless of case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace talvo
