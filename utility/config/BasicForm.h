#pragma once
// What the basic settings page decides, without windows: the key beep, the power macro and
// the automatic screen and lift runs. Check boxes write their byte at once; a motor time is
// written while it is typed (no reply awaited) and once more 500 ms after the last change
// when it changed again without having been written.
#include <array>
#include <string>

#include "utility/config/BasicFields.h"
#include "utility/link/DunvelProc.h"

namespace talvo {

enum class BasicCheck : uint8_t {
    KeyBeep,
    StartPd,
    StartProjector,
    StopPd,
    StopProjector,
    ScreenOn,
    LiftOn,
    ScreenOff,
    LiftOff,
};
inline constexpr int kBasicCheckCount = 9;

// The eight time edits in page order: projector on (screen delay, run; lift delay, run),
// then projector off (screen delay, run; lift delay, run).
inline constexpr std::array<MotorTime, 8> kTimeEdits = {
    MotorTime::ScreenOnDelay,  MotorTime::ScreenOnRun,  MotorTime::LiftOnDelay,  MotorTime::LiftOnRun,
    MotorTime::ScreenOffDelay, MotorTime::ScreenOffRun, MotorTime::LiftOffDelay, MotorTime::LiftOffRun,
};
inline constexpr int kTimeWriteDelayMs = 500;
inline constexpr int kTimeTimerWriteTimeoutMs = 1000;

class CBasicForm {
public:
    explicit CBasicForm(CDunvelProc& session) : m_session(session) {}

    std::array<bool, kBasicCheckCount> checks{};
    std::array<std::string, 8> times; // edit texts; empty while no controller is connected
    std::array<int, 8> spins{};       // spin positions 0-240

    bool Shown() const { return m_shown; }
    // The seven controls after a motor check box (its two times) are enabled with it.
    bool TimesEnabled(int edit) const;
    // The motor check box that governs the time edit.
    static BasicCheck CheckOfTime(int edit);

    // Clears the page without a controller; otherwise shows the three blocks.
    void ShowRecord();
    // checks[] holds the new state.
    void OnCheckClicked(BasicCheck which);
    // The edit's text changed (typing or its spin): true when the caller should (re)start
    // the edit's 500 ms timer. The text is read as a number and clamped; times[] and spins[]
    // show the clamped value.
    bool OnTimeTyped(int edit);
    // The edit's timer fired: writes the value if it still differs from the record.
    void OnTimeTimer(int edit);

private:
    void TimeValueStep(int edit, bool typing);

    CDunvelProc& m_session;
    bool m_shown = false;
};

} // namespace talvo
