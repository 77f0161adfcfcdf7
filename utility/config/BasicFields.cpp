/*
 * Maps each power-macro bit and motor flag onto a mask in byte 0 of its block, and each motor time
 * onto the byte whose offset is its enum value, all through the shared SettingsRecord.
 */
#include "utility/config/BasicFields.h"

namespace talvo {

bool CBasicFields::PowerMacro(PowerMacroBit bit) const {
    return m_record.Bit(RecordBlock::PWRMACRO, 0, static_cast<uint8_t>(bit));
}

RecordChange CBasicFields::SetPowerMacro(PowerMacroBit bit, bool on) {
    return m_record.StoreBit(RecordBlock::PWRMACRO, 0, static_cast<uint8_t>(bit), on);
}

bool CBasicFields::Motor(MotorFlag flag) const {
    return m_record.Bit(RecordBlock::MOTOR, 0, static_cast<uint8_t>(flag));
}

RecordChange CBasicFields::SetMotor(MotorFlag flag, bool on) {
    return m_record.StoreBit(RecordBlock::MOTOR, 0, static_cast<uint8_t>(flag), on);
}

// The MotorTime value is the byte offset itself: LiftOnRun reads MOTOR byte 8. No clamp to
// kMaxMotorSeconds is applied here.
uint8_t CBasicFields::MotorSeconds(MotorTime time) const {
    return m_record.Byte(RecordBlock::MOTOR, static_cast<uint16_t>(time));
}

RecordChange CBasicFields::SetMotorSeconds(MotorTime time, uint8_t seconds) {
    return m_record.StoreByte(RecordBlock::MOTOR, static_cast<uint16_t>(time), seconds);
}

} // namespace talvo
