/*
 * Widens each byte of text that is not valid UTF-8 to the UTF-16 unit of equal value, its Latin-1
 * character, before converting it to UTF-8.
 */
#include "utility/config/DisplayText.h"

#include "common/Utf.h"

namespace talvo {

std::string StoredTextForDisplay(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return bytes;
    std::u16string wide;
    for (char c : bytes)
        wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return Utf16ToUtf8(wide);
}

} // namespace talvo
