/*
 * Reads and updates the controller's 32-byte information block by fixed offsets into one byte
 * array.
 */
#include "utility/config/ControllerInfo.h"

#include <cstdio>
#include <cstring>

namespace talvo {

bool ControllerInfo::SetStatus(const uint8_t* status) {
    if (std::memcmp(&m_bytes[kStatus], status, kStatusSize) == 0) return false;
    std::memcpy(&m_bytes[kStatus], status, kStatusSize);
    return true;
}

Ipv4 ControllerInfo::Address(CurrentAddress which) const {
    Ipv4 out{};
    // Each address takes 4 bytes in enum order: SubnetMask is 2, so it is read from bytes 16-19.
    std::memcpy(out.data(), &m_bytes[kAddresses + 4 * static_cast<size_t>(which)], 4);
    return out;
}

std::string ControllerInfo::FirmwareText() const {
    char text[32];
    // %2d pads a one-digit number with a space, so the numbers 1, 2, 3, 4 give "V1.2. 3 4".
    std::snprintf(text, sizeof(text), "V%d.%d.%2d%2d", m_bytes[kFirmware], m_bytes[kFirmware + 1],
                  m_bytes[kFirmware + 2], m_bytes[kFirmware + 3]);
    return text;
}

} // namespace talvo
