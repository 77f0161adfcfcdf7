#pragma once
// The controller's boot loader as the simulator plays it: after the start sequence it says
// it is ready (0x11 unless told otherwise), then takes records of a 16-bit big-endian
// length and that many bytes, acknowledging each with 0x11 and keeping what it was sent.
// On command it refuses a record, falls silent, or answers with several bytes at once.
#include <cstdint>
#include <mutex>
#include <vector>

namespace talvo::sim {

class CSimBootLoader {
public:
    static constexpr uint8_t kAcknowledge = 0x11;
    static constexpr uint8_t kRefusal = 0x3F;
    static constexpr size_t kMaxRecordData = 4096; // longer records are refused

    // Starts a session: the stored image is emptied. Returns the ready answer.
    std::vector<uint8_t> Enter();
    // Takes one byte; returns the answer it causes (usually nothing until a record is whole).
    std::vector<uint8_t> Feed(uint8_t byte);

    // The records acknowledged in this session, length bytes included, in order.
    std::vector<uint8_t> Image() const;
    int RecordsAcknowledged() const;
    // How often each record (by its position) came in, refused ones included.
    std::vector<int> Receptions() const;

    // Refuse record `index` (0-based) the next `times` times it arrives.
    void RefuseRecord(int index, int times);
    // Answer the first `records` records, then stay silent (-1: never; 0: not even ready).
    void SilentAfter(int records);
    // Answer record `index` with two acknowledgements in one write (-1: never).
    void DoubleAnswerAt(int index);
    // The byte that says the boot loader is ready after the start sequence (0x11 by default).
    void SetReadyAnswer(uint8_t answer);

private:
    mutable std::mutex m_lock;
    std::vector<uint8_t> m_image;
    std::vector<uint8_t> m_record;
    size_t m_expected = 0;
    int m_acknowledged = 0;
    std::vector<int> m_receptions;
    int m_refuseIndex = -1;
    int m_refuseTimes = 0;
    int m_silentAfter = -1;
    int m_doubleAt = -1;
    uint8_t m_ready = kAcknowledge;
};

} // namespace talvo::sim
