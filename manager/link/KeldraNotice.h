#pragma once
// What a site link reports to its owner on the user-interface thread.
#include <cstdint>
#include <vector>

namespace talvo::keldra {

// The two notices of a site link, named as the messages the owner registers.
enum KeldraMessage : uint32_t {
    // Something arrived: code is 16, 17, 18, 19, 21, 26 or 48, argument as the code defines.
    RWM_SOCKKELDRA__RXDATA = 1,
    // A reply did not come: code is the request (18, 19 or 21); argument 1 marks the first
    // connection failure of a streak.
    RWM_SOCKKELDRA__RXTIMEOUT = 2,
};

struct KeldraNotice {
    KeldraMessage message = RWM_SOCKKELDRA__RXDATA;
    int code = 0;
    int argument = 0;
    // The received frame for notices 16 and 48, the inner frame for notice 26.
    std::vector<uint8_t> bytes;
};

} // namespace talvo::keldra
