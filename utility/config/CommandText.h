#pragma once
// The text form of a projector's RS-232 command, as the operator types it and as protocol
// files hold it: tokens separated by single spaces, each standing for at most one byte.
//   SP, CR, LF (any case)   0x20, 0x0D, 0x0A
//   one character           its own code (low 8 bits of its UTF-16 code unit)
//   two characters          a hexadecimal number read up to the first non-digit ("1G" is 0x01)
// Tokens of any other length, including the empty token between two spaces, give no byte.
#include <cstdint>
#include <string>
#include <vector>

namespace talvo {

inline constexpr size_t kMaxCommandTokens = 19;

// The bytes of a command text: at most the first 19 tokens count, so at most 19 bytes.
std::vector<uint8_t> ParseCommandText(const std::u16string& text);
std::vector<uint8_t> ParseCommandText(const std::string& utf8);

// What a typed command text stands for, and what of it cannot be sent as typed. A text is
// stored only when every token is a byte and there are at most 19 of them; otherwise the
// page refuses it with a message instead of storing something else.
struct CommandCheck {
    std::vector<uint8_t> bytes;             // one byte per valid token, every token counted
    std::vector<std::string> invalidTokens; // tokens that stand for no byte, as typed
    bool Valid() const { return invalidTokens.empty() && bytes.size() <= kMaxCommandTokens; }
    bool TooLong() const { return bytes.size() > kMaxCommandTokens; }
};
// Strict reading: a token is SP, CR, LF, two hexadecimal digits or one character up to
// U+00FF; anything else is invalid. Empty tokens (two spaces, a space at either end) are
// only separators.
CommandCheck CheckCommandText(const std::string& utf8);

// The text shown for command bytes. With asCharacters, printable ASCII shows as itself and a
// space as SP; every other byte (and every byte without asCharacters) as two upper-case
// hexadecimal digits.
std::string FormatCommandBytes(const std::vector<uint8_t>& bytes, bool asCharacters);

} // namespace talvo
