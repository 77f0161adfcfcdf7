/*
 * Keeps a link's outgoing messages as headed records in one vector read from an offset, so Pop
 * need not shift the block on every call. Every method takes the one lock, so pushing and popping
 * may happen on different threads.
 */
#include "manager/link/KeldraSendQueue.h"

#include <cstring>

namespace talvo::keldra {

void CKeldraSendQueue::Push(const std::vector<uint8_t>& message, uint32_t replyTimeoutMs, uint32_t replyCode) {
    const uint32_t header[3] = {static_cast<uint32_t>(message.size()), replyTimeoutMs, replyCode};
    std::lock_guard<std::mutex> lock(m_lock);
    const uint8_t* h = reinterpret_cast<const uint8_t*>(header);
    // A 5-byte keepalive becomes a 17-byte record.
    m_bytes.insert(m_bytes.end(), h, h + kHeaderSize);
    m_bytes.insert(m_bytes.end(), message.begin(), message.end());
}

bool CKeldraSendQueue::Pop(QueuedMessage& out) {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t size = m_bytes.size() - m_front;
    if (size <= kHeaderSize) return false;
    uint32_t header[3];
    std::memcpy(header, m_bytes.data() + m_front, kHeaderSize);
    // A header whose length runs past the queued bytes is left in place.
    if (header[0] > size - kHeaderSize) return false;
    out.replyTimeoutMs = header[1];
    out.replyCode = header[2];
    const uint8_t* body = m_bytes.data() + m_front + kHeaderSize;
    out.bytes.assign(body, body + header[0]);
    m_front += kHeaderSize + header[0];
    // Taken records leave the block once nothing is left behind them.
    if (m_front == m_bytes.size()) {
        m_bytes.clear();
        m_front = 0;
    } else if (m_front >= 4096) {
        // Taken records are erased only once 4096 bytes have gone by, which keeps each Pop cheap.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_front));
        m_front = 0;
    }
    return true;
}

void CKeldraSendQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_front = 0;
}

uint32_t CKeldraSendQueue::GetSize() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<uint32_t>(m_bytes.size() - m_front);
}

} // namespace talvo::keldra
