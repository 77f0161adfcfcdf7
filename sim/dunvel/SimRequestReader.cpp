/*
 * Takes serial bytes one at a time. A rolling window of the last four bytes catches the start
 * sequence anywhere in the stream. Meanwhile the bytes from a frame-start byte onward are checked
 * with CheckRequestFrame until a whole request can be cut out.
 */
#include "sim/dunvel/SimRequestReader.h"

#include <algorithm>

#include "utility/link/DunvelFrame.h"

namespace talvo::sim {

namespace {
const uint8_t kStartSequence[4] = {0xFE, 0xC0, 0x40, 0xFD};
}

void CSimRequestReader::Reset() {
    m_pending.clear();
    m_lastFour.clear();
}

int CSimRequestReader::CheckFront() const {
    return CheckRequestFrame(m_pending.data(), m_pending.size());
}

CSimRequestReader::Event CSimRequestReader::Feed(uint8_t byte, std::vector<uint8_t>* frame) {
    m_lastFour.push_back(byte);
    if (m_lastFour.size() > 4) m_lastFour.pop_front();
    // The start sequence takes priority over frame parsing and throws away any partial frame.
    if (m_lastFour.size() == 4 && std::equal(m_lastFour.begin(), m_lastFour.end(), kStartSequence)) {
        Reset();
        return Event::StartSequence;
    }
    // Bytes that come before a frame-start byte are ignored.
    if (m_pending.empty() && byte != kFrameStart) return Event::None;
    m_pending.push_back(byte);
    for (;;) {
        int r = CheckFront();
        if (r == 0) return Event::None;
        if (r > 1) {
            if (frame) frame->assign(m_pending.begin(), m_pending.begin() + r);
            m_pending.erase(m_pending.begin(), m_pending.begin() + r);
            return Event::Frame;
        }
        // Not a request here: drop the start byte and look for the next one.
        auto next = std::find(m_pending.begin() + 1, m_pending.end(), kFrameStart);
        m_pending.erase(m_pending.begin(), next);
        if (m_pending.empty()) return Event::None;
    }
}

} // namespace talvo::sim
