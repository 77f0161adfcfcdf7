/*
 * Growable byte queue: Append adds at the end and Consume removes from the front, moving the rest
 * down. The capacity follows the content in whole kBlock multiples, growing and shrinking through
 * Reallocate. Reallocate maps a fresh anonymous block, copies the bytes into it and unmaps the old
 * one, so a pointer from GetData goes stale after any capacity change. Every public call takes the
 * recursive mutex; the constructor's Reset supplies the first block and the destructor's Free
 * releases it.
 */
#include "common/SafeBuffer.h"

#include <sys/mman.h>

#include <cstring>

namespace {
// Blocks come straight from the page allocator, as whole kilobyte multiples.
uint8_t* AllocateBlock(uint32_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}
void ReleaseBlock(uint8_t* p, uint32_t size) {
    if (p) munmap(p, size);
}
}  // namespace

CSafeBuffer::CSafeBuffer() { Reset(); }

CSafeBuffer::~CSafeBuffer() { Free(); }

uint32_t CSafeBuffer::RoundCapacity(uint64_t wanted) {
    // Rounds up to a multiple of kBlock with one block as the minimum: 0 and 1024 give 1024, 1500
    // gives 2048. The 64-bit argument keeps wanted + kBlock - 1 from wrapping.
    uint64_t rounded = (wanted + kBlock - 1) / kBlock * kBlock;
    if (rounded < kBlock) rounded = kBlock;
    return static_cast<uint32_t>(rounded);
}

void CSafeBuffer::Reallocate(uint32_t capacity) {
    uint8_t* block = AllocateBlock(capacity);
    if (!block) return;  // keep the old block; callers see the old capacity
    uint32_t size = static_cast<uint32_t>(m_end - m_start);
    if (size) std::memcpy(block, m_start, size);
    ReleaseBlock(m_start, m_capacity);
    m_start = block;
    m_end = block + size;
    m_capacity = capacity;
}

void CSafeBuffer::Reset() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_end = m_start;
    // m_end already equals m_start here, so Reallocate copies nothing and only shrinks the block
    // or supplies the first one.
    if (!m_start || m_capacity > kBlock) Reallocate(kBlock);
}

uint32_t CSafeBuffer::Append(uint32_t length, const void* bytes) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (length == 0 || bytes == nullptr) return 0;
    uint64_t size = static_cast<uint64_t>(m_end - m_start);
    if (!m_start || size + length > m_capacity) {
        uint64_t wanted = size + length;
        // 0xFFFFFC00 is the largest multiple of 1024 that fits in 32 bits, so the rounded capacity
        // cannot wrap.
        if (wanted > 0xFFFFFC00u) return 0;
        Reallocate(RoundCapacity(wanted));
        // Rechecked because Reallocate keeps the old block when mapping fails.
        if (!m_start || size + length > m_capacity) return 0;
    }
    std::memcpy(m_end, bytes, length);
    m_end += length;
    return length;
}

uint32_t CSafeBuffer::Consume(uint32_t count) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_start || count > m_capacity) return 0;
    uint32_t size = static_cast<uint32_t>(m_end - m_start);
    if (count > size) count = size;
    uint32_t remaining = size - count;
    // memmove, because source and destination overlap.
    if (remaining) std::memmove(m_start, m_start + count, remaining);
    m_end = m_start + remaining;
    uint32_t wanted = RoundCapacity(remaining);
    // Shrinks with the content: with 3000 bytes in 3072, consuming 2500 leaves 500, which rounds
    // to 1024, so the block shrinks to 1024.
    if (wanted < m_capacity) Reallocate(wanted);
    return count;
}

uint32_t CSafeBuffer::GetSize() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<uint32_t>(m_end - m_start);
}

uint32_t CSafeBuffer::GetCapacity() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_capacity;
}

const uint8_t* CSafeBuffer::GetData() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_start;
}

void CSafeBuffer::Free() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ReleaseBlock(m_start, m_capacity);
    // After Free, Consume returns 0 and Append maps a new block.
    m_start = m_end = nullptr;
    m_capacity = 0;
}
