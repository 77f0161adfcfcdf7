/*
 * Parses and checks what the operator typed into page fields, returning either a value or nothing,
 * or else a refusal message built from the field's label. The parsers accept only plain digits
 * within fixed lengths, so signs, spaces and leading "+" are refused rather than read leniently.
 * The Check functions wrap the parsers and the record's text-width rule to produce the message
 * named by a key from the header.
 */
#include "utility/config/FieldInput.h"

#include <cstdlib>

namespace talvo {

namespace {
// An empty text counts as not all digits, so the callers refuse an empty number.
bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
} // namespace

std::string FieldName(const char* labelKey) {
    std::string name = LoadText(labelKey);
    // A label such as "Gateway: " loses its trailing spaces and colons and becomes "Gateway".
    while (!name.empty() && (name.back() == ' ' || name.back() == ':'))
        name.pop_back();
    return name;
}

std::optional<Ipv4> ParseIpv4Text(const std::string& text) {
    if (text.empty()) return Ipv4{};
    Ipv4 address{};
    size_t start = 0;
    for (size_t part = 0; part < 4; ++part) {
        size_t end = text.find('.', start);
        // The last part must have no dot after it: "1.2.3.4.5" finds a dot in part 3 and is
        // refused, and "1.2.3" finds none in part 2.
        if ((part < 3) != (end != std::string::npos)) return std::nullopt; // exactly three dots
        const std::string number = text.substr(start, (end == std::string::npos ? text.size() : end) - start);
        // An empty part, as in "1..2.3", fails AllDigits; the limit of three digits keeps atoi
        // within range, and "010" is accepted as 10.
        if (!AllDigits(number) || number.size() > 3) return std::nullopt;
        const int value = std::atoi(number.c_str());
        if (value > 255) return std::nullopt;
        address[part] = static_cast<uint8_t>(value);
        // After the last part end is npos, and start wraps around, but the loop ends there.
        start = end + 1;
    }
    return address;
}

std::string Ipv4Text(const Ipv4& a) {
    if (a == Ipv4{}) return std::string();
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

std::optional<uint8_t> ParseHexByte(const std::string& text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        int digit = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
        if (digit < 0) return std::nullopt;
        // At most two digits, so the value stays below 256: "F" gives 15 and "1f" gives 31.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<uint8_t>(value);
}

std::optional<uint16_t> ParsePortText(const std::string& text) {
    // The length limit comes before atol, so "00080" is 80 but "000080" is refused; the range
    // check then refuses 0.
    if (!AllDigits(text) || text.size() > 5) return std::nullopt;
    const long value = std::atol(text.c_str());
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::optional<PageMessage> CheckTextField(const char* labelKey, const std::string& text, uint16_t width) {
    if (SettingsRecord::TextFits(text, width)) return std::nullopt;
    // The message reports the text's length in bytes and the largest length allowed, which is
    // width - 1.
    return MessageFrom(kKeyTextTooLong, FieldName(labelKey).c_str(), static_cast<int>(text.size()),
                       static_cast<int>(width - 1));
}

std::optional<PageMessage> CheckAddress(const char* labelKey, const std::string& text, Ipv4* address) {
    std::optional<Ipv4> parsed = ParseIpv4Text(text);
    if (!parsed) return MessageFrom(kKeyAddressInvalid, FieldName(labelKey).c_str(), text.c_str());
    // The address is written only on success, and a null pointer only checks the text.
    if (address) *address = *parsed;
    return std::nullopt;
}

} // namespace talvo
