/*
 * Reads and writes the PROJECTOR block's fields at their fixed offsets, each setter returning the
 * record change for the caller to write. The format byte packs data bits, stop bits and parity
 * into separate bit ranges, which are updated by read-modify-write. Each projector command has a
 * timing byte, a length byte and a fixed slot of kCommandBytes, which Command reads and the two
 * setters write separately.
 */
#include "utility/config/ProjectorFields.h"

#include <algorithm>

namespace talvo {

std::optional<uint32_t> CProjectorFields::BaudRate() const {
    uint8_t index = BaudIndex();
    // A stored index past the end of the table gives no rate instead of reading beyond it.
    if (index >= kBaudTable.size()) return std::nullopt;
    return kBaudTable[index];
}

RecordChange CProjectorFields::SetFormatBits(uint8_t mask, uint8_t value) {
    uint8_t byte = m_record.Byte(RecordBlock::PROJECTOR, kFormat);
    // Only the masked bits change: byte 0x1F with mask 0x06 and value 0x02 gives 0x19 | 0x02 =
    // 0x1B.
    byte = static_cast<uint8_t>((byte & ~mask) | (value & mask));
    return m_record.StoreByte(RecordBlock::PROJECTOR, kFormat, byte);
}

RecordChange CProjectorFields::SetDataBits(uint8_t bits) {
    // Bit 0 is set only for 9; any other count clears it.
    return SetFormatBits(0x01, bits == 9 ? 0x01 : 0x00);
}

RecordChange CProjectorFields::SetStopBitsCode(uint8_t code) {
    // The stop code goes in bits 1-2 and the parity code in bits 3-4, each masked to two bits
    // first.
    return SetFormatBits(0x06, static_cast<uint8_t>((code & 0x03) << 1));
}

RecordChange CProjectorFields::SetParityCode(uint8_t code) {
    return SetFormatBits(0x18, static_cast<uint8_t>((code & 0x03) << 3));
}

RecordChange CProjectorFields::SetLan(const Ipv4& address, uint16_t port) {
    std::vector<uint8_t> bytes(address.begin(), address.end());
    // Six bytes from kLanIp onward: four for the address, then the port word.
    SettingsRecord::PutWord(bytes, port);
    return m_record.Store(RecordBlock::PROJECTOR, kLanIp, bytes);
}

std::string CProjectorFields::InputCode(int input) const {
    if (input < 1 || input > 4) return std::string();
    // Each input has two bytes, so input 3 starts at kInputCodes + 4; any input outside 1-4 gives
    // an empty text.
    uint16_t distance = static_cast<uint16_t>(kInputCodes + 2 * (input - 1));
    std::vector<uint8_t> bytes = m_record.Slice(RecordBlock::PROJECTOR, distance, 2);
    // All both bytes are kept, so a zero byte shows up as a '\0' character in the string.
    return std::string(bytes.begin(), bytes.end());
}

RecordChange CProjectorFields::SetInputCode(int input, const std::string& code) {
    // Unlike InputCode, an input outside 1-4 is clamped here, so 0 writes input 1.
    input = std::clamp(input, 1, 4);
    std::vector<uint8_t> bytes(2, 0);
    // A shorter code is padded with zero bytes, and anything past two characters is dropped.
    for (size_t i = 0; i < 2 && i < code.size(); ++i)
        bytes[i] = static_cast<uint8_t>(code[i]);
    return m_record.Store(RecordBlock::PROJECTOR, static_cast<uint16_t>(kInputCodes + 2 * (input - 1)), bytes);
}

RecordChange CProjectorFields::SetPictureTarget(char digit) {
    return m_record.StoreByte(RecordBlock::PROJECTOR, kPictureTarget, static_cast<uint8_t>(digit));
}

RecordChange CProjectorFields::SetName(const std::string& name) {
    return m_record.Store(RecordBlock::PROJECTOR, kName, SettingsRecord::TextField(name, kNameWidth));
}

RsCommandEntry CProjectorFields::Command(ProjectorCommand which) const {
    uint16_t at = CommandDistance(which);
    RsCommandEntry entry;
    uint8_t timing = m_record.Byte(RecordBlock::PROJECTOR, at);
    // The high nibble is the send-count code and the low nibble the interval code: 0x23 gives 2
    // and 3.
    entry.sendCountCode = static_cast<uint8_t>(timing >> 4);
    entry.intervalCode = static_cast<uint8_t>(timing & 0x0F);
    // A stored length larger than the slot is cut down to kCommandBytes so the slice stays inside
    // the entry.
    uint8_t length = std::min<uint8_t>(m_record.Byte(RecordBlock::PROJECTOR, at + 1), kCommandBytes);
    entry.bytes = m_record.Slice(RecordBlock::PROJECTOR, static_cast<uint16_t>(at + 2), length);
    return entry;
}

RecordChange CProjectorFields::SetCommandTiming(ProjectorCommand which, uint8_t sendCountCode, uint8_t intervalCode) {
    // The send-count code keeps two bits and the interval is capped at 9: (5, 12) gives (1 << 4) |
    // 9 = 0x19.
    uint8_t timing = static_cast<uint8_t>(((sendCountCode & 0x03) << 4) | std::min<uint8_t>(intervalCode, 9));
    return m_record.StoreByte(RecordBlock::PROJECTOR, CommandDistance(which), timing);
}

RecordChange CProjectorFields::SetCommandBytes(ProjectorCommand which, const std::vector<uint8_t>& bytes) {
    size_t length = std::min<size_t>(bytes.size(), kCommandBytes);
    // The whole slot is written zero-filled after the length byte, so no bytes of a longer earlier
    // command remain; the timing byte is left as it is.
    std::vector<uint8_t> field(1 + kCommandBytes, 0);
    field[0] = static_cast<uint8_t>(length);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), field.begin() + 1);
    return m_record.Store(RecordBlock::PROJECTOR, static_cast<uint16_t>(CommandDistance(which) + 1), field);
}

} // namespace talvo
