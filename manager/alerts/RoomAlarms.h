#pragma once
// What each faulty room means to the operator now: an alarm, a fault someone acknowledged, or a
// room in maintenance; and which of its changes are new alarms (the ones that pop up, notify
// and sound). A fault outside the acknowledged one, or an acknowledgement that ran out while
// the fault stays, alarms again. The counts give the tray its colour and tooltip.
#include <map>
#include <vector>

#include "manager/alerts/AlertBook.h"

namespace talvo::alerts {

enum class RoomMark { Healthy, Alarm, Acknowledged, Maintenance };

struct RoomAlarm {
    uint32_t fault = 0;
    RoomMark mark = RoomMark::Healthy;
    Seconds since = 0; // when the room became faulty
};

struct AlarmCounts {
    int alarms = 0, acknowledged = 0, maintenance = 0;
    // Worst first: Alarm, then Acknowledged (acknowledged or maintained only), else Healthy.
    RoomMark Worst() const;
    bool operator==(const AlarmCounts&) const = default;
};

class CRoomAlarms {
public:
    struct Outcome {
        RoomMark mark = RoomMark::Healthy;
        bool newAlarm = false;   // raise it: pop-up, notification, sound
        bool ackCleared = false; // the room is healthy and its "until fixed" acknowledgement went
        bool changed = false;    // the mark or the fault changed (the views redraw the room)
    };

    // The room's fault now (0 healthy). The book loses the room's "until fixed" acknowledgement
    // when the room is healthy.
    Outcome Update(CAlertBook& book, const RoomName& room, uint32_t fault, Seconds now);
    // After the book changed (a colleague's merge, an operator's command, expiry): every faulty
    // room takes its mark again. Returns the rooms whose mark changed and, among them, those
    // that alarm again.
    struct Reassessed {
        std::vector<RoomName> changed, alarming;
    };
    Reassessed Reassess(const CAlertBook& book, Seconds now);
    // The project closed or was reloaded with other rooms.
    void Clear() { m_rooms.clear(); }
    void Forget(const RoomName& room) { m_rooms.erase(room); }

    const RoomAlarm* Find(const RoomName& room) const;
    AlarmCounts Counts() const;
    const std::map<RoomName, RoomAlarm>& Rooms() const { return m_rooms; }

    static RoomMark MarkOf(const CAlertBook& book, const RoomName& room, uint32_t fault, Seconds now);

private:
    std::map<RoomName, RoomAlarm> m_rooms; // faulty rooms only
};

} // namespace talvo::alerts
