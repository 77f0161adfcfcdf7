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

// What keeps an address from reaching a controller.
enum class AddressProblem {
    None,
    NoHost,       // nothing before the port (a site without an address is never connected)
    BadPort,      // a colon not followed by a number from 1 to 65535 alone
    HostNotFound, // the host is no IPv4 address and its name does not resolve
};
// The address's form, before any lookup: NoHost, BadPort, or None (a host that is not a
// dotted IPv4 address still has to resolve).
AddressProblem CheckAddressForm(const std::string& text);

} // namespace talvo::keldra
