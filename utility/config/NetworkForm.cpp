/*
 * Keeps the network page's boxes in step with the session's settings record and controller
 * information, and turns typed boxes back into NETWORK and WEBMAN blocks. ShowRecord fills the
 * boxes from the record, or from the controller's current addresses where assignment is automatic;
 * the click handlers switch between those views and remember the typed fixed values. Each apply
 * runs AddressesToApply or WebToApply first, writes only when there is no refusal, and then shows
 * the record again. The pending checks run the same functions and compare both sides through
 * AsShown, so a value the page adjusts when showing it does not count as an edit.
 */
#include "utility/config/NetworkForm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "utility/config/DisplayText.h"

namespace talvo {

namespace {
int ReadPort(const std::string& text) {
    // A text that is not a number gives 0 and is shown as 1, and "70000" is shown as 65535; only
    // the first 15 characters are read.
    long value = std::strtol(text.substr(0, 15).c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, 1, 65535));
}

const char* const kMacLabel = "IDC_SYSETH_STATIC_MAC";
// These follow the page's order of ip, subnet mask, gateway and the two DNS servers, not the
// record's order; AddressesToApply indexes them by its own fields array, which must keep this
// order.
const char* const kAddressLabels[5] = {"IDC_IPCONF_STATIC_IPADDR", "IDC_IPCONF_STATIC_SUBNET",
                                       "IDC_IPCONF_STATIC_GATEWAY", "IDC_IPCONF_STATIC_DNS1",
                                       "IDC_IPCONF_STATIC_DNS2"};

// The record's settings the way the page shows them: the port within 1-65535, and a fixed
// address with fixed DNS servers.
NetworkSettings AsShown(NetworkSettings s) {
    s.controlPort = static_cast<uint16_t>(std::clamp<int>(s.controlPort, 1, 65535));
    // ShowRecord forces automatic DNS off under a fixed address, so a record holding that pair is
    // not reported as pending.
    if (!s.dhcp) s.automaticDns = false;
    return s;
}

WebmanSettings AsShown(WebmanSettings s) {
    if (s.port == 0) s.port = CWebmanFields::kDefaultPort; // shown without a port, applied as 80
    // The texts go through the same conversion the boxes use, so stored Latin-1 text compares
    // equal to what the page shows.
    s.host = StoredTextForDisplay(s.host);
    s.pagePath = StoredTextForDisplay(s.pagePath);
    s.uniqueIndex = StoredTextForDisplay(s.uniqueIndex);
    return s;
}
} // namespace

void CNetworkForm::ShowRecord(NetworkPart part) {
    // While this is false the pending checks report nothing, so no sections are pending before the
    // first show.
    m_shown = false;
    if (part == NetworkPart::All || part == NetworkPart::Addresses) {
        // Runs first so that the MAC boxes show the random bytes just written.
        m_session.CompleteMacAddress();
        NetworkSettings s = CNetworkFields(m_session.Record()).Get();
        char text[4];
        for (size_t i = 0; i < mac.size(); ++i) {
            // Each byte becomes two uppercase hex digits, with 0x0A giving "0A"; text holds those
            // two digits and the terminator.
            std::snprintf(text, sizeof(text), "%.2X", s.mac[i]);
            mac[i] = text;
        }
        port = std::clamp<int>(s.controlPort, 1, 65535);
        dhcp = s.dhcp;
        autoDns = s.automaticDns;
        // Dropping the remembered typed values makes the fixed boxes show the record instead of
        // earlier edits.
        m_typedAddresses.reset();
        m_typedDns.reset();
        if (dhcp) {
            ShowCurrentAddresses();
        } else {
            ShowFixedAddresses();
            autoDns = false; // a fixed address needs fixed DNS servers
        }
        // The DNS choice can be changed only under automatic addressing; under a fixed address it
        // stays off.
        autoDnsEnabled = dhcp;
        if (autoDns)
            ShowCurrentDns();
        else
            ShowFixedDns();
    }
    if (part == NetworkPart::All || part == NetworkPart::WebMonitoring) {
        WebmanSettings w = CWebmanFields(m_session.Record()).Get();
        // Only a stored value of exactly 1 checks the box; any other value leaves it unchecked.
        webEnabled = m_session.Record().Byte(RecordBlock::WEBMAN, CWebmanFields::kReporting) == 1;
        host = MonitoringServerText(StoredTextForDisplay(w.host), w.port);
        path = StoredTextForDisplay(w.pagePath);
        index = StoredTextForDisplay(w.uniqueIndex);
    }
    // Only the StatusIcon part updates the icon; All does not touch it.
    if (part == NetworkPart::StatusIcon)
        statusIcon = m_session.Info().StatusBit6() ? StatusIcon::Reporting : StatusIcon::Unknown;
    m_shown = true;
}

