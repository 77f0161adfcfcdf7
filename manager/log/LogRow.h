#pragma once
// One row of the event log: TIME, MODEL, TAB, GROUP, SITE, ADDR, SORT, DESC, all text.
#include <array>
#include <cstddef>
#include <string>

namespace talvo {

constexpr std::size_t kLogColumnCount = 8;
using LogRow = std::array<std::string, kLogColumnCount>;

// The column titles in the first row of every sheet of a day file.
inline const LogRow& LogHeaderRow() {
    static const LogRow header{"TIME", "MODEL", "TAB", "GROUP", "SITE", "ADDR", "SORT", "DESC"};
    return header;
}

} // namespace talvo
