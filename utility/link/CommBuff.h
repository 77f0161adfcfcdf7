#pragma once
// Lock-guarded growable byte buffer of the serial port: its receive buffer and its send queue.
#include <cstdint>
#include <memory>
#include <mutex>

namespace talvo {

class COMMBUFF {
public:
    static constexpr uint32_t kBlock = 1024;

    COMMBUFF() = default;
    virtual ~COMMBUFF() = default;
    COMMBUFF(const COMMBUFF&) = delete;
    COMMBUFF& operator=(const COMMBUFF&) = delete;

    // When size is not below the capacity, moves the contents to a block of the next
    // multiple of 1024 above size.
    void reserve(uint32_t size);
    // Appends n bytes; false when no block of that size could be had.
    bool append(const void* bytes, uint32_t n);
    // Removes n bytes from the front: n above the capacity removes nothing, n above the
    // stored size removes everything. Returns the number removed.
    uint32_t consume(uint32_t n);
    // Empties the buffer and makes sure the capacity is at least min.
    void reset(uint32_t min);

    uint32_t size() const;
    uint32_t capacity() const;
    // Valid while the caller holds lock() (another thread may append and move the block).
    const uint8_t* data() const;

    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock<std::recursive_mutex>(m_lock); }

private:
    bool Reallocate(uint64_t capacity);

    std::unique_ptr<uint8_t[]> m_start;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    mutable std::recursive_mutex m_lock;
};

} // namespace talvo
