#pragma once
// What the grid's and the error pane's menus offer about alarms, without a toolkit: the
// commands, when each is enabled for a choice of rooms, the fields of the acknowledge and
// maintenance dialogs with their checks, the error pane's line of a room and the tray's look.
#include <optional>
#include <string>
#include <vector>

#include "manager/alerts/AlertCenter.h"

namespace talvo::alerts {

enum AlertCommandId : int {
    kCmdAcknowledge = 440,    // the faulty rooms of the choice
    kCmdWithdrawAck = 441,    // the room's acknowledgement
    kCmdMaintenance = 442,    // maintenance for the room, group or tab
    kCmdEndMaintenance = 443, // ends the maintenance of exactly that room, group or tab
    kCmdHideKnown = 444,      // the error pane leaves acknowledged and maintained rooms out
};

struct AlertMenuEntry {
    int id;
    const char* textKey;
};
// The entries the grid's and the error pane's menus add, in order.
const std::vector<AlertMenuEntry>& AlertMenu();

// What the menu is about: a tab, group or room and the rooms under it.
struct AlertChoice {
    RoomScope scope;
    std::vector<RoomName> rooms;
};
bool IsAlertCommandEnabled(int command, const AlertChoice& choice, const CAlertCenter& center);
// The rooms of the choice whose alarms an acknowledgement would quiet.
std::vector<RoomName> RoomsToAcknowledge(const AlertChoice& choice, const CAlertCenter& center);
// "Hanbit Hall / 2F / 201", "Hanbit Hall / 2F", "Hanbit Hall".
std::string ScopeText(const RoomScope& scope);

struct AckFields {
    std::string note;
    bool untilFixed = true;
    int hours = 4;
};
inline constexpr int kMaxAckHours = 24 * 30;
// The language key of what is wrong with the fields ("" when they are fine).
std::string CheckAckFields(const AckFields& fields);

struct MaintenanceFields {
    std::string note;
    bool fromNow = true;
    Seconds start = 0, end = 0; // start is ignored from now
    bool shutDownAnyway = false;
};
std::string CheckMaintenanceFields(const MaintenanceFields& fields, Seconds now);

// The dialogs the window shows for the commands; true on OK with the fields filled in.
class IAlertDialogs {
public:
    virtual ~IAlertDialogs() = default;
    virtual bool EditAck(const std::string& what, AckFields& fields) = 0;
    virtual bool EditMaintenance(const std::string& what, MaintenanceFields& fields) = 0;
};

// Runs a command for a choice: asks through the dialogs, then tells the center. False when
// nothing was done (disabled, cancelled).
bool RunAlertCommand(int command, const AlertChoice& choice, CAlertCenter& center, IAlertDialogs& dialogs);

// The error pane's line of a faulty room: its name, what is wrong, since when, and whether it
// is acknowledged (by whom) or in maintenance.
std::string PaneRoomText(const std::string& name, const RoomAlarm& alarm, const Acknowledgement* ack,
                         const Maintenance* maintenance);
// Whether the error pane leaves the room out when known rooms are hidden.
bool IsKnown(RoomMark mark);
// What the error pane shows for a listed room (shown: its name and reason as the pane lists
// it): the line, whether it carries the check mark of a known room, and whether it is left out
// while known rooms are hidden. A room without an alarm keeps its plain line.
struct PaneRoomLine {
    std::string text;
    bool known = false;
    bool hidden = false;
};
PaneRoomLine PaneRoomLineOf(const std::string& shown, const RoomName& room, const CAlertCenter& center,
                            bool hideKnown);

// The tray icon's colour and tooltip.
enum class TrayColour { Green, Amber, Red };
struct TrayLook {
    TrayColour colour = TrayColour::Green;
    std::string tooltip;
};
TrayLook TrayLookOf(const AlarmCounts& counts, const std::string& title);

} // namespace talvo::alerts
