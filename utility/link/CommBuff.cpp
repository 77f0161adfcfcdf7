/*
 * Provides a growable byte store. append grows the block through reserve and Reallocate, which
 * copy the stored bytes into a new block sized in whole 1024-byte steps, and consume moves the
 * remaining bytes to the front. Every method takes the recursive lock, so append can call reserve
 * while already holding it.
 */
#include "utility/link/CommBuff.h"

#include <cstring>
#include <new>

namespace talvo {

bool COMMBUFF::Reallocate(uint64_t capacity) {
    // 0xFFFFFC00 is the largest multiple of 1024 that fits in 32 bits, so the cast to m_capacity
    // below cannot wrap.
    if (capacity > 0xFFFFFC00u) return false;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[capacity]);
    if (!block) return false;
    if (m_size) std::memcpy(block.get(), m_start.get(), m_size);
    m_start = std::move(block);
    m_capacity = static_cast<uint32_t>(capacity);
    return true;
}

void COMMBUFF::reserve(uint32_t size) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (size < m_capacity) return;
    // Rounds up to the next whole block strictly above size: 1500 gives 2048, and 1024 also gives
    // 2048. If Reallocate fails, the old block stays.
    Reallocate((static_cast<uint64_t>(size) / kBlock + 1) * kBlock);
}

bool COMMBUFF::append(const void* bytes, uint32_t n) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (n == 0 || bytes == nullptr) return n == 0;
    uint64_t wanted = static_cast<uint64_t>(m_size) + n;
    // Up to 0xFFFFF000, rounding in reserve adds at most 1024, which stays within the limit
    // Reallocate accepts.
    if (wanted > 0xFFFFF000u) return false;
    reserve(static_cast<uint32_t>(wanted));
    // A failed Reallocate leaves the capacity unchanged, and this check catches that before the
    // copy.
    if (wanted > m_capacity) return false;
    std::memcpy(m_start.get() + m_size, bytes, n);
    m_size += n;
    return true;
}

uint32_t COMMBUFF::consume(uint32_t n) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (n > m_capacity) return 0;
    if (n > m_size) n = m_size;
    if (n && m_size > n) std::memmove(m_start.get(), m_start.get() + n, m_size - n);
    m_size -= n;
    return n;
}

void COMMBUFF::reset(uint32_t min) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_size = 0;
    // Rounds min up to a whole block: 1500 gives 2048, while 2048 stays 2048.
    if (m_capacity < min) Reallocate((static_cast<uint64_t>(min) + kBlock - 1) / kBlock * kBlock);
}

uint32_t COMMBUFF::size() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_size;
}

uint32_t COMMBUFF::capacity() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_capacity;
}

const uint8_t* COMMBUFF::data() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_start.get();
}

} // namespace talvo
