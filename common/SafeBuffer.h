#pragma once
// Lock-guarded growable byte buffer whose capacity is kept in whole kilobytes.
#include <cstddef>
#include <cstdint>
#include <mutex>

class CSafeBuffer {
public:
    static constexpr uint32_t kBlock = 1024;

    CSafeBuffer();
    virtual ~CSafeBuffer();
    CSafeBuffer(const CSafeBuffer&) = delete;
    CSafeBuffer& operator=(const CSafeBuffer&) = delete;

    // Empties the buffer and brings its capacity to 1024 bytes.
    void Reset();
    // Appends the bytes; returns the length.
    uint32_t Append(uint32_t length, const void* bytes);
    // Removes up to count bytes from the front; a count above the capacity removes nothing.
    uint32_t Consume(uint32_t count);
    uint32_t GetSize() const;
    uint32_t GetCapacity() const;
    // Valid only while no other thread appends; hold Lock() while copying from it.
    const uint8_t* GetData() const;

    // The buffer's own lock, for callers that copy out while other threads append.
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock<std::recursive_mutex>(m_lock); }

protected:
    void Free();

private:
    static uint32_t RoundCapacity(uint64_t wanted);
    void Reallocate(uint32_t capacity);

    uint8_t* m_start = nullptr;
    uint8_t* m_end = nullptr;
    uint32_t m_capacity = 0;
    mutable std::recursive_mutex m_lock;
};