void CNetworkForm::ShowCurrentAddresses() {
    const ControllerInfo& info = m_session.Info();
    ip.Set(info.Address(CurrentAddress::Ip));
    subnetMask.Set(info.Address(CurrentAddress::SubnetMask));
    gateway.Set(info.Address(CurrentAddress::Gateway));
    // Under automatic assignment the boxes show the controller's current addresses, which cannot
    // be edited.
    ip.enabled = subnetMask.enabled = gateway.enabled = false;
}

void CNetworkForm::ShowFixedAddresses() {
    // Texts remembered when switching to automatic take precedence over the record, so unapplied
    // edits survive switching back and forth.
    if (m_typedAddresses) {
        ip.text = (*m_typedAddresses)[0];
        subnetMask.text = (*m_typedAddresses)[1];
        gateway.text = (*m_typedAddresses)[2];
    } else {
        const SettingsRecord& record = m_session.Record();
        ip.Set(record.Address(RecordBlock::NETWORK, CNetworkFields::kIp));
        subnetMask.Set(record.Address(RecordBlock::NETWORK, CNetworkFields::kSubnetMask));
        gateway.Set(record.Address(RecordBlock::NETWORK, CNetworkFields::kGateway));
    }
    ip.enabled = subnetMask.enabled = gateway.enabled = true;
}

void CNetworkForm::ShowCurrentDns() {
    preferredDns.Set(m_session.Info().Address(CurrentAddress::PreferredDns));
    alternateDns.Set(m_session.Info().Address(CurrentAddress::AlternateDns));
    preferredDns.enabled = alternateDns.enabled = false;
}

void CNetworkForm::ShowFixedDns() {
    if (m_typedDns) {
        preferredDns.text = (*m_typedDns)[0];
        alternateDns.text = (*m_typedDns)[1];
    } else {
        preferredDns.Set(m_session.Record().Address(RecordBlock::NETWORK, CNetworkFields::kPreferredDns));
        alternateDns.Set(m_session.Record().Address(RecordBlock::NETWORK, CNetworkFields::kAlternateDns));
    }
    preferredDns.enabled = alternateDns.enabled = true;
}

void CNetworkForm::OnDhcpClicked() {
    // An enabled ip box means the fixed mode is shown, so this returns when the boxes already
    // match the new choice: dhcp true with ip disabled.
    if (ip.enabled == !dhcp) return; // the mode shown already
    if (dhcp) {
        // The fixed addresses typed so far come back when the operator switches back.
        m_typedAddresses = std::array<std::string, 3>{ip.text, subnetMask.text, gateway.text};
        ShowCurrentAddresses();
        // autoDns keeps its value here; only the radio becomes available.
        autoDnsEnabled = true; // the DNS servers stay as they are, typed ones included
        return;
    }
    ShowFixedAddresses();
    // A fixed address needs fixed DNS servers.
    autoDnsEnabled = false;
    // The fixed DNS boxes need to be shown only if automatic DNS was on, because otherwise they
    // already are.
    if (autoDns) {
        autoDns = false;
        ShowFixedDns();
    }
}

void CNetworkForm::OnAutoDnsClicked() {
    // Same guard as OnDhcpClicked: enabled DNS boxes mean the fixed DNS servers are already shown.
    if (preferredDns.enabled == !autoDns) return;
    if (autoDns) {
        m_typedDns = std::array<std::string, 2>{preferredDns.text, alternateDns.text};
        ShowCurrentDns();
    } else {
        ShowFixedDns();
    }
}

void CNetworkForm::OnPortLeft(const std::string& text) {
    port = ReadPort(text);
}

std::optional<PageMessage> CNetworkForm::AddressesToApply(NetworkSettings& s) const {
    // Starting from the record means any box that is not read below keeps its stored value.
    s = CNetworkFields(m_session.Record()).Get();
    for (size_t i = 0; i < s.mac.size(); ++i) {
        // All six bytes are parsed, the read-only first three included, so a stored byte is
        // rewritten as shown.
        std::optional<uint8_t> byte = ParseHexByte(mac[i]);
        if (!byte) return MessageFrom(kKeyMacInvalid, FieldName(kMacLabel).c_str(), mac[i].c_str());
        s.mac[i] = *byte;
    }
    s.dhcp = dhcp;
    s.automaticDns = autoDns;
    s.controlPort = static_cast<uint16_t>(std::clamp(port, 1, 65535));
    // Fields under automatic assignment keep their stored values.
    struct Field {
        // The references let CheckAddress write the parsed address straight into s, and checks go
        // in page order so the first bad box is reported.
        const AddressView& view;
        Ipv4& stored;
        bool fixed;
    } fields[5] = {{ip, s.ip, !s.dhcp},
                   {subnetMask, s.subnetMask, !s.dhcp},
                   {gateway, s.gateway, !s.dhcp},
                   {preferredDns, s.preferredDns, !s.automaticDns},
                   {alternateDns, s.alternateDns, !s.automaticDns}};
    for (size_t i = 0; i < 5; ++i)
        if (fields[i].fixed)
            if (std::optional<PageMessage> refusal = CheckAddress(kAddressLabels[i], fields[i].view.text, &fields[i].stored))
                return refusal;
    return std::nullopt;
}

