// Fuzz target: any datagram goes through the reply check and, for memory replies, the inner
// frame check, without reading outside the datagram.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "manager/link/KeldraProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvo::keldra;
    // A copy of exactly the datagram's size, so that the sanitizers see any read beyond it.
    std::vector<uint8_t> datagram(data, data + size);
    CheckedFrame checked = CheckDatagram(datagram.data(), datagram.size());
    if (!checked.valid) return 0;
    if (checked.length > datagram.size()) std::abort();
    if (checked.code != 0x5A && checked.length != ExpectedReplyLength(checked.code)) std::abort();
    if (checked.code == 0x5A) {
        const uint8_t* inner = datagram.data() + kOffInnerFrame;
        size_t innerLength = datagram[2];
        CheckedInner innerChecked = CheckInnerFrame(inner, innerLength);
        if (innerChecked.valid) {
            if (innerChecked.length > innerLength) std::abort();
            FormatInnerTrace(inner, innerChecked);
        }
    }
    return 0;
}
