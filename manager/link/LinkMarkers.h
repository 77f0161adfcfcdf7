#pragma once
// Byte 0 of a link's previous and current status records doubles as a marker of what happened
// to the link since its row was last refreshed. Whoever reads a link change clears both markers
// (SetLinkMarkers(0, 0)) so that it is reported once.
#include <cstdint>

namespace talvo::keldra {

inline constexpr uint8_t kMarkerNone = 0;
inline constexpr uint8_t kMarkerConnected = 1; // current: a connection came up; previous: the link was up
inline constexpr uint8_t kMarkerFailed = 255;  // current: the first connection failure of a streak
// current: the same, when it was this computer that could not send (no free local UDP port, no
// descriptor left): the controller was never asked, so it is not the one to blame.
inline constexpr uint8_t kMarkerFailedHere = 254;

enum class LinkChange {
    LinkUp,           // previous 0, current 1
    ConnectionFailed, // previous 0, current 255
    FailedHere,       // previous 0, current 254
    LinkLost,         // previous 1, current 0
    NoRecord,         // both 0: nothing to compare
    StatusRecord,     // a status record is present: compare the records
};

inline LinkChange ClassifyLinkMarkers(uint8_t previous, uint8_t current) {
    if (previous == kMarkerNone && current == kMarkerConnected) return LinkChange::LinkUp;
    if (previous == kMarkerNone && current == kMarkerFailed) return LinkChange::ConnectionFailed;
    if (previous == kMarkerNone && current == kMarkerFailedHere) return LinkChange::FailedHere;
    if (previous == kMarkerConnected && current == kMarkerNone) return LinkChange::LinkLost;
    if (previous == kMarkerNone && current == kMarkerNone) return LinkChange::NoRecord;
    return LinkChange::StatusRecord;
}

} // namespace talvo::keldra
