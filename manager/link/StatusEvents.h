#pragma once
// Turns the difference between a link's previous and current status record into events, in a
// fixed order, and computes the site state shown by the grid row and the error pane.
#include <cstdint>
#include <vector>

#include "manager/link/KeldraProtocol.h"

namespace talvo::keldra {

// The event-log switches ([LOG] *_INFO) that decide whether an event is recorded.
enum class EventCategory { App, Connection, Error, SystemPower, PcPower, ProjectorPower, Motor };

struct SiteEvent {
    const char* textKey;     // language key of the event text
    const char* categoryKey; // language key of the category text
    EventCategory category;
    bool operator==(const SiteEvent& other) const;
};

// The category text key of a category ("IDS_LOG_SORT_CONNINFO", ...).
const char* CategoryKey(EventCategory category);

struct DetectedEvents {
    std::vector<SiteEvent> events;
    // A link marker was read: the caller sets byte 0 of both records back to 0.
    bool clearMarkers = false;
};

// Every event a site can produce, in the order DetectEvents would list them.
const std::vector<SiteEvent>& AllSiteEvents();

// The link markers in byte 0 first (link up, first failure of a streak, link lost); otherwise,
// with a status record present, one event per change in the order PWR bits 0, 1, 2, the screen
// and lift motor nibbles (only a change to up or down counts), and the watched ERR bits 0, 2,
// 1 and 4.
DetectedEvents DetectEvents(const StatusRecord& previous, const StatusRecord& current, uint8_t watchedErrorBits);

// -1 connected without a reported error, 0 not connected, 1 a watched error bit is set in a
// present status record (current is the record after its marker was cleared).
int ComputeSiteState(bool connected, const StatusRecord& current, uint8_t watchedErrorBits);

// The state a new row starts with, so that its first refresh always counts as a change.
inline constexpr int kSiteStateNew = -2;

} // namespace talvo::keldra
