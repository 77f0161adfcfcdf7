#pragma once
// A site's address text: a host, or a host, a colon and a port.
#include <cstdint>
#include <string>

namespace talvo::keldra {

inline constexpr uint32_t kDefaultPort = 0xFFFF;

struct SiteAddress {
    std::string host;
    // Port as written; values above 65535 (also negative numbers) are kept so that the
    // socket refuses them rather than sending to a wrapped-around port.
    uint32_t port = kDefaultPort;
};

// Splits at the last colon. The port text is read leniently like a C integer: leading blanks,
// a sign and the leading digits count, anything else gives 0. Without a colon the port is 65535.
SiteAddress SplitAddress(const std::string& text);

} // namespace talvo::keldra
