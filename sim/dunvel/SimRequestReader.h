#pragma once
// Cuts the utility's request frames out of the bytes a simulated controller receives on
// its serial line, and spots the boot loader's start sequence among them.
#include <cstdint>
#include <deque>
#include <vector>

namespace talvo::sim {

class CSimRequestReader {
public:
    enum class Event { None, Frame, StartSequence };

    // Takes one received byte; a whole request frame or the start sequence is reported at
    // the byte that completes it, the frame in *frame.
    Event Feed(uint8_t byte, std::vector<uint8_t>* frame);
    void Reset();

private:
    // 0 more bytes needed, 1 no request starts at the front, otherwise the frame's length.
    int CheckFront() const;

    std::vector<uint8_t> m_pending;
    std::deque<uint8_t> m_lastFour;
};

} // namespace talvo::sim
