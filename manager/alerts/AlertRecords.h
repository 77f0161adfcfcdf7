#pragma once
// What the operators decided about rooms: acknowledgements of a known fault and maintenance
// windows. Rooms are named by tab, group and site (as every command finds its room again by
// name); times are seconds since the epoch. Every entry carries an id and the time of its last
// change, so that two managers' copies merge entry by entry without losing either one's edit.
#include <cstdint>
#include <string>

namespace talvo::alerts {

using Seconds = int64_t;

// A room's fault: the watched ERR bits it reports, or kFaultUnreachable when it cannot be
// reached. 0 is a healthy room.
inline constexpr uint32_t kFaultUnreachable = 0x100;

struct RoomName {
    std::string tab, group, site;
    bool operator==(const RoomName&) const = default;
    auto operator<=>(const RoomName&) const = default;
};

// A tab (group and site empty), a group (site empty) or one room.
struct RoomScope {
    std::string tab, group, site;
    bool Covers(const RoomName& room) const;
    bool operator==(const RoomScope&) const = default;
};

struct Acknowledgement {
    std::string id;
    RoomName room;
    uint32_t fault = 0;    // the fault it covers; a fault outside it alarms again
    std::string note, by;  // the operator's note and login name
    Seconds at = 0;        // when it was given
    Seconds until = 0;     // 0: until the room is healthy again
    bool cleared = false;  // withdrawn, fixed or expired (kept so that a merge does not revive it)
    Seconds changed = 0;   // the last change, for merging
    bool operator==(const Acknowledgement&) const = default;
};

struct Maintenance {
    std::string id;
    RoomScope scope;
    Seconds start = 0, end = 0;  // no alarms while start <= now < end
    std::string note, by;
    bool shutDownAnyway = false;  // the weekly auto-shutdown still switches these rooms off
    bool cleared = false;
    Seconds changed = 0;
    bool operator==(const Maintenance&) const = default;
    bool ActiveAt(Seconds now) const { return !cleared && start <= now && now < end; }
};

// One change of the book, as it is logged and printed.
struct AlertChange {
    enum class Kind { Acknowledged, AckCleared, MaintenanceSet, MaintenanceEnded } kind;
    RoomScope scope;  // the room of an acknowledgement, the scope of a maintenance
    std::string note, by;
    Seconds until = 0;  // acknowledgement: 0 until fixed; maintenance: its end
    Seconds start = 0;  // maintenance: its start
};

} // namespace talvo::alerts
