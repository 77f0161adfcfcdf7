/*
 * Splits address text at its last colon and turns the port text into a number as a lenient C
 * conversion would, leaving range checks to each caller.
 */
#include "common/HostPort.h"

#include <cctype>
#include <limits>

namespace talvo {

namespace {
uint32_t ParsePortLeniently(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t value = 0;
    const uint64_t cap = std::numeric_limits<uint32_t>::max();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        // Clamping after each digit keeps value from overflowing on a long digit run;
        // "99999999999" ends as 4294967295.
        if (value > cap) value = cap;
    }
    // A negative number never names a port; keep it out of range so that it is refused.
    if (negative && value != 0) return static_cast<uint32_t>(cap);
    return static_cast<uint32_t>(value);
}
} // namespace

HostPort SplitHostPort(const std::string& text, uint32_t portWithoutColon) {
    HostPort address;
    // Using the last colon means "a:b:80" gives host "a:b" and port 80.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        address.host = text;
        address.port = portWithoutColon;
        return address;
    }
    address.host = text.substr(0, colon);
    address.port = ParsePortLeniently(text.substr(colon + 1));
    return address;
}

} // namespace talvo
