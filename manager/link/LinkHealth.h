#pragma once
// How healthy one site's link is, worked out from the traffic the link has anyway: the round
// trip of every reply the link waits for (keepalive, connection and status requests), the share
// of those requests that went unanswered over the last hundred, when the controller was last
// heard, and how often the link came back today. Nothing is sent for it. Plain logic with the
// times passed in; the link keeps one under its own lock.
#include <bitset>
#include <chrono>
#include <cstdint>

namespace talvo::keldra {

// A link whose unanswered share passes this is marked as weak before it drops.
inline constexpr double kWeakLinkLossShare = 0.20;
// The share only counts once this many requests are in the window; fewer say little.
inline constexpr int kWeakLinkMinRequests = 10;
// Unanswered requests in a row that mark a link as weak whatever its share.
inline constexpr int kWeakLinkMissesInARow = 2;

struct LinkHealthFigures {
    bool hasRoundTrip = false;
    double lastRoundTripSeconds = 0;
    double smoothedRoundTripSeconds = 0;
    int requests = 0;   // in the window, at most CLinkHealth::kWindow
    int unanswered = 0; // of those
    int unansweredInARow = 0;
    bool hasReply = false;
    double secondsSinceReply = 0;
    int reconnectsToday = 0;
    uint64_t reconnects = 0;   // since the link was made
    uint64_t commandsSent = 0; // memory writes sent
    double LossShare() const { return requests > 0 ? static_cast<double>(unanswered) / requests : 0.0; }
};

// Connected and losing more than the threshold (over enough requests), or the last requests
// in a row unanswered: the link is likely to drop.
bool IsWeakLink(bool connected, const LinkHealthFigures& figures);

// The local calendar day of a moment as yyyymmdd, for "today" counts.
int LocalDayNumber(std::chrono::system_clock::time_point at);
int LocalDayToday();

class CLinkHealth {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kWindow = 100;
    // Weight of a new round trip in the smoothed mean (as TCP smooths its round-trip time).
    static constexpr double kSmoothing = 0.125;

    // A request that waits for a reply went out.
    void OnRequestSent(Clock::time_point at);
    // Its reply came in time.
    void OnAwaitedReply(Clock::time_point at);
    // Its wait ended without the reply.
    void OnNoReply();
    // Any valid frame from the controller.
    void OnFrame(Clock::time_point at);
    // The controller accepted the link; every time after the first is a reconnect.
    void OnLinkUp(int localDay);
    void OnCommandSent() { ++m_commandsSent; }

    LinkHealthFigures Figures(Clock::time_point now, int localDay) const;

private:
    void Count(bool unanswered);

    std::bitset<kWindow> m_window; // set: unanswered
    int m_next = 0;
    int m_filled = 0;
    int m_unanswered = 0;
    int m_inARow = 0;
    bool m_waiting = false;
    Clock::time_point m_sentAt{};
    bool m_hasRoundTrip = false;
    double m_lastRoundTrip = 0;
    double m_smoothedRoundTrip = 0;
    bool m_hasReply = false;
    Clock::time_point m_lastReply{};
    bool m_everUp = false;
    int m_day = 0;
    int m_reconnectsToday = 0;
    uint64_t m_reconnects = 0;
    uint64_t m_commandsSent = 0;
};

} // namespace talvo::keldra
