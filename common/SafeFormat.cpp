/*
 * Formats an outside printf-style text in one pass. Each "%" is parsed by ParseConversion, paired
 * in order with the next FormatArg and rendered by FormatOne. FormatOne rebuilds a normalised spec
 * and gives snprintf one value of exactly the type that spec names. Integer length modifiers only
 * set how many bits of the argument are kept, since the rebuilt spec always says "ll". Texts and
 * %c are padded here in UTF-16 units rather than by snprintf. Any parse failure, kind mismatch or
 * difference in argument count discards the output in favour of the format text.
 */
#include "common/SafeFormat.h"

#include <cstdio>
#include <optional>

#include "common/Utf.h"

namespace talvo {
namespace {

// Widths and precisions beyond this are taken as a malformed text.
constexpr int kMaxWidth = 8192;
// Output beyond this many bytes cannot survive the final cut to kMaxFormattedLength units.
constexpr std::size_t kMaxOutputBytes = kMaxFormattedLength * 4;

struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    int integerBits = 32;  // the size an integer conversion reads, as printf would
    char type = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number; nullopt when it is too large.
std::optional<int> ReadNumber(std::string_view s, std::size_t& i) {
    int n = 0;
    while (i < s.size() && IsDigit(s[i])) {
        n = n * 10 + (s[i++] - '0');
        // Checking after each digit keeps n at most 8192 before the next multiply, so the int
        // never overflows; a width of 10000 fails once n reaches 10000.
        if (n > kMaxWidth) return std::nullopt;
    }
    return n;
}

bool StartsWith(std::string_view s, std::size_t i, std::string_view prefix) { return s.substr(i, prefix.size()) == prefix; }

// Parses the conversion after a "%" at i; i ends after it. nullopt for anything not accepted.
std::optional<Conversion> ParseConversion(std::string_view s, std::size_t& i) {
    Conversion c;
    while (i < s.size() && std::string_view("-+ #0").find(s[i]) != std::string_view::npos) c.flags += s[i++];
    if (i < s.size() && IsDigit(s[i])) {
        auto width = ReadNumber(s, i);
        if (!width) return std::nullopt;
        c.width = *width;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        auto precision = ReadNumber(s, i);
        if (!precision) return std::nullopt;
        c.precision = *precision;
    }
    static constexpr struct {
        std::string_view text;
        int bits;
    } kLengths[] = {{"hh", 8}, {"h", 16}, {"ll", 64}, {"l", 64}, {"j", 64}, {"z", 64}, {"t", 64},
                    {"I64", 64}, {"I32", 32}, {"I", 64}, {"q", 64}, {"L", 64}};
    // Longer modifiers come before their prefixes ("hh" before "h", "ll" before "l", "I64" and
    // "I32" before "I"), so the first match is the longest: "%I64d" and "%Id" both read 64 bits.
    for (const auto& length : kLengths) {
        if (StartsWith(s, i, length.text)) {
            c.integerBits = length.bits;
            i += length.text.size();
            break;
        }
    }
    if (i >= s.size()) return std::nullopt;
    c.type = s[i++];
    // "%*d" and "%1$s" fail here, because '*' and '$' end up as the type and are not conversion
    // letters.
    if (std::string_view("diuoxXcfFeEgGaAs").find(c.type) == std::string_view::npos) return std::nullopt;
    return c;
}

unsigned long long RawBits(const FormatArg& arg) {
    // A signed argument is taken as its two's complement bits, so -1 gives all ones.
    return arg.kind == FormatArg::Kind::Signed ? static_cast<unsigned long long>(arg.signedValue) : arg.unsignedValue;
}

// The value as printf reads it for the conversion's size: truncated, then sign-extended for
// d and i.
unsigned long long IntegerAsRead(const FormatArg& arg, int bits, bool signedConversion) {
    unsigned long long raw = RawBits(arg);
    if (bits >= 64) return raw;
    unsigned long long mask = (1ULL << bits) - 1;
    raw &= mask;
    // With bits 8, raw 0x1FF keeps 0xFF; for d or i the top bit is set, so it is sign-extended to
    // -1, as "%hhd" would show.
    if (signedConversion && (raw >> (bits - 1)) & 1) raw |= ~mask;
    return raw;
}

std::string Printf(const std::string& spec, auto value) {
    // Measured first with a null buffer, then written into a string one byte longer for snprintf's
    // terminator, which resize then drops.
    int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string Spec(const Conversion& c, std::string_view length, char type) {
    std::string spec = "%" + c.flags;
    if (c.width >= 0) spec += std::to_string(c.width);
    if (c.precision >= 0) spec += "." + std::to_string(c.precision);
    spec += length;
    spec += type;
    return spec;
}

// Pads to the width in UTF-16 units, on the right with the "-" flag.
std::string Padded(std::string text, const Conversion& c) {
    std::size_t units = Utf16Length(text);
    if (c.width > 0 && units < static_cast<std::size_t>(c.width)) {
        std::string pad(static_cast<std::size_t>(c.width) - units, ' ');
        // Padding is always blanks, so the '0' flag has no effect on %s and %c.
        text = c.flags.find('-') != std::string::npos ? text + pad : pad + text;
    }
    return text;
}

// Formats one checked conversion; nullopt when the argument's kind does not fit.
std::optional<std::string> FormatOne(const Conversion& c, const FormatArg& arg) {
    switch (c.type) {
    case 'd':
    case 'i':
        if (arg.kind != FormatArg::Kind::Signed && arg.kind != FormatArg::Kind::Unsigned) return std::nullopt;
        // Cast to long long after sign extension so that "%lld" receives exactly the type it
        // names.
        return Printf(Spec(c, "ll", c.type), static_cast<long long>(IntegerAsRead(arg, c.integerBits, true)));
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        if (arg.kind != FormatArg::Kind::Signed && arg.kind != FormatArg::Kind::Unsigned) return std::nullopt;
        return Printf(Spec(c, "ll", c.type), IntegerAsRead(arg, c.integerBits, false));
    case 'c': {
        if (arg.kind != FormatArg::Kind::Signed && arg.kind != FormatArg::Kind::Unsigned) return std::nullopt;
        unsigned long long code = RawBits(arg) & 0xFFFF;  // one UTF-16 character, as the platform's %c
        return Padded(Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(code))), c);
    }
    case 's': {
        if (arg.kind != FormatArg::Kind::Text) return std::nullopt;
        std::string text(arg.text);
        // The precision counts UTF-16 units rather than bytes.
        if (c.precision >= 0) text = CutToUtf16Units(text, static_cast<std::size_t>(c.precision));
        return Padded(std::move(text), c);
    }
    default:  // floating point conversions
        if (arg.kind != FormatArg::Kind::Floating) return std::nullopt;
        // No length modifier goes into the floating-point spec, so 'L' never makes snprintf expect
        // a long double while a double is passed.
        return Printf(Spec(c, "", c.type), arg.floatingValue);
    }
}

}  // namespace

