#pragma once
// What the tests of the headless programs read back: the printed lines and the day workbook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tests/TempFolder.h"
#include "manager/log/XlsLogReader.h"

namespace talvo::testing {

inline bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// The printed lines one per line, for a failed expectation's message.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

inline std::vector<LogRow> LogRows(const std::string& path) {
    std::vector<LogRow> rows;
    EXPECT_TRUE(ReadLogWorkbook(TempFolder::read(path), rows)) << path;
    return rows;
}

} // namespace talvo::testing
