#pragma once
// Every field of the settings record with a stable name, the language key of the control
// that shows it, and its value as readable text: the summary in a backup file and the
// field-by-field list of what an import would change.
#include <string>
#include <vector>

#include "utility/config/SettingsRecord.h"

namespace talvo {

struct FieldValue {
    std::string id;       // stable name, "MOTOR.SCREEN_ON_DELAY"
    std::string labelKey; // language key of the control that shows the field ("" when none)
    RecordBlock block;
    std::string text; // the value as readable text
};

// All fields in record order.
std::vector<FieldValue> DescribeRecord(const SettingsRecord& record);

struct FieldDifference {
    std::string id;
    std::string labelKey;
    RecordBlock block;
    std::string before;
    std::string after;
};

// The fields whose values differ. Bytes that differ without any named field changing (bits
// no page edits) show as one "<BLOCK>.OTHER_BYTES" entry per block, so nothing goes unseen.
std::vector<FieldDifference> CompareRecords(const SettingsRecord& before, const SettingsRecord& after);

} // namespace talvo