std::string FormatCheckedArgs(std::string_view format, const FormatArg* args, std::size_t count) {
    std::string out;
    std::size_t used = 0;
    bool matches = true;
    for (std::size_t i = 0; i < format.size() && matches;) {
        char ch = format[i++];
        if (ch != '%') {
            // Output stops growing past kMaxOutputBytes, but parsing continues, so a later
            // mismatch still falls back to the format text. One piece may overshoot the cap before
            // the final cut.
            if (out.size() < kMaxOutputBytes) out += ch;
            continue;
        }
        if (i < format.size() && format[i] == '%') {
            ++i;
            if (out.size() < kMaxOutputBytes) out += '%';
            continue;
        }
        auto conversion = ParseConversion(format, i);
        // Running out of arguments is also a mismatch.
        if (!conversion || used >= count) {
            matches = false;
            break;
        }
        auto piece = FormatOne(*conversion, args[used++]);
        if (!piece) {
            matches = false;
            break;
        }
        if (out.size() < kMaxOutputBytes) out += *piece;
    }
    // Arguments that no conversion used count as a mismatch too; the fallback text is cut to the
    // same limit.
    if (!matches || used != count) out = std::string(format);
    return CutToUtf16Units(out, kMaxFormattedLength);
}

}  // namespace talvo
