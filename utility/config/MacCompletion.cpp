#include "utility/config/MacCompletion.h"

#include <cstdlib>
#include <ctime>

#include "utility/config/NetworkFields.h"

namespace talvo {

std::optional<RecordChange> CompleteMacAddress(SettingsRecord& record) {
    CNetworkFields network(record);
    MacAddress mac = network.Mac();
    if (mac[4] != 0 || mac[5] != 0) return std::nullopt;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    mac[4] = static_cast<uint8_t>(std::rand() % 255);
    mac[5] = static_cast<uint8_t>(std::rand() % 255);
    return network.SetMac(mac);
}

} // namespace talvo
