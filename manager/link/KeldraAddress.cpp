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

} // namespace talvo::keldra
