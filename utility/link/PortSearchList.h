#pragma once
// The port numbers the port search tries, ascending, with the position of the next one and
// whether the current search goes round again. There is one list for the whole program.
#include <cstdint>
#include <mutex>
#include <vector>

namespace talvo {

class CPortSearchList {
public:
    static CPortSearchList& Instance();

    // Fills the list from the port registry; every number 1..255 when the system's device
    // list cannot be read. Returns what the registry returned.
    int Rebuild();
    // The next port (0 when the list is empty). A start takes position 0 of a fresh list;
    // otherwise a position past the end wraps to a fresh list, and position 0 rebuilds it.
    int TakeFirst();
    // wrapped (when given) tells whether this step went back to the start of the list.
    int TakeNext(bool* wrapped = nullptr);

    bool Cycling() const;
    void SetCycling(bool cycling);
    std::vector<uint8_t> Numbers() const;

private:
    int TakeAtPositionLocked();
    int RebuildLocked();

    mutable std::mutex m_lock;
    std::vector<uint8_t> m_numbers;
    size_t m_position = 0;
    bool m_cycling = false;
};

} // namespace talvo
