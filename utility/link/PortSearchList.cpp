/*
 * Keeps the port numbers that the port search walks through, with a position in that list. The
 * list is rebuilt from the registry at the start of every round. When the registry cannot read its
 * sysfs folder, the list falls back to every number from 1 to 255. m_lock guards the list, the
 * position and the cycling flag.
 */
#include "utility/link/PortSearchList.h"

#include "utility/link/PortRegistry.h"

namespace talvo {

CPortSearchList& CPortSearchList::Instance() {
    static CPortSearchList list;
    return list;
}

int CPortSearchList::RebuildLocked() {
    int found = CPortRegistry::Instance().Enumerate(m_numbers);
    if (found < 0) {
        m_numbers.clear();
        for (int number = 1; number <= CPortRegistry::kMaxPortNumber; ++number)
            m_numbers.push_back(static_cast<uint8_t>(number));
    }
    return found;
}

int CPortSearchList::Rebuild() {
    std::lock_guard<std::mutex> guard(m_lock);
    return RebuildLocked();
}

int CPortSearchList::TakeAtPositionLocked() {
    // 0 means the list is empty or used up; registry numbers start at 1, so 0 never names a port.
    if (m_position >= m_numbers.size()) return 0;
    return m_numbers[m_position++];
}

int CPortSearchList::TakeFirst() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_position = 0;
    RebuildLocked();
    return TakeAtPositionLocked();
}

int CPortSearchList::TakeNext(bool* wrapped) {
    std::lock_guard<std::mutex> guard(m_lock);
    // With the list {3,5}, TakeFirst returns 3 and TakeNext returns 5. The next TakeNext reports
    // wrapped and returns 3 after a rebuild. On an empty list it reports wrapped and returns 0.
    if (wrapped) *wrapped = m_position >= m_numbers.size();
    if (m_position >= m_numbers.size()) m_position = 0; // the search has wrapped
    if (m_position == 0) RebuildLocked();               // each round sees the ports present now
    return TakeAtPositionLocked();
}

bool CPortSearchList::Cycling() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cycling;
}

void CPortSearchList::SetCycling(bool cycling) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cycling = cycling;
}

std::vector<uint8_t> CPortSearchList::Numbers() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_numbers;
}

} // namespace talvo
