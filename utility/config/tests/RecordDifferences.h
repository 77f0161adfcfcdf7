#pragma once
// The record offsets at which two settings records differ, for tests that check an edit
// changed exactly its own bytes.
#include <vector>

#include "utility/config/SettingsRecord.h"

namespace talvo::testkit {

inline std::vector<size_t> RecordDifferences(const SettingsRecord& a, const SettingsRecord& b) {
    std::vector<size_t> out;
    for (size_t i = 0; i < SettingsRecord::kSize; ++i)
        if (a.Bytes()[i] != b.Bytes()[i]) out.push_back(i);
    return out;
}

} // namespace talvo::testkit
