#pragma once
// A controller that reports MAC bytes 4 and 5 as zero has no address of its own yet; the
// utility gives it two random bytes and writes the first six NETWORK bytes back.
#include <functional>
#include <optional>

#include "utility/config/SettingsRecord.h"

namespace talvo {

// A source of non-negative random numbers, as rand() gives them.
using RandomSource = std::function<int()>;

// When NETWORK bytes 4 and 5 are both 0, sets byte 4 and then byte 5 to the next random
// number mod 255 (0 to 254, never 255) and returns the write of NETWORK bytes 0-5; otherwise
// nothing. Without a source, rand() seeded with the current time.
std::optional<RecordChange> CompleteMacAddress(SettingsRecord& record, const RandomSource& random = nullptr);

} // namespace talvo
