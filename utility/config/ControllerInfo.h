#pragma once
// Read-only information about the connected controller (32 bytes): status bytes, the
// addresses it uses at this moment and its firmware version.
#include <array>
#include <cstdint>
#include <string>

#include "utility/config/SettingsRecord.h"

namespace talvo {

enum class CurrentAddress : uint8_t { Ip, Gateway, SubnetMask, PreferredDns, AlternateDns };

class ControllerInfo {
public:
    static constexpr size_t kSize = 32;
    static constexpr size_t kStatus = 0, kStatusSize = 8, kAddresses = 8, kAddressesSize = 20, kFirmware = 28,
                            kFirmwareSize = 4;

    ControllerInfo() { Clear(); }
    void Clear() { m_bytes.fill(0); }

    std::array<uint8_t, kSize>& Bytes() { return m_bytes; }
    const std::array<uint8_t, kSize>& Bytes() const { return m_bytes; }

    uint8_t StatusByte(size_t index) const { return index < kStatusSize ? m_bytes[kStatus + index] : 0; }
    // The one status bit the pages show (bit 6 of byte 0).
    bool StatusBit6() const { return (m_bytes[kStatus] & 0x40) != 0; }
    // Copies the 8 status bytes; false when they equal the stored ones (nothing changed).
    bool SetStatus(const uint8_t* status);

    Ipv4 Address(CurrentAddress which) const;

    uint8_t FirmwareNumber(size_t index) const { return index < kFirmwareSize ? m_bytes[kFirmware + index] : 0; }
    // The settings pages stay disabled while the first firmware number is 0.
    bool HasFirmwareVersion() const { return m_bytes[kFirmware] != 0; }
    // "V%d.%d.%2d%2d" with the four firmware numbers.
    std::string FirmwareText() const;

private:
    std::array<uint8_t, kSize> m_bytes{};
};

} // namespace talvo
