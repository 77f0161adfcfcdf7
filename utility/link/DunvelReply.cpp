/*
 * Applies one accepted reply to the utility's copy of the controller, choosing what to change by
 * the reply code at byte 3.
 */
#include "utility/link/DunvelReply.h"

#include <cstring>

#include "utility/link/DunvelFrame.h"

namespace talvo {

namespace {
constexpr size_t kData = 4;             // first data byte of a frame
constexpr size_t kReadAllAddresses = 8; // frame bytes 8-27: current addresses
constexpr size_t kReadAllRecord = 28;   // frame bytes 28-464: the record
} // namespace

void ApplyReplyFrame(const uint8_t* frame, size_t length, SettingsRecord& record, ControllerInfo& info) {
    if (length < kMinFrameLength) return;
    switch (frame[3]) {
    case 0x41:
        // The status is taken only when its bytes plus the checksum and end mark follow byte 4.
        if (length >= kData + ControllerInfo::kStatusSize + 2) info.SetStatus(frame + kData);
        break;
    case 0x42:
        if (length >= kData + 1 + 2) record.StoreByte(RecordBlock::PAD, 0, frame[kData]);
        break;
    case 0x43:
        // Only a reply of exactly the read-all length is copied. Firmware comes from byte 4,
        // addresses from byte 8 and the record from byte 28.
        if (length != kReadAllReplyLength) break;
        std::memcpy(&info.Bytes()[ControllerInfo::kFirmware], frame + kData, ControllerInfo::kFirmwareSize);
        std::memcpy(&info.Bytes()[ControllerInfo::kAddresses], frame + kReadAllAddresses,
                    ControllerInfo::kAddressesSize);
        record.Assign(frame + kReadAllRecord);
        break;
    default:
        break;
    }
}

} // namespace talvo
