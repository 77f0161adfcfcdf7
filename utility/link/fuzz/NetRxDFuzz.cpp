// Fuzz target: any datagram bytes are parsed by the network link without reading outside
// them; frames it accepts are checked again and applied to a record.
#include <cstdint>
#include <cstdlib>

#include "utility/link/DunvelFrame.h"
#include "utility/link/DunvelReply.h"
#include "utility/link/DunvelSock.h"

namespace {
talvo::SettingsRecord g_record;
talvo::ControllerInfo g_info;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvo::CDunvelSock::Callbacks callbacks;
    callbacks.frameAccepted = [](std::vector<uint8_t> frame, uint8_t number) {
        uint8_t again = 0;
        if (talvo::CheckReplyFrame(frame.data(), frame.size(), &again) != static_cast<int>(frame.size()) ||
            again != number)
            std::abort();
        talvo::ApplyReplyFrame(frame.data(), frame.size(), g_record, g_info);
    };
    callbacks.statusArrived = [](std::array<uint8_t, 8> status) { g_info.SetStatus(status.data()); };
    talvo::CDunvelSock sock(nullptr, callbacks);
    size_t used = 0;
    while (used < size) {
        int r = sock.RxD(data + used, static_cast<uint32_t>(size - used));
        if (r == 0) break;
        if (r < 0 || static_cast<size_t>(r) > size - used) std::abort();
        used += static_cast<size_t>(r);
    }
    return 0;
}
