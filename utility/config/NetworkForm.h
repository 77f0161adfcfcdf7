#pragma once
// What the network page decides, without windows: the controller's MAC address, management
// port and IPv4 settings, and reporting to a web monitoring server. Edits stay in the view
// until the section's apply writes its whole block; cancel shows the record again. Where the
// controller obtains addresses automatically the page shows the ones it reports as current;
// what the operator typed for the fixed ones comes back when he switches back. An apply
// writes only values the controller can hold as typed, and afterwards the boxes show what
// the record holds.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "utility/config/FieldInput.h"
#include "utility/config/NetworkFields.h"
#include "utility/config/WebmanFields.h"
#include "utility/link/DunvelProc.h"

namespace talvo {

// One IPv4 address box as typed: dotted, or empty for 0.0.0.0.
struct AddressView {
    std::string text;
    bool enabled = true;
    void Set(const Ipv4& a) { text = Ipv4Text(a); }
};

enum class NetworkPart { All, Addresses, WebMonitoring, StatusIcon };
enum class StatusIcon { Unknown, Reporting }; // bit 6 of status byte 0 off / on

class CNetworkForm {
public:
    static constexpr size_t kMaxHostText = 59, kMaxPathText = 63, kMaxIndexText = 63;
    // The host box holds a stored host of 59 bytes with ":65535" after it.
    static constexpr size_t kMaxHostBoxText = kMaxHostText + 6;
    // Names of the two sections in the pending-edits question.
    static constexpr const char* kKeySectionAddresses = "IDS_MSG_SECTION_ADDRESSES";
    static constexpr const char* kKeySectionWeb = "IDS_MSG_SECTION_WEB";

    explicit CNetworkForm(CDunvelProc& session) : m_session(session) {}

    std::array<std::string, 6> mac; // two hexadecimal digits each; the first three are read-only
    int port = 1;                   // 1-65535
    bool dhcp = false;              // radio "obtain automatically" (else "use the following")
    bool autoDns = false;           // radio "obtain DNS automatically"
    bool autoDnsEnabled = true;
    AddressView ip, subnetMask, gateway, preferredDns, alternateDns;

    bool webEnabled = false; // the check box; the section's texts and edits follow it
    std::string host;        // host, or host:port when the port is neither 0 nor 80
    std::string path;
    std::string index;
    StatusIcon statusIcon = StatusIcon::Unknown;

    bool Shown() const { return m_shown; }

    // Shows the record; for All and Addresses it first gives a controller without MAC bytes
    // 4 and 5 random ones and writes bytes 0-5.
    void ShowRecord(NetworkPart part);

    void OnDhcpClicked();    // dhcp holds the new choice
    void OnAutoDnsClicked(); // autoDns holds the new choice
    // The check box only enables or disables the section: typed values stay.
    void OnWebCheckClicked() {}
    // The port edit lost the focus with this text.
    void OnPortLeft(const std::string& text);
    // Writes the NETWORK block; a refusal when a typed value cannot be stored (nothing is
    // written then and the boxes keep what was typed).
    std::optional<PageMessage> OnApplyAddresses();
    void OnCancelAddresses() { ShowRecord(NetworkPart::Addresses); }
    std::optional<PageMessage> OnApplyWebMonitoring();
    void OnCancelWebMonitoring() { ShowRecord(NetworkPart::WebMonitoring); }

    // Sections whose boxes differ from what the controller holds.
    bool AddressesPending() const;
    bool WebMonitoringPending() const;
    // Their names, for the question before leaving them.
    std::vector<std::string> PendingSections() const;

private:
    // What an apply would store; a refusal for a value that cannot be stored.
    std::optional<PageMessage> AddressesToApply(NetworkSettings& settings) const;
    std::optional<PageMessage> WebToApply(WebmanSettings& settings) const;
    void ShowCurrentAddresses();
    void ShowFixedAddresses();
    void ShowCurrentDns();
    void ShowFixedDns();

    CDunvelProc& m_session;
    bool m_shown = false;
    // Fixed addresses typed before switching to automatic, shown again when switching back.
    std::optional<std::array<std::string, 3>> m_typedAddresses;
    std::optional<std::array<std::string, 2>> m_typedDns;
};

} // namespace talvo
