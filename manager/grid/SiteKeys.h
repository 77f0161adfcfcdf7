#pragma once
// Keys are positions in name order, so they change whenever a tab, group or site is added,
// renamed or removed; rows and pane items keep names and look their keys up again here.
#include <cstdint>
#include <string>

#include "manager/model/SiteModel.h"

namespace talvo::grid {

inline constexpr uint32_t kNoKey = 0;

// The key of the site (or, with an empty site name, of the group; with an empty group name too,
// of the tab) that has these names; kNoKey when a named level does not exist.
uint32_t KeyForNames(const CSiteModel& model, const std::string& tab, const std::string& group,
                     const std::string& site);

} // namespace talvo::grid
