#pragma once
// Firmware images for tests: records of 128 data bytes (the last one shorter) counting up,
// then the end mark.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "utility/firmware/AtmegaFw.h"

namespace talvo::testkit {

inline std::vector<uint8_t> MakeFirmwareImage(size_t dataBytes) {
    std::vector<uint8_t> file;
    for (size_t done = 0; done < dataBytes;) {
        size_t n = std::min<size_t>(128, dataBytes - done);
        file.push_back(static_cast<uint8_t>(n >> 8));
        file.push_back(static_cast<uint8_t>(n & 0xFF));
        for (size_t i = 0; i < n; ++i)
            file.push_back(static_cast<uint8_t>(done + i));
        done += n;
    }
    file.push_back(CAtmegaFw::kEndMark);
    return file;
}

} // namespace talvo::testkit
