#pragma once
// Which controller error bits the operator watches (the [ERROR] settings PROJ, AMP, PAD, MEM).
// Status records keep only the watched bits. Links read this on their receive threads, so an
// implementation must be safe to read from any thread.
#include <atomic>
#include <cstdint>

namespace talvo::keldra {

class IErrorWatchSettings {
public:
    virtual ~IErrorWatchSettings() = default;
    // ERR bits to keep: projector 0x01, amplifier 0x02, keypad 0x04, memory 0x10.
    virtual uint8_t WatchedErrorBits() const = 0;
};

// Holds the four switches; the user-interface thread changes them, any thread reads them.
class CErrorWatchSettings : public IErrorWatchSettings {
public:
    // The program's defaults: keypad and amplifier watched, projector and memory not.
    CErrorWatchSettings() { Set(true, false, true, false); }
    void Set(bool pad, bool proj, bool amp, bool mem);
    uint8_t WatchedErrorBits() const override { return m_bits.load(std::memory_order_relaxed); }

private:
    std::atomic<uint8_t> m_bits{0};
};

} // namespace talvo::keldra
