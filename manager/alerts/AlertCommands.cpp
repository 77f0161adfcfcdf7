/*
 * Turns a menu choice of rooms into alarm commands. AlertMenu lists four commands, and
 * IsAlertCommandEnabled decides from the center's marks, acknowledgements and maintenance windows
 * whether each one applies. RunAlertCommand checks that again, asks through IAlertDialogs, checks
 * the fields and then calls the center. The rest builds what the views show: the scope label used
 * in dialogs, a room's line and hidden flag in the error pane, and the tray's colour and tooltip
 * from the alarm counts.
 */
#include "manager/alerts/AlertCommands.h"

#include "common/LanguageText.h"

namespace talvo::alerts {

const std::vector<AlertMenuEntry>& AlertMenu() {
    // A function-local static, built on the first call and handed out by reference, so every
    // caller shares one vector; kCmdHideKnown is not among its entries.
    static const std::vector<AlertMenuEntry> menu = {
        {kCmdAcknowledge, "IDM_ALERT_ACKNOWLEDGE"},
        {kCmdWithdrawAck, "IDM_ALERT_WITHDRAW"},
        {kCmdMaintenance, "IDM_ALERT_MAINTENANCE"},
        {kCmdEndMaintenance, "IDM_ALERT_ENDMAINTENANCE"},
    };
    return menu;
}

// Keeps the order of choice.rooms and drops every room whose mark is not Alarm, so in a mixed
// choice only the alarming rooms are acknowledged.
std::vector<RoomName> RoomsToAcknowledge(const AlertChoice& choice, const CAlertCenter& center) {
    std::vector<RoomName> rooms;
    for (const RoomName& room : choice.rooms)
        if (center.Mark(room) == RoomMark::Alarm) rooms.push_back(room);
    return rooms;
}

namespace {

// Only a window whose scope equals the choice's scope field for field counts, so a tab's
// maintenance does not enable ending it from a room under that tab; cleared and already ended
// windows are skipped, while one that has not started yet still counts.
bool HasOwnMaintenance(const AlertChoice& choice, const CAlertCenter& center) {
    const Seconds now = center.Now();
    for (const Maintenance& m : center.Book().Maintenances())
        if (!m.cleared && m.end > now && m.scope == choice.scope) return true;
    return false;
}

} // namespace

bool IsAlertCommandEnabled(int command, const AlertChoice& choice, const CAlertCenter& center) {
    // Unknown ids, including kCmdHideKnown, fall to default and are never enabled here.
    switch (command) {
    case kCmdAcknowledge: return !RoomsToAcknowledge(choice, center).empty();
    case kCmdWithdrawAck:
        // Needs a room scope (site set), exactly one room and an acknowledgement for it; AckOf's
        // pointer converts to false when null.
        return !choice.scope.site.empty() && choice.rooms.size() == 1 && center.AckOf(choice.rooms.front());
    // A tab, a group or a room can get maintenance, since each scope has a tab.
    case kCmdMaintenance: return !choice.scope.tab.empty();
    case kCmdEndMaintenance: return HasOwnMaintenance(choice, center);
    default: return false;
    }
}

std::string ScopeText(const RoomScope& scope) {
    std::string text = scope.tab;
    // Each part is added on its own, so {tab "A", group "", site "1"} gives "A / 1".
    if (!scope.group.empty()) text += " / " + scope.group;
    if (!scope.site.empty()) text += " / " + scope.site;
    return text;
}

std::string CheckAckFields(const AckFields& f) {
    // With untilFixed set the hours are not checked; otherwise they must lie in 1..720, so 0 and
    // 721 both fail.
    if (!f.untilFixed && (f.hours < 1 || f.hours > kMaxAckHours)) return "IDS_MSG_ALERT_BADHOURS";
    return std::string();
}

// Returns the first problem found. Examples: fromNow with now=100 and end=100 gives BADWINDOW; a
// fixed start of 10 with end=50 at now=100 gives PASTWINDOW.
std::string CheckMaintenanceFields(const MaintenanceFields& f, Seconds now) {
    const Seconds start = f.fromNow ? now : f.start;
    if (f.end <= start) return "IDS_MSG_ALERT_BADWINDOW";
    if (f.end <= now) return "IDS_MSG_ALERT_PASTWINDOW";
    return std::string();
}

bool RunAlertCommand(int command, const AlertChoice& choice, CAlertCenter& center, IAlertDialogs& dialogs) {
    // Checks again, so a menu built before the marks changed cannot act on a choice that no longer
    // qualifies.
    if (!IsAlertCommandEnabled(command, choice, center)) return false;
    const std::string what = ScopeText(choice.scope);
    switch (command) {
    case kCmdAcknowledge: {
        AckFields fields;
        // A cancelled dialog and invalid fields both return false with nothing changed; untilFixed
        // is passed on as 0 hours, and the command counts as done only when Acknowledge returns
        // more than zero.
        if (!dialogs.EditAck(what, fields) || !CheckAckFields(fields).empty()) return false;
        // The rooms as they are when OK is pressed: one that recovered meanwhile is passed over.
        return center.Acknowledge(RoomsToAcknowledge(choice, center), fields.note,
                                  fields.untilFixed ? 0 : fields.hours) > 0;
    }
    case kCmdWithdrawAck: return center.ClearAck(choice.rooms.front());
    case kCmdMaintenance: {
        MaintenanceFields fields;
        // The dialog opens with a window from now to two hours (7200 s) later.
        fields.start = center.Now();
        fields.end = fields.start + 2 * 3600;
        // center.Now() is read again after the dialog closes, so time spent in the dialog counts
        // both for the past-window check and for a fromNow start.
        if (!dialogs.EditMaintenance(what, fields) || !CheckMaintenanceFields(fields, center.Now()).empty())
            return false;
        center.AddMaintenance(choice.scope, fields.fromNow ? center.Now() : fields.start, fields.end, fields.note,
                              fields.shutDownAnyway);
        return true;
    }
    case kCmdEndMaintenance: return center.EndMaintenance(choice.scope);
    default: return false;
    }
}

// Builds "name - fault text, since-text", then a bracketed tag. The maintenance tag needs both the
// mark and a record, and an Acknowledged mark without an ack pointer gets no tag; the note follows
// the login name after a comma only when it is not empty.
std::string PaneRoomText(const std::string& name, const RoomAlarm& alarm, const Acknowledgement* ack,
                         const Maintenance* maintenance) {
    std::string text = name + " - " + CAlarmBurst::FaultText(alarm.fault) + ", " +
                       FormatText("IDS_ALERT_SINCE", FormatAlertTime(alarm.since));
    if (alarm.mark == RoomMark::Maintenance && maintenance)
        text += " [" + LoadText("IDS_ALERT_MARK_MAINT") + "]";
    else if (alarm.mark == RoomMark::Acknowledged && ack)
        text += " [" + LoadText("IDS_ALERT_MARK_ACK") + ": " + ack->by + (ack->note.empty() ? "" : ", " + ack->note) + "]";
    return text;
}

bool IsKnown(RoomMark mark) {
    // Healthy and Alarm are not known.
    return mark == RoomMark::Acknowledged || mark == RoomMark::Maintenance;
}

PaneRoomLine PaneRoomLineOf(const std::string& shown, const RoomName& room, const CAlertCenter& center,
                            bool hideKnown) {
    const RoomAlarm* alarm = center.Find(room);
    // A room the center does not hold keeps the text it was shown with and is neither known nor
    // hidden.
    if (!alarm) return PaneRoomLine{shown, false, false};
    PaneRoomLine line;
    line.text = PaneRoomText(shown, *alarm, center.AckOf(room), center.MaintenanceOf(room));
    line.known = IsKnown(alarm->mark);
    line.hidden = hideKnown && line.known;
    return line;
}

TrayLook TrayLookOf(const AlarmCounts& counts, const std::string& title) {
    TrayLook look;
    // Worst never returns Maintenance, so counts with only maintained rooms come out Amber;
    // Healthy falls to the default.
    switch (counts.Worst()) {
    case RoomMark::Alarm: look.colour = TrayColour::Red; break;
    case RoomMark::Acknowledged: look.colour = TrayColour::Amber; break;
    default: look.colour = TrayColour::Green; break;
    }
    // The title, then a newline, then the all-clear text when all three counts are zero, else the
    // counts in the order alarms, acknowledged, maintenance.
    look.tooltip = title + "\n" +
                   (counts == AlarmCounts{} ? LoadText("IDS_ALERT_TRAY_CLEAR")
                                            : FormatText("IDS_ALERT_TRAY_COUNTS", counts.alarms, counts.acknowledged,
                                                         counts.maintenance));
    return look;
}

} // namespace talvo::alerts
