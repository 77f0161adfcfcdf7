#pragma once
// One 32-bit number that names a site, a group or a model: the type code in bits 31..24,
// then the model, group and site positions, each taken modulo 256. The byte 255 stands for
// the whole level (a key naming a group carries 255 as its site byte).
#include <cstdint>

#include "manager/model/ModelRecords.h"

namespace talvo {

constexpr uint8_t kSiteKeyWholeLevel = 255;

// A position of -1 gives the whole-level byte 255.
constexpr uint32_t MakeSiteKey(int model, int group, int site, int type = MODEL_TYPE_KELDRA) {
    return (static_cast<uint32_t>(type & 0xFF) << 24) | (static_cast<uint32_t>(model & 0xFF) << 16) |
           (static_cast<uint32_t>(group & 0xFF) << 8) | static_cast<uint32_t>(site & 0xFF);
}

struct SiteKeyParts {
    int type;
    int model; // -1 for the whole level
    int group; // -1 for the whole level
    int site;  // -1 for the whole level
};

// The positions of a key, with the whole-level byte read as -1 (as traces print it).
constexpr SiteKeyParts SplitSiteKey(uint32_t key) {
    auto position = [](uint32_t byte) { return byte == kSiteKeyWholeLevel ? -1 : static_cast<int>(byte); };
    return SiteKeyParts{static_cast<int>(key >> 24), position((key >> 16) & 0xFF), position((key >> 8) & 0xFF),
                        position(key & 0xFF)};
}

} // namespace talvo
