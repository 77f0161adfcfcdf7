#pragma once
// A firmware file for the controller's boot loader, held in memory: records of a 16-bit
// big-endian length and that many bytes, closed by the end mark 0xDC. The records are sent
// whole and never looked into.
#include <cstdint>
#include <vector>

namespace talvo {

class CAtmegaFw {
public:
    static constexpr uint8_t kEndMark = 0xDC;
    static constexpr uint32_t kMaxRepeats = 4; // a record goes out at most five times in a row

    CAtmegaFw() = default;
    virtual ~CAtmegaFw() = default;

    // 1 when the file was read and is well formed; 0 otherwise, with the image empty.
    int LoadFile(const char* path);
    // Offset of the record to send: the next one, or (repeat) the same one again. A value not
    // below Size() when every record is done; -1 when the record was asked for too often.
    int64_t NextRecord(bool repeat);
    void Clear();

    // Bytes before the end mark.
    uint32_t Size() const { return m_size; }
    const uint8_t* Image() const { return m_image.data(); }
    // Length of the current record with its two length bytes.
    uint32_t RecordLength() const { return m_recordLength; }
    // Number of records before the end mark (0 for an empty image).
    uint32_t RecordCount() const;

private:
    bool IsWellFormed() const;

    std::vector<uint8_t> m_image;
    uint32_t m_size = 0;
    uint32_t m_cursor = 0;
    uint32_t m_recordLength = 0;
    uint32_t m_repeats = 0;
};

} // namespace talvo
