/*
 * Tracks a link's reply health: round trips, a rolling window of answered and missed requests,
 * time since the last frame, and reconnects per local day. Figures copies this state out, and
 * IsWeakLink judges it.
 */
#include "manager/link/LinkHealth.h"

#include <ctime>

namespace talvo::keldra {

bool IsWeakLink(bool connected, const LinkHealthFigures& f) {
    if (!connected) return false;
    // A run of misses makes a link weak at once; the loss share counts only after enough requests.
    if (f.unansweredInARow >= kWeakLinkMissesInARow) return true;
    return f.requests >= kWeakLinkMinRequests && f.LossShare() > kWeakLinkLossShare;
}

int LocalDayNumber(std::chrono::system_clock::time_point at) {
    std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    // Year, month and day are packed as yyyymmdd, so any two days differ; 0 when the local time
    // cannot be found.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

int LocalDayToday() {
    return LocalDayNumber(std::chrono::system_clock::now());
}

void CLinkHealth::OnRequestSent(Clock::time_point at) {
    m_waiting = true;
    m_sentAt = at;
}

void CLinkHealth::OnAwaitedReply(Clock::time_point at) {
    // Only an awaited reply counts; a negative span is clamped to 0, and the first sample seeds
    // the smoothed value.
    if (!m_waiting) return;
    m_waiting = false;
    const double seconds = std::chrono::duration<double>(at - m_sentAt).count();
    m_lastRoundTrip = seconds < 0 ? 0 : seconds;
    m_smoothedRoundTrip =
        m_hasRoundTrip ? m_smoothedRoundTrip + kSmoothing * (m_lastRoundTrip - m_smoothedRoundTrip) : m_lastRoundTrip;
    m_hasRoundTrip = true;
    Count(false);
}

void CLinkHealth::OnNoReply() {
    if (!m_waiting) return;
    m_waiting = false;
    Count(true);
}

void CLinkHealth::Count(bool unanswered) {
    // A ring of kWindow results: once full, the slot at m_next holds the oldest, whose miss leaves
    // the tally before it is overwritten.
    if (m_filled == kWindow) {
        if (m_window[m_next]) --m_unanswered; // the oldest request leaves the window
    } else {
        ++m_filled;
    }
    m_window[m_next] = unanswered;
    if (unanswered) ++m_unanswered;
    m_next = (m_next + 1) % kWindow;
    m_inARow = unanswered ? m_inARow + 1 : 0;
}

void CLinkHealth::OnFrame(Clock::time_point at) {
    m_hasReply = true;
    m_lastReply = at;
}

void CLinkHealth::OnLinkUp(int localDay) {
    // The first time up is no reconnect; it only sets the day.
    if (!m_everUp) {
        m_everUp = true;
        m_day = localDay;
        return;
    }
    ++m_reconnects;
    if (localDay != m_day) {
        m_day = localDay;
        m_reconnectsToday = 0;
    }
    ++m_reconnectsToday;
}

LinkHealthFigures CLinkHealth::Figures(Clock::time_point now, int localDay) const {
    LinkHealthFigures f;
    f.hasRoundTrip = m_hasRoundTrip;
    f.lastRoundTripSeconds = m_lastRoundTrip;
    f.smoothedRoundTripSeconds = m_smoothedRoundTrip;
    f.requests = m_filled;
    f.unanswered = m_unanswered;
    f.unansweredInARow = m_inARow;
    f.hasReply = m_hasReply;
    if (m_hasReply) {
        const double since = std::chrono::duration<double>(now - m_lastReply).count();
        f.secondsSinceReply = since < 0 ? 0 : since;
    }
    // A stored day other than today means no reconnect yet today.
    f.reconnectsToday = localDay == m_day ? m_reconnectsToday : 0;
    f.reconnects = m_reconnects;
    f.commandsSent = m_commandsSent;
    return f;
}

} // namespace talvo::keldra
