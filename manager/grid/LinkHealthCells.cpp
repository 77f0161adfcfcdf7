/*
 * Turns a link's measured figures into what the grid shows: RateLink grades them for the column's
 * picture and ComputeHealthCell adds the round-trip text. LinkHealthParts lists the facts that the
 * tooltip and the log header join with different separators. The texts are loaded once by
 * LoadLinkHealthTexts and passed in. The column's visibility is kept as "1" or "0" in the per-user
 * registry.
 */
#include "manager/grid/LinkHealthCells.h"

#include <cmath>
#include <cstdio>

#include "common/LanguageText.h"
#include "common/RegistryFunc.h"
#include "common/SafeFormat.h"

namespace talvo::grid {

LinkHealthTexts LoadLinkHealthTexts(const TextLookup& lookup) {
    auto text = [&](const char* key) { return lookup ? lookup(key) : LoadText(key); };
    LinkHealthTexts t;
    t.title = text("IDS_VIEWLIST_KELDRA_LINKHEALTH");
    t.showColumn = text("IDM_VIEWLIST_KELDRA_LINKHEALTH");
    t.roundTrip = text("IDS_LINKHEALTH_ROUNDTRIP");
    t.loss = text("IDS_LINKHEALTH_LOSS");
    t.lastReply = text("IDS_LINKHEALTH_LASTREPLY");
    t.reconnects = text("IDS_LINKHEALTH_RECONNECTS");
    t.noReply = text("IDS_LINKHEALTH_NOREPLY");
    t.notConnected = text("IDS_LINKHEALTH_NOTCONNECTED");
    t.weak = text("IDS_LINKHEALTH_WEAK");
    t.seconds = text("IDS_LINKHEALTH_SECONDS");
    t.minutes = text("IDS_LINKHEALTH_MINUTES");
    t.hours = text("IDS_LINKHEALTH_HOURS");
    return t;
}

LinkQuality RateLink(bool connected, const keldra::LinkHealthFigures& f) {
    // Nothing can be graded without a connection and a measured round trip.
    if (!connected || !f.hasRoundTrip) return kQualityNone;
    if (keldra::IsWeakLink(connected, f)) return kQualityWeak;
    const double loss = f.LossShare();
    // Good needs both limits: 3 % loss with 80 ms is good, and any round trip over 500 ms falls
    // through to weak whatever the loss.
    if (loss <= kGoodLossShare && f.smoothedRoundTripSeconds <= kGoodRoundTripSeconds) return kQualityGood;
    if (loss <= keldra::kWeakLinkLossShare && f.smoothedRoundTripSeconds <= kFairRoundTripSeconds) return kQualityFair;
    return kQualityWeak;
}

std::string RoundTripText(double seconds) {
    const double ms = seconds * 1000.0;
    char text[32];
    // 9.95 rather than 10, so values that %.1f would round up to "10.0" print whole: 9.97 ms gives
    // "10 ms", while 0.4 ms gives "0.4 ms".
    if (ms < 9.95)
        std::snprintf(text, sizeof(text), "%.1f ms", ms);
    else
        std::snprintf(text, sizeof(text), "%.0f ms", ms);
    return text;
}

HealthCell ComputeHealthCell(bool connected, const keldra::LinkHealthFigures& f) {
    HealthCell cell;
    cell.quality = RateLink(connected, f);
    if (cell.quality != kQualityNone) cell.text = RoundTripText(f.smoothedRoundTripSeconds);
    return cell;
}

std::string DurationText(double seconds, const LinkHealthTexts& t) {
    // Negative durations count as 0 and fractions are cut: 119.9 s gives 119 s, 7199 s gives 119
    // min, 7200 s gives 2 h.
    const long long whole = static_cast<long long>(std::floor(seconds < 0 ? 0 : seconds));
    if (whole < 120) return SafeFormat(t.seconds, whole);
    if (whole < 2 * 3600) return SafeFormat(t.minutes, whole / 60);
    return SafeFormat(t.hours, whole / 3600);
}

std::vector<std::string> LinkHealthParts(bool connected, const keldra::LinkHealthFigures& f,
                                         const LinkHealthTexts& t) {
    std::vector<std::string> parts;
    if (!connected)
        parts.push_back(t.notConnected);
    else if (keldra::IsWeakLink(connected, f))
        parts.push_back(t.weak);
    if (f.hasRoundTrip)
        parts.push_back(
            SafeFormat(t.roundTrip, RoundTripText(f.lastRoundTripSeconds), RoundTripText(f.smoothedRoundTripSeconds)));
    if (f.requests > 0) {
        // Rounded to a whole percent: a share of 0.125 gives "13 %".
        const std::string share = std::to_string(static_cast<int>(std::lround(f.LossShare() * 100))) + " %";
        parts.push_back(SafeFormat(t.loss, share, std::to_string(f.requests)));
    }
    // The last-reply and reconnect parts are always added, so the list never has fewer than two
    // parts.
    parts.push_back(f.hasReply ? SafeFormat(t.lastReply, DurationText(f.secondsSinceReply, t)) : t.noReply);
    parts.push_back(SafeFormat(t.reconnects, f.reconnectsToday));
    return parts;
}

namespace {
std::string Join(const std::vector<std::string>& parts, const std::string& between) {
    std::string out;
    for (const std::string& part : parts) {
        // The separator goes in only once out holds text, so empty leading parts add none.
        if (!out.empty()) out += between;
        out += part;
    }
    return out;
}
} // namespace

namespace {
// Beside the look and the placement of the window.
constexpr const char* kProfileKey = "SOFTWARE\\Velkoran Electronics\\Talvomon\\Workspace";
constexpr const char* kLinkHealthValue = "LinkHealthColumn";
} // namespace

bool LinkHealthColumnChosen() {
    CRegistryFunc reg;
    std::string text;
    // Only the exact text "1" shows the column; a missing key or value keeps it hidden.
    return reg.OpenKey(kProfileKey) && reg.ReadString(kLinkHealthValue, text) != 0 && text == "1";
}

bool StoreLinkHealthColumnChosen(bool shown) {
    CRegistryFunc reg;
    if (!reg.CreateKey(kProfileKey)) return false;
    // The key is flushed and closed even when the write failed; the result reports only the write.
    const bool ok = reg.WriteString(kLinkHealthValue, shown ? "1" : "0") != 0;
    reg.FlushKey();
    reg.CloseKey();
    return ok;
}

std::string LinkHealthTooltip(bool connected, const keldra::LinkHealthFigures& f, const LinkHealthTexts& t) {
    return Join(LinkHealthParts(connected, f, t), "\n");
}

std::string LinkHealthHeader(bool connected, const keldra::LinkHealthFigures& f, const LinkHealthTexts& t) {
    return Join(LinkHealthParts(connected, f, t), "  ·  ");
}

} // namespace talvo::grid
