/*
 * Converts between UTF-8 and UTF-16, and measures and cuts UTF-8 text by UTF-16 code units. Every
 * public function walks the UTF-8 bytes through DecodeOne, which always advances at least one
 * byte, so a loop over any input ends. Bad bytes decode to U+FFFD one byte at a time, so the rest
 * of the text still decodes normally. A code point of U+10000 or above counts as two units, a
 * surrogate pair.
 */
#include "common/Utf.h"

namespace talvo {
namespace {

// Decodes one code point at i; returns U+FFFD and advances one byte on a bad sequence.
char32_t DecodeOne(const std::string& s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra;
    char32_t cp;
    char32_t min;
    // The lead byte gives the number of continuation bytes and the smallest code point that length
    // may carry; e.g. 0xC1 0x81 decodes to 0x41, below 0x80, and is rejected as an overlong form.
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; min = 0x10000; }
    else { ++i; return 0xFFFD; }
    if (i + extra >= s.size()) { ++i; return 0xFFFD; }
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Besides overlong forms, values above U+10FFFF and surrogate code points, which UTF-8 must
    // not carry, also become U+FFFD, and only the lead byte is consumed.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return 0xFFFD; }
    i += extra + 1;
    return cp;
}

void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = DecodeOne(text, i);
        // e.g. U+1F600: minus 0x10000 gives 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and
        // the low unit is 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate joins only a directly following low surrogate; any other surrogate
        // unit, including a high one at the end, is written as U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        EncodeUtf8(c, out);
    }
    return out;
}

std::size_t Utf16Length(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) units += DecodeOne(text, i) >= 0x10000 ? 2 : 1;
    return units;
}

std::string CutToUtf16Units(const std::string& text, std::size_t maxUnits) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        std::size_t w = DecodeOne(text, next) >= 0x10000 ? 2 : 1;
        // Stops before a code point that would pass the limit, so a two-unit character is never
        // split; with maxUnits 3 and the text "a", an emoji and then "b", "a" and the emoji fill 3
        // units and "b" is cut.
        if (units + w > maxUnits) break;
        units += w;
        i = next;
    }
    return text.substr(0, i);
}

bool IsValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t cp = DecodeOne(text, i);
        // DecodeOne also returns U+FFFD for a correctly encoded U+FFFD, so that exact three-byte
        // form is told apart from a decoding failure.
        if (cp == 0xFFFD && !(i - start == 3 && text.compare(start, 3, "\xEF\xBF\xBD") == 0)) return false;
    }
    return true;
}

}  // namespace talvo
