// Arbitrary format texts against a fixed set of arguments: formatting must never fault,
// and the result never exceeds the limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/SafeFormat.h"
#include "common/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view format(reinterpret_cast<const char*>(data), size);
    std::string results[] = {
        talvo::SafeFormat(format),
        talvo::SafeFormat(format, 42),
        talvo::SafeFormat(format, "text", -7, 2.5),
        talvo::SafeFormat(format, std::string("a"), 'c', 18446744073709551615ULL, 1e308),
    };
    for (const auto& r : results)
        if (talvo::Utf16Length(r) > talvo::kMaxFormattedLength) std::abort();
    return 0;
}
