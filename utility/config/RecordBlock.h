#pragma once
// The six blocks of the controller's settings record: where each sits in the record and
// which 16-bit address names its first byte on the wire.
#include <cstdint>
#include <optional>

namespace talvo {

enum class RecordBlock : uint8_t { PAD, PWRMACRO, MOTOR, NETWORK, PROJECTOR, WEBMAN };

struct BlockLayout {
    RecordBlock block;
    uint16_t base;   // address of the block's first byte
    uint16_t offset; // position of the block in the record
    uint16_t size;
    const char* name;
};

inline constexpr int kRecordBlockCount = 6;

const BlockLayout& GetBlockLayout(RecordBlock block);
// The block that starts at this address; nothing for any other address.
std::optional<RecordBlock> FindBlockByBase(uint16_t base);

// A byte address inside one of the blocks, as record position.
struct RecordPosition {
    RecordBlock block;
    uint16_t distance; // from the block's first byte
    uint16_t offset;   // in the record
};
std::optional<RecordPosition> LocateAddress(uint16_t address);

} // namespace talvo
