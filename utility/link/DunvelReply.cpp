#include "utility/link/DunvelReply.h"

#include <algorithm>
#include <cstring>

#include "utility/link/DunvelFrame.h"

namespace talvo {

namespace {
constexpr size_t kData = 4;             // first data byte of a frame
constexpr size_t kReadAllAddresses = 8; // frame bytes 8-27: current addresses
constexpr size_t kReadAllRecord = 28;   // frame bytes 28-464: the record
constexpr size_t kBlockDataBytes = 8;   // block-data reply: bytes from byte 8 on

void ApplyBlockData(const uint8_t* frame, size_t length, SettingsRecord& record) {
    uint16_t address = static_cast<uint16_t>(frame[4] | (frame[5] << 8));
    size_t count = static_cast<size_t>(frame[6] | (frame[7] << 8));
    auto position = LocateAddress(address);
    if (!position || length < kBlockDataBytes + count + 2) return;
    const BlockLayout& layout = GetBlockLayout(position->block);
    if (position->distance + count > layout.size) return; // a run never leaves its block
    record.Store(position->block, position->distance,
                 std::vector<uint8_t>(frame + kBlockDataBytes, frame + kBlockDataBytes + count));
}
} // namespace

void ApplyReplyFrame(const uint8_t* frame, size_t length, SettingsRecord& record, ControllerInfo& info) {
    if (length < kMinFrameLength) return;
    switch (frame[3]) {
    case 0x41:
        if (length >= kData + ControllerInfo::kStatusSize + 2) info.SetStatus(frame + kData);
        break;
    case 0x42:
        if (length >= kData + 1 + 2) record.StoreByte(RecordBlock::PAD, 0, frame[kData]);
        break;
    case 0x43:
        if (length != kReadAllReplyLength) break;
        std::memcpy(&info.Bytes()[ControllerInfo::kFirmware], frame + kData, ControllerInfo::kFirmwareSize);
        std::memcpy(&info.Bytes()[ControllerInfo::kAddresses], frame + kReadAllAddresses,
                    ControllerInfo::kAddressesSize);
        record.Assign(frame + kReadAllRecord);
        break;
    case 0x44:
        ApplyBlockData(frame, length, record);
        break;
    default:
        break;
    }
}

} // namespace talvo
