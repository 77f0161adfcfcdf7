#pragma once
// A link's send queue: records of length, reply time-out and reply code (32-bit each, host
// byte order) followed by the message bytes, stored back to back in a lock-guarded buffer.
#include <cstdint>
#include <vector>

#include "common/SafeBuffer.h"

namespace talvo::keldra {

struct QueuedMessage {
    uint32_t replyTimeoutMs = 0; // 0: no reply awaited
    uint32_t replyCode = 0;      // the request code whose reply is awaited
    std::vector<uint8_t> bytes;
};

class CKeldraSendQueue {
public:
    static constexpr uint32_t kHeaderSize = 12;

    // Appends one whole record in one step, so the sending thread never sees half of it.
    void Push(const std::vector<uint8_t>& message, uint32_t replyTimeoutMs, uint32_t replyCode);
    // Copies the first record out and removes it; false when no whole record is queued.
    bool Pop(QueuedMessage& out);
    void Clear();
    uint32_t GetSize() const { return m_buffer.GetSize(); }

private:
    CSafeBuffer m_buffer;
};

} // namespace talvo::keldra
