#pragma once
// A link's send queue: records of length, reply time-out and reply code (32-bit each, host
// byte order) followed by the message bytes, stored back to back under the queue's own lock.
// The storage is a plain heap block sized to what is queued (a few dozen bytes for a link at
// rest), so that thousands of links cost little memory.
#include <cstdint>
#include <mutex>
#include <vector>

namespace talvo::keldra {

struct QueuedMessage {
    uint32_t replyTimeoutMs = 0; // 0: no reply awaited
    uint32_t replyCode = 0;      // the request code whose reply is awaited
    std::vector<uint8_t> bytes;
};

class CKeldraSendQueue {
public:
    static constexpr uint32_t kHeaderSize = 12;

    // Appends one whole record in one step, so the sending side never sees half of it.
    void Push(const std::vector<uint8_t>& message, uint32_t replyTimeoutMs, uint32_t replyCode);
    // Copies the first record out and removes it; false when no whole record is queued.
    bool Pop(QueuedMessage& out);
    void Clear();
    uint32_t GetSize() const;

private:
    mutable std::mutex m_lock;
    std::vector<uint8_t> m_bytes;
    size_t m_front = 0; // start of the first record not yet taken
};

} // namespace talvo::keldra