std::optional<PageMessage> CNetworkForm::OnApplyAddresses() {
    NetworkSettings s;
    if (std::optional<PageMessage> refusal = AddressesToApply(s)) return refusal;
    // Nothing is written unless every field was accepted, so a refusal leaves both the record and
    // the boxes untouched.
    m_session.WriteChange(CNetworkFields(m_session.Record()).Apply(s));
    // The boxes show what the record now holds (and, under automatic assignment, what the
    // controller reports as current).
    const NetworkSettings stored = CNetworkFields(m_session.Record()).Get();
    char text[4];
    for (size_t i = 0; i < mac.size(); ++i) {
        std::snprintf(text, sizeof(text), "%.2X", stored.mac[i]);
        mac[i] = text;
    }
    port = stored.controlPort;
    // After a successful write the remembered typed texts are stale and are dropped.
    m_typedAddresses.reset();
    m_typedDns.reset();
    if (dhcp)
        ShowCurrentAddresses();
    else
        ShowFixedAddresses();
    if (autoDns)
        ShowCurrentDns();
    else
        ShowFixedDns();
    return std::nullopt;
}

std::optional<PageMessage> CNetworkForm::WebToApply(WebmanSettings& s) const {
    s.reporting = webEnabled;
    // "host" or "host:port": a port that is not a number from 1 to 65535 cannot be stored.
    s.host = host;
    s.port = CWebmanFields::kDefaultPort;
    // The last colon splits the text, so "example:8080" gives host "example" and port 8080, while
    // "example:" has an empty port text and is refused.
    const size_t colon = host.find_last_of(':');
    if (colon != std::string::npos) {
        const std::string portText = host.substr(colon + 1);
        std::optional<uint16_t> parsed = ParsePortText(portText);
        if (!parsed) return MessageFrom(kKeyPortInvalid, FieldName("IDC_WEBMAN_STATIC_HOST").c_str(), portText.c_str());
        s.port = *parsed;
        s.host = host.substr(0, colon);
    }
    s.pagePath = path;
    s.uniqueIndex = index;
    // Widths are checked on the host without its port part; refusals come in the order port, host,
    // path, index.
    if (auto refusal = CheckTextField("IDC_WEBMAN_STATIC_HOST", s.host, CWebmanFields::kHostWidth)) return refusal;
    if (auto refusal = CheckTextField("IDC_WEBMAN_STATIC_URL", s.pagePath, CWebmanFields::kPathWidth)) return refusal;
    if (auto refusal = CheckTextField("IDC_WEBMAN_STATIC_INDEX", s.uniqueIndex, CWebmanFields::kIndexWidth))
        return refusal;
    return std::nullopt;
}

std::optional<PageMessage> CNetworkForm::OnApplyWebMonitoring() {
    WebmanSettings s;
    if (std::optional<PageMessage> refusal = WebToApply(s)) return refusal;
    m_session.WriteChange(CWebmanFields(m_session.Record()).Apply(s));
    // Showing the record again puts the stored port back into the host box in the way ShowRecord
    // formats it.
    ShowRecord(NetworkPart::WebMonitoring);
    return std::nullopt;
}

bool CNetworkForm::AddressesPending() const {
    if (!m_shown) return false;
    NetworkSettings s;
    // A text that cannot be stored still counts as a pending edit, so leaving the page asks about
    // it.
    if (AddressesToApply(s)) return true; // something typed that cannot be stored yet
    return AsShown(s) != AsShown(CNetworkFields(m_session.Record()).Get());
}

bool CNetworkForm::WebMonitoringPending() const {
    if (!m_shown) return false;
    WebmanSettings s;
    if (WebToApply(s)) return true;
    return AsShown(s) != AsShown(CWebmanFields(m_session.Record()).Get());
}

std::vector<std::string> CNetworkForm::PendingSections() const {
    std::vector<std::string> sections;
    if (AddressesPending()) sections.push_back(LoadText(kKeySectionAddresses));
    if (WebMonitoringPending()) sections.push_back(LoadText(kKeySectionWeb));
    // The section names come in page order: addresses first, then web monitoring.
    return sections;
}

} // namespace talvo
