/*
 * Splits a site address into host and port, with the default port when none is given.
 * CheckAddressForm then checks the form: an empty host is NoHost. Text after the last colon must
 * be one to five digits from 1 to 65535.
 */
#include "manager/link/KeldraAddress.h"

#include "common/HostPort.h"

namespace talvo::keldra {

SiteAddress SplitAddress(const std::string& text) {
    HostPort split = SplitHostPort(text, kDefaultPort);
    SiteAddress address;
    address.host = split.host;
    address.port = split.port;
    return address;
}

AddressProblem CheckAddressForm(const std::string& text) {
    const SiteAddress address = SplitAddress(text);
    if (address.host.empty()) return AddressProblem::NoHost;
    const std::size_t colon = text.rfind(':');
    // With no colon, the default port applies and the form is fine.
    if (colon == std::string::npos) return AddressProblem::None;
    const std::string port = text.substr(colon + 1);
    // Digits only: the lenient reading would send "5000x" to 5000 and "x" to port 0.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return AddressProblem::BadPort;
    const unsigned long number = std::stoul(port);
    // Example: "ctl:70000" has five digits but exceeds 65535, and "ctl:0" is below 1; both are
    // BadPort. At most five digits cannot overflow stoul.
    return number >= 1 && number <= 65535 ? AddressProblem::None : AddressProblem::BadPort;
}

} // namespace talvo::keldra
