/*
 * Keeps acknowledgements and maintenance windows as entries that are marked cleared rather than
 * removed. Each entry carries an id and a changed time, so a merge with another copy can tell
 * which side is newer. Queries scan for an entry in force now. Commands append entries with fresh
 * ids or withdraw matching ones, and Expire ages acknowledgements. Merge and HasNewerThan compare
 * copies entry by entry through Replaces. Only Prune actually removes entries.
 */
#include "manager/alerts/AlertBook.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace talvo::alerts {

// An empty group or site in the scope matches any room, but the tab must always match. Example:
// scope {A, "", ""} covers every room of tab A.
bool RoomScope::Covers(const RoomName& room) const {
    return tab == room.tab && (group.empty() || group == room.group) && (site.empty() || site == room.site);
}

namespace {

RoomScope ScopeOf(const RoomName& room) {
    return RoomScope{room.tab, room.group, room.site};
}

bool AckActive(const Acknowledgement& a, Seconds now) {
    // An until of 0 means no end time, so the acknowledgement stays active until it is withdrawn.
    return !a.cleared && (a.until == 0 || now < a.until);
}

AlertChange AckChange(const Acknowledgement& a) {
    return AlertChange{a.cleared ? AlertChange::Kind::AckCleared : AlertChange::Kind::Acknowledged, ScopeOf(a.room),
                       a.note, a.by, a.until, a.at};
}

AlertChange MaintenanceChange(const Maintenance& m) {
    return AlertChange{m.cleared ? AlertChange::Kind::MaintenanceEnded : AlertChange::Kind::MaintenanceSet, m.scope,
                       m.note, m.by, m.end, m.start};
}

// Whether the incoming copy of an entry replaces ours: a later change, or a withdrawal at the
// same moment (so that two managers settle on the same entry).
template <class Entry> bool Replaces(const Entry& incoming, const Entry& ours) {
    // Example: ours changed at 100 and a cleared incoming entry also changed at 100, so the
    // incoming one wins. If both are cleared, or neither is, ours is kept.
    if (incoming.changed != ours.changed) return incoming.changed > ours.changed;
    return incoming.cleared && !ours.cleared;
}

template <class Entry, class Describe>
void MergeEntries(std::vector<Entry>& ours, const std::vector<Entry>& theirs, std::vector<AlertChange>& changes,
                  Describe describe) {
    for (const Entry& incoming : theirs) {
        auto it = std::find_if(ours.begin(), ours.end(), [&](const Entry& e) { return e.id == incoming.id; });
        if (it == ours.end()) {
            ours.push_back(incoming);
            // An entry unknown here that arrives already cleared is stored but reported as no
            // change.
            if (!incoming.cleared) changes.push_back(describe(incoming));
        } else if (Replaces(incoming, *it)) {
            // A replacement is reported unless both the old and the new entry are cleared.
            const bool visible = it->cleared != incoming.cleared || !incoming.cleared;
            *it = incoming;
            if (visible) changes.push_back(describe(incoming));
        }
    }
}

// Withdraws every entry the test picks, as changed now (or just after its last change, so that
// a manager whose clock is behind still makes a later change); by, when given, is who did it.
template <class Entry, class Pick>
bool Withdraw(std::vector<Entry>& entries, Pick pick, const std::string* by, Seconds now) {
    bool any = false;
    for (Entry& e : entries) {
        if (e.cleared || !pick(e)) continue;
        e.cleared = true;
        if (by) e.by = *by;
        // Example: now 500 with a last change at 700 gives 701, so a clock running behind still
        // produces a change that Replaces will accept.
        e.changed = std::max(now, e.changed + 1);
        any = true;
    }
    return any;
}

// True when some entry of ours is missing from theirs, or when ours would replace theirs under the
// same rule Merge uses.
template <class Entry> bool LacksOrOlder(const std::vector<Entry>& ours, const std::vector<Entry>& theirs) {
    for (const Entry& mine : ours) {
        auto it = std::find_if(theirs.begin(), theirs.end(), [&](const Entry& e) { return e.id == mine.id; });
        if (it == theirs.end() || Replaces(mine, *it)) return true;
    }
    return false;
}

} // namespace

const Acknowledgement* CAlertBook::ActiveAck(const RoomName& room, Seconds now) const {
    // Returns the first active match in list order.
    for (const Acknowledgement& a : m_acks)
        if (a.room == room && AckActive(a, now)) return &a;
    return nullptr;
}

const Maintenance* CAlertBook::ActiveMaintenance(const RoomName& room, Seconds now) const {
    for (const Maintenance& m : m_maintenance)
        if (m.ActiveAt(now) && m.scope.Covers(room)) return &m;
    return nullptr;
}

