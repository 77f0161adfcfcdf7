#include "manager/model/FieldText.h"

#include <algorithm>

#include "common/Utf.h"

namespace talvo {

std::string FitToCapacity(const std::string& text, std::size_t capacity) {
    const std::size_t maxUnits = capacity > 0 ? capacity - 1 : 0;
    const bool valid = IsValidUtf8(text);
    // A UTF-8 text never has fewer bytes than UTF-16 code units, so a short valid text fits as it is.
    if (valid && text.size() <= maxUnits) return text;
    return CutToUtf16Units(valid ? text : Utf16ToUtf8(Utf8ToUtf16(text)), maxUnits);
}

int CompareByCodeUnit(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < common && a[i] == b[i])
        ++i;
    if (i == a.size() || i == b.size()) {
        if (a.size() == b.size()) return 0;
        return a.size() < b.size() ? -1 : 1;
    }
    // UTF-8 byte order is code point order; UTF-16 differs only between characters beyond
    // U+FFFF and U+E000..U+FFFF. Compare the differing characters as UTF-16.
    auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    while (i > 0 && isContinuation(a[i]))
        --i;
    const std::u16string unitsA = Utf8ToUtf16(std::string(a.substr(i, 4)));
    const std::u16string unitsB = Utf8ToUtf16(std::string(b.substr(i, 4)));
    if (int c = unitsA.compare(unitsB); c != 0) return c < 0 ? -1 : 1;
    return a.substr(i) < b.substr(i) ? -1 : 1;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

} // namespace talvo
