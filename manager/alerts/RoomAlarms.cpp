/*
 * Tracks the mark of each faulty room from the alert book. A room in an active maintenance window
 * is marked Maintenance, one whose acknowledgement covers every fault bit is Acknowledged, and any
 * other faulty room is an Alarm. Update takes one room's current fault and reports whether it is a
 * new alarm, Reassess applies the marks again after the book changes, and Counts sums the marks
 * for the tray.
 */
#include "manager/alerts/RoomAlarms.h"

namespace talvo::alerts {

RoomMark AlarmCounts::Worst() const {
    if (alarms > 0) return RoomMark::Alarm;
    // Maintenance-only counts still return Acknowledged.
    if (acknowledged > 0 || maintenance > 0) return RoomMark::Acknowledged;
    return RoomMark::Healthy;
}

RoomMark CRoomAlarms::MarkOf(const CAlertBook& book, const RoomName& room, uint32_t fault, Seconds now) {
    if (fault == 0) return RoomMark::Healthy;
    // Maintenance wins over any acknowledgement and any fault bits.
    if (book.ActiveMaintenance(room, now)) return RoomMark::Maintenance;
    // Bit example: an acknowledged fault 0x1 against a fault of 0x3 leaves 0x2 uncovered, so the
    // mark is Alarm; a fault of 0x1 alone stays Acknowledged.
    const Acknowledgement* ack = book.ActiveAck(room, now);
    // A fault the acknowledgement does not cover is a new one.
    if (ack && (fault & ~ack->fault) == 0) return RoomMark::Acknowledged;
    return RoomMark::Alarm;
}

CRoomAlarms::Outcome CRoomAlarms::Update(CAlertBook& book, const RoomName& room, uint32_t fault, Seconds now) {
    Outcome out;
    auto it = m_rooms.find(room);
    if (fault == 0) {
        // A healthy room leaves the map; changed is true only if it was tracked, and Fixed is
        // asked to drop its until-fixed acknowledgement.
        out.ackCleared = book.Fixed(room, now);
        out.changed = it != m_rooms.end();
        if (it != m_rooms.end()) m_rooms.erase(it);
        return out;
    }
    out.mark = MarkOf(book, room, fault, now);
    if (it == m_rooms.end()) {
        // A room seen faulty for the first time records now as since; later updates keep that
        // time.
        m_rooms[room] = RoomAlarm{fault, out.mark, now};
        out.newAlarm = out.mark == RoomMark::Alarm;
        out.changed = true;
        return out;
    }
    RoomAlarm& known = it->second;
    // An alarm is new when the room was not alarming, or when a fault appeared that it did not
    // have (a second error on a room that alarms already is worth telling too).
    const bool newFault = (fault & ~known.fault) != 0;
    // Going from Acknowledged to Alarm counts as new even with the same bits, which is how an
    // expired acknowledgement sounds again.
    out.newAlarm = out.mark == RoomMark::Alarm && (known.mark != RoomMark::Alarm || newFault);
    out.changed = known.mark != out.mark || known.fault != fault;
    known.fault = fault;
    known.mark = out.mark;
    return out;
}

CRoomAlarms::Reassessed CRoomAlarms::Reassess(const CAlertBook& book, Seconds now) {
    Reassessed out;
    // Only tracked (faulty) rooms are revisited, and their faults are left unchanged; Reassess
    // does not report newAlarm per room, only the alarming list.
    for (auto& [room, known] : m_rooms) {
        const RoomMark mark = MarkOf(book, room, known.fault, now);
        if (mark == known.mark) continue;
        out.changed.push_back(room);
        if (mark == RoomMark::Alarm) out.alarming.push_back(room);
        known.mark = mark;
    }
    return out;
}

const RoomAlarm* CRoomAlarms::Find(const RoomName& room) const {
    auto it = m_rooms.find(room);
    return it == m_rooms.end() ? nullptr : &it->second;
}

AlarmCounts CRoomAlarms::Counts() const {
    AlarmCounts counts;
    for (const auto& [room, known] : m_rooms) {
        switch (known.mark) {
        case RoomMark::Alarm: ++counts.alarms; break;
        case RoomMark::Acknowledged: ++counts.acknowledged; break;
        case RoomMark::Maintenance: ++counts.maintenance; break;
        case RoomMark::Healthy: break;
        }
    }
    return counts;
}

} // namespace talvo::alerts
