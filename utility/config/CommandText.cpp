/*
 * Turns command text into bytes in two readings that share ForEachToken and the SP/CR/LF and hex
 * helpers. ParseCommandText is lenient: it keeps the low byte of a one-character token, reads a
 * hex prefix from a two-character token, drops longer tokens and stops after kMaxCommandTokens
 * tokens. CheckCommandText is strict: it keeps every valid byte and lists each token that is no
 * byte, so the page can refuse the text. FormatCommandBytes goes the other way.
 */
#include "utility/config/CommandText.h"

#include <cstdio>

#include "common/Utf.h"

namespace talvo {

namespace {
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool IsWord(const std::u16string& token, char16_t upper0, char16_t upper1) {
    // Only a-z are raised by 32. The caller must pass a token of at least two characters, which
    // WordByte ensures.
    auto up = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
    return up(token[0]) == upper0 && up(token[1]) == upper1;
}

// A two-character token read as a hexadecimal number that stops at the first non-digit.
uint8_t HexPrefix(const std::u16string& token) {
    int value = 0;
    for (char16_t c : token) {
        int digit = HexDigit(c);
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    // With two characters the value is at most 0xFF; "G1" stops at the first character and gives
    // 0.
    return static_cast<uint8_t>(value);
}

// The named tokens SP, CR and LF; -1 for any other token.
int WordByte(const std::u16string& token) {
    if (token.size() != 2) return -1;
    if (IsWord(token, u'S', u'P')) return 0x20;
    if (IsWord(token, u'C', u'R')) return 0x0D;
    if (IsWord(token, u'L', u'F')) return 0x0A;
    return -1;
}

// Calls fn with each token between single spaces, the empty ones included, until it
// returns false.
template <typename Fn> void ForEachToken(const std::u16string& text, Fn fn) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u' ', start);
        if (end == std::u16string::npos) end = text.size();
        if (!fn(text.substr(start, end - start))) return;
        // Splitting "a  b" yields "a", "", "b". An empty text yields one empty token, and a
        // trailing space yields an empty last token before this return.
        if (end == text.size()) return;
        start = end + 1;
    }
}
} // namespace

std::vector<uint8_t> ParseCommandText(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    size_t tokens = 0;
    ForEachToken(text, [&](const std::u16string& token) {
        // Only the low 8 bits of the code unit are kept, so U+00E9 gives 0xE9 and U+20AC gives
        // 0xAC.
        if (token.size() == 1)
            bytes.push_back(static_cast<uint8_t>(token[0] & 0xFF));
        else if (token.size() == 2)
            bytes.push_back(static_cast<uint8_t>(WordByte(token) >= 0 ? WordByte(token) : HexPrefix(token)));
        // Every token counts, empty and over-long ones included, so a double space uses up one of
        // the 19. After the 19th token the rest of the text is ignored.
        return ++tokens < kMaxCommandTokens;
    });
    return bytes;
}

CommandCheck CheckCommandText(const std::string& utf8) {
    CommandCheck check;
    ForEachToken(Utf8ToUtf16(utf8), [&](const std::u16string& token) {
        // Empty tokens are skipped without counting, so bytes plus invalidTokens together hold one
        // entry per non-empty token.
        if (token.empty()) return true;
        // A single character above U+00FF is invalid here, whereas ParseCommandText would keep its
        // low byte.
        if (token.size() == 1 && token[0] <= 0xFF) {
            check.bytes.push_back(static_cast<uint8_t>(token[0]));
        } else if (WordByte(token) >= 0) {
            check.bytes.push_back(static_cast<uint8_t>(WordByte(token)));
        } else if (token.size() == 2 && HexDigit(token[0]) >= 0 && HexDigit(token[1]) >= 0) {
            check.bytes.push_back(HexPrefix(token));
        } else {
            check.invalidTokens.push_back(Utf16ToUtf8(token));
        }
        return true;
    });
    return check;
}

std::vector<uint8_t> ParseCommandText(const std::string& utf8) {
    return ParseCommandText(Utf8ToUtf16(utf8));
}

std::string FormatCommandBytes(const std::vector<uint8_t>& bytes, bool asCharacters) {
    std::string text;
    char piece[8];
    for (uint8_t b : bytes) {
        if (asCharacters && b == 0x20)
            text += "SP ";
        else if (asCharacters && b > 0x20 && b <= 0x7E)
            std::snprintf(piece, sizeof(piece), "%c ", b), text += piece;
        else
            std::snprintf(piece, sizeof(piece), "%.2X ", b), text += piece;
    }
    // Strips the space left after the last piece. For example, {0x41, 0x20, 0x0D} with
    // asCharacters gives "A SP 0D".
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

} // namespace talvo