bool CAlertBook::ShutdownSkips(const RoomName& room, Seconds now) const {
    // Any window in force that did not ask for the shutdown holds the room back.
    for (const Maintenance& m : m_maintenance)
        if (m.ActiveAt(now) && m.scope.Covers(room) && !m.shutDownAnyway) return true;
    return false;
}

std::string CAlertBook::NewId(const std::string& by, Seconds now) {
    if (m_idMaker) return m_idMaker();
    // The generator is static, so it is shared by every book in the process.
    static std::mt19937 random{std::random_device{}()};
    char text[96];
    // Example: by "op" at 1000 with counter 1 gives "op-1000-1-" followed by eight hex digits.
    std::snprintf(text, sizeof(text), "%lld-%u-%08x", static_cast<long long>(now), ++m_counter,
                  static_cast<unsigned>(random()));
    return by + "-" + text;
}

std::string CAlertBook::Acknowledge(const RoomName& room, uint32_t fault, const std::string& note,
                                    const std::string& by, Seconds now, int hours) {
    // The room's active acknowledgement is withdrawn first, so the new one takes its place rather
    // than sitting beside it.
    ClearAck(room, by, now);
    Acknowledgement a;
    a.id = NewId(by, now);
    a.room = room;
    a.fault = fault;
    a.note = note;
    a.by = by;
    a.at = now;
    // An hours value of 0 or less gives no end time. Example: 8 hours gives now + 28800.
    a.until = hours > 0 ? now + static_cast<Seconds>(hours) * 3600 : 0;
    a.changed = now;
    m_acks.push_back(a);
    return a.id;
}

bool CAlertBook::ClearAck(const RoomName& room, const std::string& by, Seconds now) {
    return Withdraw(m_acks, [&](const Acknowledgement& a) { return a.room == room && AckActive(a, now); }, &by, now);
}

std::string CAlertBook::AddMaintenance(const RoomScope& scope, Seconds start, Seconds end, const std::string& note,
                                       const std::string& by, bool shutDownAnyway, Seconds now) {
    Maintenance m;
    m.id = NewId(by, now);
    m.scope = scope;
    m.start = start;
    m.end = end;
    m.note = note;
    m.by = by;
    m.shutDownAnyway = shutDownAnyway;
    m.changed = now;
    m_maintenance.push_back(m);
    return m.id;
}

bool CAlertBook::EndMaintenance(const RoomScope& scope, const std::string& by, Seconds now) {
    // The scope must equal the window's scope exactly, unlike Covers. Windows that have already
    // ended (end at or before now) are left alone, while windows that have not started yet are
    // ended too.
    return Withdraw(m_maintenance, [&](const Maintenance& m) { return m.end > now && m.scope == scope; }, &by, now);
}

bool CAlertBook::Fixed(const RoomName& room, Seconds now) {
    // Only acknowledgements with no end time are withdrawn, and by stays as it was recorded.
    return Withdraw(m_acks, [&](const Acknowledgement& a) { return a.room == room && a.until == 0; }, nullptr, now);
}

std::vector<RoomName> CAlertBook::Expire(Seconds now) {
    std::vector<RoomName> rooms;
    for (Acknowledgement& a : m_acks) {
        if (a.cleared || a.until == 0 || now < a.until) continue;
        a.cleared = true;
        // The change is stamped at the until time rather than now. Two copies expiring the same
        // entry therefore give it the same changed time, unless that time is not later than its
        // last change.
        a.changed = std::max(a.until, a.changed + 1);
        rooms.push_back(a.room);
    }
    return rooms;
}

void CAlertBook::Prune(Seconds now) {
    // kKeepCleared is 30 days, which is 2,592,000 seconds.
    std::erase_if(m_acks, [&](const Acknowledgement& a) { return a.cleared && now - a.changed > kKeepCleared; });
    std::erase_if(m_maintenance, [&](const Maintenance& m) {
        // A maintenance window that ended more than 30 days ago is dropped even if it was never
        // cleared.
        return (m.cleared && now - m.changed > kKeepCleared) || now - m.end > kKeepCleared;
    });
}

std::vector<AlertChange> CAlertBook::Merge(const CAlertBook& other) {
    std::vector<AlertChange> changes;
    // Acknowledgements are merged first, so their changes come before the maintenance changes in
    // the list.
    MergeEntries(m_acks, other.m_acks, changes, AckChange);
    MergeEntries(m_maintenance, other.m_maintenance, changes, MaintenanceChange);
    return changes;
}

bool CAlertBook::HasNewerThan(const CAlertBook& other) const {
    return LacksOrOlder(m_acks, other.m_acks) || LacksOrOlder(m_maintenance, other.m_maintenance);
}

} // namespace talvo::alerts
