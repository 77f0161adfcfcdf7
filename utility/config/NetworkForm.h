#pragma once
// What the network page decides, without windows: the controller's MAC address, management
// port and IPv4 settings, and reporting to a web monitoring server. Edits stay in the view
// until the section's apply writes its whole block; cancel shows the record again. Where the
// controller obtains addresses automatically the page shows the ones it reports as current.
#include <array>
#include <string>

#include "utility/config/NetworkFields.h"
#include "utility/config/WebmanFields.h"
#include "utility/link/DunvelProc.h"

namespace talvo {

// One IPv4 address control; an empty control stands for 0.0.0.0.
struct AddressView {
    Ipv4 address{};
    bool empty = true;
    bool enabled = true;
    void Set(const Ipv4& a) { address = a, empty = a == Ipv4{}; }
    Ipv4 Get() const { return empty ? Ipv4{} : address; }
};

enum class NetworkPart { All, Addresses, WebMonitoring, StatusIcon };
enum class StatusIcon { Unknown, Reporting }; // bit 6 of status byte 0 off / on

class CNetworkForm {
public:
    static constexpr size_t kMaxHostText = 59, kMaxPathText = 63, kMaxIndexText = 63;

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
    void OnWebCheckClicked() {}
    // The port edit lost the focus with this text.
    void OnPortLeft(const std::string& text);
    void OnApplyAddresses();
    void OnCancelAddresses() { ShowRecord(NetworkPart::Addresses); }
    void OnApplyWebMonitoring();
    void OnCancelWebMonitoring() { ShowRecord(NetworkPart::WebMonitoring); }

private:
    void AddressDependency();
    void DnsDependency();

    CDunvelProc& m_session;
    bool m_shown = false;
};

} // namespace talvo
