/*
 * Gives a controller whose MAC bytes 4 and 5 are both zero two random bytes through the NETWORK
 * fields, and returns the record change for the caller to write.
 */
#include "utility/config/MacCompletion.h"

#include <cstdlib>
#include <ctime>

#include "utility/config/NetworkFields.h"

namespace talvo {

std::optional<RecordChange> CompleteMacAddress(SettingsRecord& record, const RandomSource& random) {
    CNetworkFields network(record);
    MacAddress mac = network.Mac();
    // If either byte is set, the address counts as complete and the record stays as it is.
    if (mac[4] != 0 || mac[5] != 0) return std::nullopt;
    RandomSource next = random;
    if (!next) {
        // A fresh time seed is applied on every call made without a source.
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        next = [] { return std::rand(); };
    }
    mac[4] = static_cast<uint8_t>(next() % 255);
    mac[5] = static_cast<uint8_t>(next() % 255);
    return network.SetMac(mac);
}

} // namespace talvo
