/*
 * Formats one trace line from a link's bytes and writes it through Trace, but only while tracing
 * is enabled.
 */
#include "utility/link/LinkTrace.h"

#include <cstdio>
#include <string>

#include "common/StartupUtils.h"

namespace talvo {

void TraceBytesLine(const char* head, unsigned code, size_t length, const uint8_t* bytes, size_t n) {
    // Returns before any formatting, so nothing is built while tracing is off.
    if (!TraceEnabled()) return;
    char piece[64];
    // For example, code 0x5A and length 7 give " [0x5A][007] >>".
    std::snprintf(piece, sizeof(piece), " [0x%.2X][%.3d] >>", code, static_cast<int>(length));
    std::string line = std::string(head) + piece;
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(piece, sizeof(piece), " %.2X", bytes[i]);
        line += piece;
    }
    line += "\n";
    Trace("%s", line.c_str());
}

} // namespace talvo
