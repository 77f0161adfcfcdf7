#pragma once
// The control commands of the grid's context menu (412 to 422): one memory write per covered
// site, queued on the site's link whether or not the link is up; and "Shut down all", the
// system-power-off write to every site that has a link.
#include <cstdint>
#include <string>
#include <vector>

class CSockKELDRA;

namespace talvo::keldra {

enum SiteCommand : int {
    kCommandSystemOn = 412,
    kCommandSystemOff = 413,
    kCommandPcOn = 414,
    kCommandPcOff = 415,
    kCommandProjectorOn = 416,
    kCommandProjectorOff = 417,
    kCommandScreenUp = 418,
    kCommandScreenDown = 419,
    kCommandLiftUp = 420,
    kCommandLiftDown = 421,
    kCommandRestart = 422,
};

struct MemoryWrite {
    uint32_t address = 0;
    uint8_t data = 0;
    bool operator==(const MemoryWrite&) const = default;
};

// The write of a command for a site whose motor control byte (M_C) is motorControl; false for
// an id outside 412 to 422.
bool BuildCommandWrite(int command, uint8_t motorControl, MemoryWrite& write);
// Queues the command's write on the link. The screen and lift commands first store the changed
// M_C in the link's current record, so that the next such command builds on it.
bool SendCommand(int command, CSockKELDRA& link);

// A row of a status grid as the commands see it.
struct CommandRow {
    uint32_t key = 0;            // the row's site key
    bool groupRow = false;       // group rows are never sent to
    CSockKELDRA* link = nullptr; // none for placeholder rows and sites without a link
    std::string name;            // the site's name as the row shows it
};

// What a command reached: the sites whose link got the write, and the names of those among
// them that were not connected at that moment (their write goes out only if they answer).
struct CommandOutcome {
    int sent = 0;
    std::vector<std::string> notConnected;
};

// The selection key with nothing selected: the whole tab.
uint32_t TabSelectionKey(int tabIndex);
// The selection key of a group row: its first site row's key with the site byte 255.
uint32_t GroupSelectionKey(uint32_t firstSiteKey);
// True when a row's key falls under the selection: same kind and tab, same group unless the
// selection's group is 255, same site unless its site is 255.
bool SelectionCovers(uint32_t selection, uint32_t rowKey);

// Sends the command to every covered site row with a link, in row order.
CommandOutcome SendCommandToRows(int command, uint32_t selection, const std::vector<CommandRow>& rows);
// Queues system power off on every site row with a link (the rows of every tab), writing each
// to the debug trace; the number sent.
int ShutDownAll(const std::vector<CommandRow>& rows);

} // namespace talvo::keldra
