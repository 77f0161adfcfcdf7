#pragma once
// A controller that reports MAC bytes 4 and 5 as zero has no address of its own yet; the
// utility gives it two random bytes and writes the first six NETWORK bytes back.
#include <optional>

#include "utility/config/SettingsRecord.h"

namespace talvo {

// When NETWORK bytes 4 and 5 are both 0, sets each to rand() mod 255 (seeded with the
// current time) and returns the write of NETWORK bytes 0-5; otherwise nothing.
std::optional<RecordChange> CompleteMacAddress(SettingsRecord& record);

} // namespace talvo
