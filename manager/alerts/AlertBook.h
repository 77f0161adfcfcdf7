#pragma once
// The acknowledgements and maintenance windows of one project, with the queries the alarms
// need (is this room's fault acknowledged, is it in maintenance now), the expiry of
// acknowledgements, and the merge of another manager's copy: entries are matched by id and
// the later change wins, a withdrawal winning a tie, so no operator's edit is lost.
#include <functional>
#include <vector>

#include "manager/alerts/AlertRecords.h"

namespace talvo::alerts {

class CAlertBook {
public:
    // Cleared entries are kept this long after their last change, then dropped.
    static constexpr Seconds kKeepCleared = 30 * 86400;

    // The acknowledgement in force for the room (nullptr when none).
    const Acknowledgement* ActiveAck(const RoomName& room, Seconds now) const;
    // The maintenance in force for the room (nullptr when none).
    const Maintenance* ActiveMaintenance(const RoomName& room, Seconds now) const;
    // Whether the weekly auto-shutdown leaves the room alone now.
    bool ShutdownSkips(const RoomName& room, Seconds now) const;

    // A new acknowledgement of the room's fault for hours (0: until it is fixed); an earlier
    // one of the room is withdrawn. Returns its id.
    std::string Acknowledge(const RoomName& room, uint32_t fault, const std::string& note, const std::string& by,
                            Seconds now, int hours);
    // Withdraws the room's acknowledgement; false when it had none.
    bool ClearAck(const RoomName& room, const std::string& by, Seconds now);
    std::string AddMaintenance(const RoomScope& scope, Seconds start, Seconds end, const std::string& note,
                               const std::string& by, bool shutDownAnyway, Seconds now);
    // Ends the maintenance windows that cover the room now or later; false when there was none.
    bool EndMaintenance(const RoomScope& scope, const std::string& by, Seconds now);

    // The room is healthy: its acknowledgement "until fixed" is cleared. True when one was.
    bool Fixed(const RoomName& room, Seconds now);
    // Acknowledgements whose time ran out are cleared; returns the rooms they were for.
    std::vector<RoomName> Expire(Seconds now);
    // Drops cleared entries older than kKeepCleared and maintenance that ended that long ago.
    void Prune(Seconds now);

    // Takes in another copy; returns the changes that came with it (for the log and the lines).
    std::vector<AlertChange> Merge(const CAlertBook& other);
    // Whether the other copy lacks something this one has (this one must be written back).
    bool HasNewerThan(const CAlertBook& other) const;

    const std::vector<Acknowledgement>& Acks() const { return m_acks; }
    const std::vector<Maintenance>& Maintenances() const { return m_maintenance; }
    void Put(Acknowledgement ack) { m_acks.push_back(std::move(ack)); }
    void Put(Maintenance m) { m_maintenance.push_back(std::move(m)); }

    // Ids are made from the operator, the time and a counter; tests may fix the maker.
    void SetIdMaker(std::function<std::string()> maker) { m_idMaker = std::move(maker); }

private:
    std::string NewId(const std::string& by, Seconds now);

    std::vector<Acknowledgement> m_acks;
    std::vector<Maintenance> m_maintenance;
    std::function<std::string()> m_idMaker;
    unsigned m_counter = 0;
};

} // namespace talvo::alerts
