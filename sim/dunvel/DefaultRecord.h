#pragma once
// The settings a simulated controller starts with (and returns to on a factory reset), its
// firmware version and the addresses it reports as in use.
#include <array>
#include <cstdint>

#include "utility/config/SettingsRecord.h"

namespace talvo::sim {

SettingsRecord DefaultSettingsRecord();
std::array<uint8_t, 4> DefaultFirmwareVersion();
// IP, gateway, subnet mask, preferred and alternate DNS.
std::array<uint8_t, 20> DefaultCurrentAddresses();

} // namespace talvo::sim
