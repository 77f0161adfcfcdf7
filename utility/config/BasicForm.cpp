/*
 * Drives the basic settings page from the session's record. ShowRecord copies check bits and motor
 * bytes into the public arrays. A check click stores one bit and hands the change to the session.
 * A typed motor time is clamped, mirrored into spins and written at once, then again from the
 * edit's timer. m_shown gates every time write: ShowRecord clears it first and sets it only after
 * a connected record has been copied.
 */
#include "utility/config/BasicForm.h"

#include <algorithm>
#include <cstdlib>

namespace talvo {

namespace {
struct CheckBit {
    RecordBlock block;
    uint8_t mask;
};
// Indexed by BasicCheck value. The motor entries follow page order rather than bit order: entry 6
// (LiftOn) is MOTOR 0x04, LowerLiftWhenProjectorOn.
constexpr CheckBit kCheckBits[kBasicCheckCount] = {
    {RecordBlock::PAD, 0x01},      {RecordBlock::PWRMACRO, 0x01}, {RecordBlock::PWRMACRO, 0x02},
    {RecordBlock::PWRMACRO, 0x04}, {RecordBlock::PWRMACRO, 0x08}, {RecordBlock::MOTOR, 0x01},
    {RecordBlock::MOTOR, 0x04},    {RecordBlock::MOTOR, 0x02},    {RecordBlock::MOTOR, 0x08},
};

bool ValidEdit(int edit) {
    return edit >= 0 && edit < static_cast<int>(kTimeEdits.size());
}

// The text as a decimal number the way the page reads it: at most 15 characters, leading
// digits only, anything else 0; then clamped to the spin's range.
int ReadSeconds(const std::string& text) {
    std::string cut = text.substr(0, 15);
    // strtol skips leading blanks and accepts a sign: "12ab" gives 12, "-5" gives 0 after the
    // clamp, "300" gives 240, and "" gives 0.
    long value = std::strtol(cut.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, 0, CBasicFields::kMaxMotorSeconds));
}
} // namespace

BasicCheck CBasicForm::CheckOfTime(int edit) {
    // Indexed by edit in kTimeEdits order: edits 0-1 belong to ScreenOn, 2-3 to LiftOn, 4-5 to
    // ScreenOff and 6-7 to LiftOff.
    static constexpr BasicCheck kOwners[8] = {BasicCheck::ScreenOn, BasicCheck::ScreenOn,  BasicCheck::LiftOn,
                                              BasicCheck::LiftOn,   BasicCheck::ScreenOff, BasicCheck::ScreenOff,
                                              BasicCheck::LiftOff,  BasicCheck::LiftOff};
    // An edit outside 0-7 falls back to ScreenOn. TimesEnabled checks ValidEdit itself, so it
    // never enables anything for such an edit.
    return ValidEdit(edit) ? kOwners[edit] : BasicCheck::ScreenOn;
}

bool CBasicForm::TimesEnabled(int edit) const {
    return ValidEdit(edit) && checks[static_cast<size_t>(CheckOfTime(edit))];
}

void CBasicForm::ShowRecord() {
    m_shown = false;
    if (!m_session.IsConnected()) {
        checks.fill(false);
        times.fill(std::string());
        spins.fill(0);
        return;
    }
    const SettingsRecord& record = m_session.Record();
    for (int i = 0; i < kBasicCheckCount; ++i)
        checks[static_cast<size_t>(i)] = record.Bit(kCheckBits[i].block, 0, kCheckBits[i].mask);
    for (size_t e = 0; e < kTimeEdits.size(); ++e) {
        // A record byte above 240 is shown as 240. The record keeps its byte until this edit is
        // next written.
        int value = std::min<int>(record.Byte(RecordBlock::MOTOR, static_cast<uint16_t>(kTimeEdits[e])),
                                  CBasicFields::kMaxMotorSeconds);
        spins[e] = value;
        times[e] = std::to_string(value);
    }
    m_shown = true;
}

void CBasicForm::OnCheckClicked(BasicCheck which) {
    const CheckBit& bit = kCheckBits[static_cast<int>(which)];
    // which indexes kCheckBits and checks[] directly, so it must be one of the nine BasicCheck
    // values.
    m_session.WriteChange(m_session.Record().StoreBit(bit.block, 0, bit.mask, checks[static_cast<size_t>(which)]));
}

bool CBasicForm::OnTimeTyped(int edit) {
    if (!ValidEdit(edit)) return false;
    int value = ReadSeconds(times[static_cast<size_t>(edit)]);
    // The spin always takes the clamped value. The text is rewritten except while the page is not
    // shown and the edit is empty, so a cleared page keeps blank edits instead of "0".
    spins[static_cast<size_t>(edit)] = value;
    // The spin writes its clamped position back into the edit.
    if (!times[static_cast<size_t>(edit)].empty() || m_shown) times[static_cast<size_t>(edit)] = std::to_string(value);
    if (!m_shown) return false;
    // The typed value goes out immediately; the true result lets the caller restart the 500 ms
    // timer for the follow-up write.
    TimeValueStep(edit, true);
    return true;
}

void CBasicForm::OnTimeTimer(int edit) {
    if (ValidEdit(edit)) TimeValueStep(edit, false);
}

void CBasicForm::TimeValueStep(int edit, bool typing) {
    if (!m_shown) return;
    uint16_t distance = static_cast<uint16_t>(kTimeEdits[static_cast<size_t>(edit)]);
    uint8_t value = static_cast<uint8_t>(spins[static_cast<size_t>(edit)]);
    // When the byte already equals the spin value nothing is sent; for example, a timer firing
    // after an unchanged typed value produces no second write.
    if (value == m_session.Record().Byte(RecordBlock::MOTOR, distance)) return;
    RecordChange change = m_session.Record().StoreByte(RecordBlock::MOTOR, distance, value);
    // Typed writes carry timeoutMs 0, and the timer's write carries kTimeTimerWriteTimeoutMs
    // (1000).
    change.timeoutMs = typing ? 0 : kTimeTimerWriteTimeoutMs;
    m_session.WriteChange(change);
}

} // namespace talvo
