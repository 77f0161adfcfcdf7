#include "manager/link/KeldraSendQueue.h"

#include <cstring>

namespace talvo::keldra {

void CKeldraSendQueue::Push(const std::vector<uint8_t>& message, uint32_t replyTimeoutMs, uint32_t replyCode) {
    const uint32_t header[3] = {static_cast<uint32_t>(message.size()), replyTimeoutMs, replyCode};
    std::vector<uint8_t> record(kHeaderSize + message.size());
    std::memcpy(record.data(), header, kHeaderSize);
    if (!message.empty()) std::memcpy(record.data() + kHeaderSize, message.data(), message.size());
    m_buffer.Append(static_cast<uint32_t>(record.size()), record.data());
}

bool CKeldraSendQueue::Pop(QueuedMessage& out) {
    auto lock = m_buffer.Lock();
    uint32_t size = m_buffer.GetSize();
    if (size <= kHeaderSize) return false;
    uint32_t header[3];
    std::memcpy(header, m_buffer.GetData(), kHeaderSize);
    if (header[0] > size - kHeaderSize) return false;
    out.replyTimeoutMs = header[1];
    out.replyCode = header[2];
    const uint8_t* body = m_buffer.GetData() + kHeaderSize;
    out.bytes.assign(body, body + header[0]);
    m_buffer.Consume(kHeaderSize + header[0]);
    return true;
}

void CKeldraSendQueue::Clear() {
    m_buffer.Reset();
}

} // namespace talvo::keldra
