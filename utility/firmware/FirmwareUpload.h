#pragma once
// The byte-driven upload of a firmware image to the controller's boot loader: the start
// sequence, then one record for every byte the boot loader sends back (0x11 asks for the
// next record, anything else for the same one again), watched by a 250 ms tick that gives
// up after 41 ticks without an answer. The firmware page drives it; it owns no window.
#include <array>
#include <cstdint>
#include <functional>

#include "utility/firmware/AtmegaFw.h"

namespace talvo {

class CFirmwareUpload {
public:
    enum class State { Idle, Running, Completed, TooManyRepeats, NoAnswer };

    static constexpr std::array<uint8_t, 4> kStartSequence = {0xFE, 0xC0, 0x40, 0xFD};
    static constexpr uint8_t kAcknowledge = 0x11;
    static constexpr int kWatchdogMs = 250;
    static constexpr int kWatchdogLimit = 40; // the 41st silent tick ends the upload

    // The port's direct write: bytes written.
    using Writer = std::function<int(const uint8_t* bytes, int n)>;

    explicit CFirmwareUpload(CAtmegaFw& image) : m_image(image) {}

    // Writes the start sequence; running exactly when all four bytes went out.
    bool Start(Writer writer);
    // One answer of the boot loader.
    State OnAnswer(uint8_t answer);
    // One watchdog tick (every 250 ms while running).
    State OnWatchdogTick();

    State GetState() const { return m_state; }
    bool IsRunning() const { return m_state == State::Running; }
    // Progress as the page shows it: offset / 100 out of size / 100.
    uint32_t ProgressPosition() const { return m_position / 100; }
    uint32_t ProgressRange() const { return m_image.Size() / 100; }
    uint32_t RecordsWritten() const { return m_recordsWritten; }
    // The record being sent, counted from 1; 0 while the boot loader has not yet answered
    // the start sequence. After a failure it names the record the upload stopped at.
    uint32_t RecordNumber() const { return m_recordNumber; }
    uint32_t RecordCount() const { return m_image.RecordCount(); }

private:
    CAtmegaFw& m_image;
    Writer m_writer;
    State m_state = State::Idle;
    int m_silentTicks = 0;
    uint32_t m_position = 0;
    uint32_t m_recordsWritten = 0;
    uint32_t m_recordNumber = 0;
};

} // namespace talvo
