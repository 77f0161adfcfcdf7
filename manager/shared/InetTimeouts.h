#pragma once
// Time limits of the shared-server exchanges. The requests run on the user-interface
// thread, so a dead or silent server must end them soon.
#include <chrono>

namespace talvo {

struct InetTimeouts {
    // Reaching the server (name lookup and TCP connect).
    std::chrono::milliseconds connect{5000};
    // An exchange during which no byte moves for this long ends as a network failure
    // (whole seconds; at least 1).
    std::chrono::seconds idle{10};
    // Upper bound of one whole request/reply exchange (not of a download, whose worker
    // runs as long as bytes keep arriving).
    std::chrono::milliseconds request{10000};
};

}  // namespace talvo
