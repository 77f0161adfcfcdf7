#include "utility/config/NetworkForm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/Utf.h"
#include "utility/config/DisplayText.h"

namespace talvo {

namespace {
uint8_t ReadHexByte(const std::string& text) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, 16);
    return static_cast<uint8_t>(value & 0xFF);
}

int ReadPort(const std::string& text) {
    long value = std::strtol(text.substr(0, 15).c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, 1, 65535));
}
} // namespace

void CNetworkForm::ShowRecord(NetworkPart part) {
    m_shown = false;
    if (part == NetworkPart::All || part == NetworkPart::Addresses) {
        m_session.CompleteMacAddress();
        CNetworkFields fields(m_session.Record());
        NetworkSettings s = fields.Get();
        char text[4];
        for (size_t i = 0; i < mac.size(); ++i) {
            std::snprintf(text, sizeof(text), "%.2X", s.mac[i]);
            mac[i] = text;
        }
        port = std::clamp<int>(s.controlPort, 1, 65535);
        dhcp = s.dhcp;
        autoDns = s.automaticDns;
        AddressDependency();
    }
    if (part == NetworkPart::All || part == NetworkPart::WebMonitoring) {
        WebmanSettings w = CWebmanFields(m_session.Record()).Get();
        webEnabled = m_session.Record().Byte(RecordBlock::WEBMAN, CWebmanFields::kReporting) == 1;
        host = MonitoringServerText(StoredTextForDisplay(w.host), w.port);
        path = StoredTextForDisplay(w.pagePath);
        index = StoredTextForDisplay(w.uniqueIndex);
    }
    if (part == NetworkPart::StatusIcon)
        statusIcon = m_session.Info().StatusBit6() ? StatusIcon::Reporting : StatusIcon::Unknown;
    m_shown = true;
}

void CNetworkForm::AddressDependency() {
    const ControllerInfo& info = m_session.Info();
    SettingsRecord& record = m_session.Record();
    ip.enabled = subnetMask.enabled = gateway.enabled = !dhcp;
    if (dhcp) {
        ip.Set(info.Address(CurrentAddress::Ip));
        subnetMask.Set(info.Address(CurrentAddress::SubnetMask));
        gateway.Set(info.Address(CurrentAddress::Gateway));
        autoDnsEnabled = true;
    } else {
        ip.Set(record.Address(RecordBlock::NETWORK, CNetworkFields::kIp));
        subnetMask.Set(record.Address(RecordBlock::NETWORK, CNetworkFields::kSubnetMask));
        gateway.Set(record.Address(RecordBlock::NETWORK, CNetworkFields::kGateway));
        // A fixed address needs fixed DNS servers.
        autoDnsEnabled = false;
        autoDns = false;
    }
    DnsDependency();
}

void CNetworkForm::DnsDependency() {
    preferredDns.enabled = alternateDns.enabled = !autoDns;
    if (autoDns) {
        preferredDns.Set(m_session.Info().Address(CurrentAddress::PreferredDns));
        alternateDns.Set(m_session.Info().Address(CurrentAddress::AlternateDns));
    } else {
        preferredDns.Set(m_session.Record().Address(RecordBlock::NETWORK, CNetworkFields::kPreferredDns));
        alternateDns.Set(m_session.Record().Address(RecordBlock::NETWORK, CNetworkFields::kAlternateDns));
    }
}

void CNetworkForm::OnDhcpClicked() {
    AddressDependency();
}

void CNetworkForm::OnAutoDnsClicked() {
    DnsDependency();
}

void CNetworkForm::OnPortLeft(const std::string& text) {
    port = ReadPort(text);
}

void CNetworkForm::OnApplyAddresses() {
    CNetworkFields fields(m_session.Record());
    NetworkSettings s = fields.Get();
    MacAddress newMac{};
    for (size_t i = 0; i < newMac.size(); ++i)
        newMac[i] = ReadHexByte(mac[i]);
    bool macChanged = newMac != s.mac;
    bool dhcpChanged = dhcp != s.dhcp;
    bool dnsChanged = autoDns != s.automaticDns;
    s.mac = newMac;
    s.dhcp = dhcp;
    s.automaticDns = autoDns;
    s.controlPort = static_cast<uint16_t>(std::clamp(port, 1, 65535));
    // Fields under automatic assignment keep their stored values.
    if (!s.dhcp) {
        s.ip = ip.Get();
        s.subnetMask = subnetMask.Get();
        s.gateway = gateway.Get();
    }
    if (!s.automaticDns) {
        s.preferredDns = preferredDns.Get();
        s.alternateDns = alternateDns.Get();
    }
    m_session.WriteChange(fields.Apply(s));
    if (s.dhcp && (macChanged || dhcpChanged)) AddressDependency();
    if (s.automaticDns && (macChanged || dnsChanged)) DnsDependency();
}

void CNetworkForm::OnApplyWebMonitoring() {
    CWebmanFields fields(m_session.Record());
    MonitoringServer server = ParseMonitoringServer(CutToUtf16Units(host, 255));
    WebmanSettings s;
    s.reporting = webEnabled;
    s.host = server.host;
    s.port = server.port;
    s.pagePath = path;
    s.uniqueIndex = index;
    m_session.WriteChange(fields.Apply(s));
}

} // namespace talvo
