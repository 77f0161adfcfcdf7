/*
 * Maps the NETWORK block of the settings record to NetworkSettings and back. Get reads each field
 * at its fixed offset, and Encode lays out all fields in record order. Apply combines the two with
 * the flag byte still stored, so that a whole-block write keeps the flag bits this page does not
 * own.
 */
#include "utility/config/NetworkFields.h"

namespace talvo {

namespace {
void PutAddress(std::vector<uint8_t>& out, const Ipv4& address) {
    out.insert(out.end(), address.begin(), address.end());
}
} // namespace

NetworkSettings CNetworkFields::Get() const {
    NetworkSettings s;
    s.mac = Mac();
    s.dhcp = Dhcp();
    s.automaticDns = AutomaticDns();
    s.ip = m_record.Address(RecordBlock::NETWORK, kIp);
    s.gateway = m_record.Address(RecordBlock::NETWORK, kGateway);
    s.subnetMask = m_record.Address(RecordBlock::NETWORK, kSubnetMask);
    s.preferredDns = m_record.Address(RecordBlock::NETWORK, kPreferredDns);
    s.alternateDns = m_record.Address(RecordBlock::NETWORK, kAlternateDns);
    s.controlPort = ControlPort();
    return s;
}

std::vector<uint8_t> CNetworkFields::Encode(const NetworkSettings& s) {
    // The layout is 6 MAC bytes, one flag byte, five 4-byte addresses, then a 2-byte port, 29
    // bytes in all, starting at offset 0.
    std::vector<uint8_t> out(s.mac.begin(), s.mac.end());
    out.push_back(static_cast<uint8_t>((s.dhcp ? 0x01 : 0) | (s.automaticDns ? 0x02 : 0)));
    PutAddress(out, s.ip);
    PutAddress(out, s.gateway);
    PutAddress(out, s.subnetMask);
    PutAddress(out, s.preferredDns);
    PutAddress(out, s.alternateDns);
    SettingsRecord::PutWord(out, s.controlPort);
    return out;
}

RecordChange CNetworkFields::Apply(const NetworkSettings& settings) {
    // Bits of the flag byte that this page does not own are kept.
    std::vector<uint8_t> bytes = Encode(settings);
    // For example, with a stored flag byte of 0x84, DHCP on and automatic DNS off, the result is
    // 0x01 | 0x84 = 0x85.
    bytes[kFlags] = static_cast<uint8_t>(bytes[kFlags] | (m_record.Byte(RecordBlock::NETWORK, kFlags) & ~0x03));
    RecordChange change = m_record.Store(RecordBlock::NETWORK, 0, bytes);
    change.timeoutMs = 0;
    return change;
}

MacAddress CNetworkFields::Mac() const {
    MacAddress mac{};
    // The six bytes are read one at a time from offsets 0-5.
    for (uint16_t i = 0; i < mac.size(); ++i)
        mac[i] = m_record.Byte(RecordBlock::NETWORK, kMac + i);
    return mac;
}

RecordChange CNetworkFields::SetMac(const MacAddress& mac) {
    // Only bytes 0-5 are stored, leaving the flags, addresses and port unchanged.
    return m_record.Store(RecordBlock::NETWORK, kMac, std::vector<uint8_t>(mac.begin(), mac.end()));
}

} // namespace talvo
