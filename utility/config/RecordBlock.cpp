/*
 * Maps each of the six record blocks to its wire base address, record offset and size, and turns a
 * wire address into a block and record position by a linear search of one table.
 */
#include "utility/config/RecordBlock.h"

namespace talvo {

namespace {
// Rows must stay in enum order, because GetBlockLayout indexes the table by enum value. Offsets
// run back to back and end at 246 + 191 = 437 bytes, the record size.
constexpr BlockLayout kBlocks[kRecordBlockCount] = {
    {RecordBlock::PAD, 0x0010, 0, 1, "PAD"},
    {RecordBlock::PWRMACRO, 0x0011, 1, 1, "PWRMACRO"},
    {RecordBlock::MOTOR, 0x0020, 2, 9, "MOTOR"},
    {RecordBlock::NETWORK, 0x0030, 11, 29, "NETWORK"},
    {RecordBlock::PROJECTOR, 0x0100, 40, 206, "PROJECTOR"},
    {RecordBlock::WEBMAN, 0x0200, 246, 191, "WEBMAN"},
};
} // namespace

const BlockLayout& GetBlockLayout(RecordBlock block) {
    return kBlocks[static_cast<int>(block)];
}

std::optional<RecordBlock> FindBlockByBase(uint16_t base) {
    for (const auto& layout : kBlocks)
        if (layout.base == base) return layout.block;
    return std::nullopt;
}

std::optional<RecordPosition> LocateAddress(uint16_t address) {
    for (const auto& layout : kBlocks) {
        if (address >= layout.base && address < layout.base + layout.size) {
            uint16_t distance = static_cast<uint16_t>(address - layout.base);
            // For example, 0x0105 falls in PROJECTOR (base 0x0100, size 206): the distance is 5
            // and the record offset is 40 + 5 = 45.
            return RecordPosition{layout.block, distance, static_cast<uint16_t>(layout.offset + distance)};
        }
    }
    return std::nullopt;
}

} // namespace talvo
