#pragma once
// Fields of the PAD, PWRMACRO and MOTOR blocks: key beep, power macro and the automatic
// screen and lift runs.
#include "utility/config/SettingsRecord.h"

namespace talvo {

enum class PowerMacroBit : uint8_t {
    StartSwitchesPdContact = 0x01,
    StartSwitchesProjector = 0x02,
    StopSwitchesPdContact = 0x04,
    StopSwitchesProjector = 0x08,
};

enum class MotorFlag : uint8_t {
    LowerScreenWhenProjectorOn = 0x01,
    RaiseScreenWhenProjectorOff = 0x02,
    LowerLiftWhenProjectorOn = 0x04,
    RaiseLiftWhenProjectorOff = 0x08,
};

// MOTOR bytes 1-8 in record order: for each device the projector-off values come first.
enum class MotorTime : uint8_t {
    ScreenOffDelay = 1,
    ScreenOffRun = 2,
    ScreenOnDelay = 3,
    ScreenOnRun = 4,
    LiftOffDelay = 5,
    LiftOffRun = 6,
    LiftOnDelay = 7,
    LiftOnRun = 8,
};

class CBasicFields {
public:
    static constexpr uint8_t kMaxMotorSeconds = 240;

    explicit CBasicFields(SettingsRecord& record) : m_record(record) {}

    bool KeyBeep() const { return m_record.Bit(RecordBlock::PAD, 0, 0x01); }
    RecordChange SetKeyBeep(bool on) { return m_record.StoreBit(RecordBlock::PAD, 0, 0x01, on); }

    bool PowerMacro(PowerMacroBit bit) const;
    RecordChange SetPowerMacro(PowerMacroBit bit, bool on);

    bool Motor(MotorFlag flag) const;
    RecordChange SetMotor(MotorFlag flag, bool on);

    uint8_t MotorSeconds(MotorTime time) const;
    RecordChange SetMotorSeconds(MotorTime time, uint8_t seconds);

private:
    SettingsRecord& m_record;
};

} // namespace talvo
