#pragma once
// UTF-8 / UTF-16 conversions. Texts are UTF-8 std::string throughout the code; fixed
// capacities of stored records are counted in UTF-16 code units, as the files define them.
#include <cstddef>
#include <string>

namespace talvo {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
// Number of UTF-16 code units the text takes.
std::size_t Utf16Length(const std::string& text);
// The text cut to at most maxUnits UTF-16 code units, never inside a surrogate pair.
std::string CutToUtf16Units(const std::string& text, std::size_t maxUnits);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const std::string& text);

}  // namespace talvo
