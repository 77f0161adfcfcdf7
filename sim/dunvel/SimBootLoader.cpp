/*
 * Plays the boot loader one byte at a time. Enter resets the session and gives the ready byte.
 * Feed gathers a record from its two length bytes and answers once the record is whole. The
 * setters arm a refusal, silence or a doubled answer, and Feed checks these on each record. All
 * state sits under one mutex, so the serial thread can feed bytes while a test reads the image or
 * arms a fault.
 */
#include "sim/dunvel/SimBootLoader.h"

namespace talvo::sim {

std::vector<uint8_t> CSimBootLoader::Enter() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_image.clear();
    m_record.clear();
    m_receptions.clear();
    m_acknowledged = 0;
    // A silence threshold of zero withholds even the ready byte.
    if (m_silentAfter == 0) return {};
    return {m_ready};
}

std::vector<uint8_t> CSimBootLoader::Feed(uint8_t byte) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_record.push_back(byte);
    // The length is big-endian and counts only the data. The bytes 0x00 0x03 give m_expected 5, so
    // the record is whole at its fifth byte.
    if (m_record.size() == 2) m_expected = 2 + ((static_cast<size_t>(m_record[0]) << 8) | m_record[1]);
    if (m_record.size() < 2 || m_record.size() < m_expected) return {};
    // A record's index is the number acknowledged so far, so a refused record that comes again
    // keeps the same index.
    const int index = m_acknowledged;
    if (m_silentAfter >= 0 && index >= m_silentAfter) {
        // Fallen silent: the record is swallowed without an answer.
        m_record.clear();
        m_expected = 0;
        return {};
    }
    if (static_cast<int>(m_receptions.size()) <= index) m_receptions.resize(static_cast<size_t>(index) + 1, 0);
    ++m_receptions[static_cast<size_t>(index)];
    std::vector<uint8_t> answer;
    // An oversized record is refused without using up a refusal count. A refused record is neither
    // kept in the image nor moves the index on.
    if (m_expected - 2 > kMaxRecordData || (index == m_refuseIndex && m_refuseTimes > 0)) {
        if (index == m_refuseIndex && m_refuseTimes > 0) --m_refuseTimes;
        answer = {kRefusal};
    } else {
        m_image.insert(m_image.end(), m_record.begin(), m_record.end());
        ++m_acknowledged;
        answer =
            index == m_doubleAt ? std::vector<uint8_t>{kAcknowledge, kAcknowledge} : std::vector<uint8_t>{kAcknowledge};
    }
    m_record.clear();
    m_expected = 0;
    return answer;
}

std::vector<uint8_t> CSimBootLoader::Image() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_image;
}

int CSimBootLoader::RecordsAcknowledged() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_acknowledged;
}

std::vector<int> CSimBootLoader::Receptions() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_receptions;
}

void CSimBootLoader::RefuseRecord(int index, int times) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_refuseIndex = index;
    m_refuseTimes = times;
}

void CSimBootLoader::SilentAfter(int records) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_silentAfter = records;
}

void CSimBootLoader::DoubleAnswerAt(int index) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_doubleAt = index;
}

void CSimBootLoader::SetReadyAnswer(uint8_t answer) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ready = answer;
}

} // namespace talvo::sim
