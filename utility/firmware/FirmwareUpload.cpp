#include "utility/firmware/FirmwareUpload.h"

#include <chrono>
#include <thread>

namespace talvo {

bool CFirmwareUpload::Start(Writer writer) {
    m_writer = std::move(writer);
    m_silentTicks = 0;
    m_position = 0;
    m_recordsWritten = 0;
    m_recordNumber = 0;
    bool written = m_writer && m_writer(kStartSequence.data(), static_cast<int>(kStartSequence.size())) ==
                                   static_cast<int>(kStartSequence.size());
    m_state = written ? State::Running : State::Idle;
    return written;
}

CFirmwareUpload::State CFirmwareUpload::OnAnswer(uint8_t answer) {
    if (m_state != State::Running) return m_state;
    m_silentTicks = 0;
    int64_t offset = m_image.NextRecord(answer != kAcknowledge);
    if (offset < 0) {
        m_state = State::TooManyRepeats;
    } else if (offset < static_cast<int64_t>(m_image.Size())) {
        // Offsets only grow, so a new offset is the next record; a repeat keeps the number.
        if (m_recordNumber == 0 || offset != m_position) ++m_recordNumber;
        m_position = static_cast<uint32_t>(offset);
        // A short breath before the record, as the boot loader expects after its answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_writer(m_image.Image() + offset, static_cast<int>(m_image.RecordLength()));
        ++m_recordsWritten;
    } else {
        m_position = m_image.Size();
        m_state = State::Completed;
    }
    return m_state;
}

CFirmwareUpload::State CFirmwareUpload::OnWatchdogTick() {
    if (m_state == State::Running && ++m_silentTicks > kWatchdogLimit) m_state = State::NoAnswer;
    return m_state;
}

} // namespace talvo
