#pragma once
// Fields of the PROJECTOR block: how the controller drives the projector over RS-232 or
// over the LAN with PJLink, and its table of eight RS-232 commands.
#include <array>
#include <optional>

#include "utility/config/SettingsRecord.h"

namespace talvo {

enum class ProjectorCommand : uint8_t { PowerOn, PowerOff, Input1, Input2, Input3, Input4, PictureCut, PictureShow };

struct RsCommandEntry {
    uint8_t sendCountCode = 0;  // 0-3: sent 1 to 4 times
    uint8_t intervalCode = 0;   // 0-9: 0.5 s x (code + 1) between sends
    std::vector<uint8_t> bytes; // at most 19
};

class CProjectorFields {
public:
    static constexpr uint16_t kBaud = 0, kFormat = 1, kFlags = 2, kLanIp = 3, kLanPort = 7, kInputCodes = 9,
                              kPictureTarget = 17, kName = 18, kNameWidth = 20, kCommands = 38, kCommandSize = 21,
                              kCommandBytes = 19;
    static constexpr uint8_t kNoBaud = 255;
    static constexpr int kCommandCount = 8;
    static constexpr std::array<uint32_t, 14> kBaudTable = {600,   1200,  2400,  4800,  9600,   14400,  19200,
                                                            28800, 38400, 56000, 57600, 115200, 128000, 256000};

    explicit CProjectorFields(SettingsRecord& record) : m_record(record) {}

    // Index into the baud table, 255 when none is chosen.
    uint8_t BaudIndex() const { return m_record.Byte(RecordBlock::PROJECTOR, kBaud); }
    std::optional<uint32_t> BaudRate() const;
    RecordChange SetBaudIndex(uint8_t index) { return m_record.StoreByte(RecordBlock::PROJECTOR, kBaud, index); }

    // Byte 1: bit 0 data bits (0 = 8, 1 = 9), bits 1-2 stop-bit code, bits 3-4 parity code.
    uint8_t DataBits() const { return m_record.Bit(RecordBlock::PROJECTOR, kFormat, 0x01) ? 9 : 8; }
    uint8_t StopBitsCode() const { return (m_record.Byte(RecordBlock::PROJECTOR, kFormat) >> 1) & 0x03; }
    uint8_t ParityCode() const { return (m_record.Byte(RecordBlock::PROJECTOR, kFormat) >> 3) & 0x03; }
    RecordChange SetDataBits(uint8_t bits);
    RecordChange SetStopBitsCode(uint8_t code);
    RecordChange SetParityCode(uint8_t code);

    bool LanControl() const { return m_record.Bit(RecordBlock::PROJECTOR, kFlags, 0x01); }
    bool ShowAsCharacters() const { return m_record.Bit(RecordBlock::PROJECTOR, kFlags, 0x02); }
    RecordChange SetLanControl(bool on) { return m_record.StoreBit(RecordBlock::PROJECTOR, kFlags, 0x01, on); }
    RecordChange SetShowAsCharacters(bool on) { return m_record.StoreBit(RecordBlock::PROJECTOR, kFlags, 0x02, on); }

    Ipv4 LanAddress() const { return m_record.Address(RecordBlock::PROJECTOR, kLanIp); }
    uint16_t LanPort() const { return m_record.Word(RecordBlock::PROJECTOR, kLanPort); }
    // Address and PJLink port are saved together (bytes 3-8).
    RecordChange SetLan(const Ipv4& address, uint16_t port);

    // Input 1-4: the two ASCII characters of the PJLink input parameter.
    std::string InputCode(int input) const;
    RecordChange SetInputCode(int input, const std::string& code);

    // '0' nothing, '1' video, '2' audio, '3' video and audio.
    char PictureTarget() const { return static_cast<char>(m_record.Byte(RecordBlock::PROJECTOR, kPictureTarget)); }
    RecordChange SetPictureTarget(char digit);

    std::string Name() const { return m_record.Text(RecordBlock::PROJECTOR, kName, kNameWidth); }
    RecordChange SetName(const std::string& name);

    RsCommandEntry Command(ProjectorCommand which) const;
    // Entry byte 0 (count and interval) and bytes 1-20 (length and command) are written separately.
    RecordChange SetCommandTiming(ProjectorCommand which, uint8_t sendCountCode, uint8_t intervalCode);
    RecordChange SetCommandBytes(ProjectorCommand which, const std::vector<uint8_t>& bytes);

    static uint16_t CommandDistance(ProjectorCommand which) {
        return static_cast<uint16_t>(kCommands + kCommandSize * static_cast<int>(which));
    }

private:
    RecordChange SetFormatBits(uint8_t mask, uint8_t value);

    SettingsRecord& m_record;
};

} // namespace talvo
