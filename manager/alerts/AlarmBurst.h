#pragma once
// New alarms (and, when the operator wants them, other events) gathered over a short burst
// and told as one notification: a building's outage reads "Hanbit Hall: 48 rooms
// unreachable", not 48 notifications. The notification names the first room, which its action
// brings into view.
#include <string>
#include <vector>

#include "manager/alerts/AlertRecords.h"

namespace talvo::alerts {

struct BurstItem {
    RoomName room;
    uint32_t fault = 0;      // an alarm's fault; 0 for an event
    std::string eventText;   // an event's text
};

struct Notification {
    std::string summary, body;
    RoomName first;       // the room the notification's action shows
    bool error = false;   // alarms (true) or events only
    int rooms = 0;
};

class CAlarmBurst {
public:
    void Add(BurstItem item);
    bool Empty() const { return m_items.empty(); }
    // The burst's one notification (summary and body in the language's texts); empties it.
    Notification Take();

    // "amplifier error, projector error" or "unreachable".
    static std::string FaultText(uint32_t fault);

private:
    std::vector<BurstItem> m_items;
};

} // namespace talvo::alerts
