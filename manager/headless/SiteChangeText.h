#pragma once
// Short English texts for what changed at a site, as the headless monitor prints them.
#include <string>

#include "manager/link/KeldraProtocol.h"
#include "manager/link/LinkMarkers.h"

namespace talvo::headless {

// "link up", "connection failed", "link lost"; empty for the other kinds.
std::string DescribeLinkChange(keldra::LinkChange change);
// The differences between two status records, e.g. "system on, screen down, keypad error";
// empty when the flags are the same.
std::string DescribeStatusChange(const keldra::StatusRecord& previous, const keldra::StatusRecord& current);

}  // namespace talvo::headless
