#pragma once
// Fields of the NETWORK block: the controller's own Ethernet settings.
#include <array>

#include "utility/config/SettingsRecord.h"

namespace talvo {

using MacAddress = std::array<uint8_t, 6>;

// The whole NETWORK block as the network page applies it. The gateway comes before the
// subnet mask in the record.
struct NetworkSettings {
    MacAddress mac{};
    bool dhcp = false;
    bool automaticDns = false;
    Ipv4 ip{};
    Ipv4 gateway{};
    Ipv4 subnetMask{};
    Ipv4 preferredDns{};
    Ipv4 alternateDns{};
    uint16_t controlPort = 0;
    bool operator==(const NetworkSettings&) const = default;
};

class CNetworkFields {
public:
    static constexpr uint16_t kMac = 0, kFlags = 6, kIp = 7, kGateway = 11, kSubnetMask = 15, kPreferredDns = 19,
                              kAlternateDns = 23, kControlPort = 27;

    explicit CNetworkFields(SettingsRecord& record) : m_record(record) {}

    NetworkSettings Get() const;
    // Stores all 29 bytes; the network page writes them with time-out 0.
    RecordChange Apply(const NetworkSettings& settings);

    MacAddress Mac() const;
    RecordChange SetMac(const MacAddress& mac);
    bool Dhcp() const { return m_record.Bit(RecordBlock::NETWORK, kFlags, 0x01); }
    bool AutomaticDns() const { return m_record.Bit(RecordBlock::NETWORK, kFlags, 0x02); }
    uint16_t ControlPort() const { return m_record.Word(RecordBlock::NETWORK, kControlPort); }

    static std::vector<uint8_t> Encode(const NetworkSettings& settings);

private:
    SettingsRecord& m_record;
};

} // namespace talvo
