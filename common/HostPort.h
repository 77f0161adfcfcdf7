#pragma once
// An address text as operators type it: a host, or a host, a colon and a port.
#include <cstdint>
#include <string>

namespace talvo {

struct HostPort {
    std::string host;
    // The port as written, which may lie above 65535 (a negative number is made 0xFFFFFFFF):
    // each user decides what an out-of-range port means for it.
    uint32_t port = 0;
};

// Splits at the last colon; without a colon the whole text is the host and the port is
// portWithoutColon. The port text is read like a C integer: leading blanks, a sign and the
// leading digits count (saturating at 0xFFFFFFFF), and a text without digits gives 0.
HostPort SplitHostPort(const std::string& text, uint32_t portWithoutColon);

} // namespace talvo
