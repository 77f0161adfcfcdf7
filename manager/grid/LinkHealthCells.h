#pragma once
// What the grid shows of a site's link health: the link-health column (a quality picture and
// the smoothed round trip in milliseconds), the row's tooltip, the log pane's header line for
// the selected room, and the weak-link mark of the connection picture. Plain C++.
#include <functional>
#include <string>
#include <vector>

#include "manager/link/LinkHealth.h"

namespace talvo::grid {

// The quality pictures of the link-health column.
enum LinkQuality : int {
    kQualityNone = -1, // not connected, or nothing measured yet
    kQualityGood = 0,  // little loss, quick replies
    kQualityFair = 1,  // some loss or slow replies
    kQualityWeak = 2,  // likely to drop (the connection picture is marked too)
};
inline constexpr int kLinkQualityCount = 3;

// Good: at most 5 % lost and a smoothed round trip of at most 100 ms; fair: at most 20 % lost
// and at most 500 ms; weak: worse, or marked weak by the link.
inline constexpr double kGoodLossShare = 0.05;
inline constexpr double kGoodRoundTripSeconds = 0.100;
inline constexpr double kFairRoundTripSeconds = 0.500;

using TextLookup = std::function<std::string(const std::string& key)>;

// The language texts of the link health, read once with the grid's.
struct LinkHealthTexts {
    std::string title;       // column title
    std::string showColumn;  // the header menu's item
    std::string roundTrip;   // format: last, mean
    std::string loss;        // format: share, requests
    std::string lastReply;   // format: duration
    std::string reconnects;  // format: count
    std::string noReply, notConnected, weak;
    std::string seconds, minutes, hours; // formats: count
};
LinkHealthTexts LoadLinkHealthTexts(const TextLookup& lookup = nullptr);

struct HealthCell {
    int quality = kQualityNone;
    std::string text; // "0.4 ms", "42 ms"; empty without a round trip
    bool operator==(const HealthCell&) const = default;
};

LinkQuality RateLink(bool connected, const keldra::LinkHealthFigures& figures);
HealthCell ComputeHealthCell(bool connected, const keldra::LinkHealthFigures& figures);
// Milliseconds: one decimal below 10 ms, whole ones above.
std::string RoundTripText(double seconds);
// "12 s", "3 min", "2 h" with the language's units.
std::string DurationText(double seconds, const LinkHealthTexts& texts);

// The facts in order: the weak mark or "not connected", round trip, loss, last reply,
// reconnects today; each part only when there is something to say.
std::vector<std::string> LinkHealthParts(bool connected, const keldra::LinkHealthFigures& figures,
                                         const LinkHealthTexts& texts);
// One fact per line, for the row's tooltip.
std::string LinkHealthTooltip(bool connected, const keldra::LinkHealthFigures& figures, const LinkHealthTexts& texts);
// Whether the operator chose to see the link-health column (hidden until then); the choice is
// kept in the per-user store with the window's other state.
bool LinkHealthColumnChosen();
bool StoreLinkHealthColumnChosen(bool shown);

// One line, for the log pane's header.
std::string LinkHealthHeader(bool connected, const keldra::LinkHealthFigures& figures, const LinkHealthTexts& texts);

} // namespace talvo::grid
