/*
 * Turns the grid's context-menu command ids into single memory writes and queues them on site
 * links. BuildCommandWrite maps power, projector and restart commands to fixed address and value
 * pairs, and the screen and lift commands to a rewritten motor control byte. SendCommand reads
 * that byte from the link's current record and stores the result back before queueing.
 * SelectionCovers compares site keys byte by byte, so that a tab or group selection reaches the
 * rows under it; SendCommandToRows and ShutDownAll walk the rows, skipping group rows and rows
 * without a link.
 */
#include "manager/link/SiteCommands.h"

#include "common/StartupUtils.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/link/SockKELDRA.h"
#include "manager/model/SiteKey.h"

namespace talvo::keldra {
namespace {

// Screen and lift commands: the M_C bits to clear and to set.
bool MotorBits(int command, uint8_t& clear, uint8_t& set) {
    switch (command) {
    case kCommandScreenUp:
        clear = kMcMotor1Down, set = kMcMotor1Up;
        return true;
    case kCommandScreenDown:
        clear = kMcMotor1Up, set = kMcMotor1Down;
        return true;
    case kCommandLiftUp:
        clear = kMcMotor2Down, set = kMcMotor2Up;
        return true;
    case kCommandLiftDown:
        clear = kMcMotor2Up, set = kMcMotor2Down;
        return true;
    default:
        return false;
    }
}

} // namespace

bool BuildCommandWrite(int command, uint8_t motorControl, MemoryWrite& write) {
    uint8_t clear = 0, set = 0;
    if (MotorBits(command, clear, set)) {
        // Every other M_C bit is kept: for ScreenUp, kMcMotor1Down is cleared and kMcMotor1Up set.
        write = {kAddrMotorControl, static_cast<uint8_t>((motorControl & ~clear) | set)};
        return true;
    }
    switch (command) {
    case kCommandSystemOn:
        write = {kAddrSystemPower, 1};
        return true;
    case kCommandSystemOff:
        write = {kAddrSystemPower, 0};
        return true;
    case kCommandPcOn:
        write = {kAddrPcPower, 1};
        return true;
    case kCommandPcOff:
        write = {kAddrPcPower, 0};
        return true;
    case kCommandProjectorOn:
        write = {kAddrProjectorPower, kProjectorOn};
        return true;
    case kCommandProjectorOff:
        write = {kAddrProjectorPower, kProjectorOff};
        return true;
    case kCommandRestart:
        write = {kAddrRestart, 1};
        return true;
    default:
        return false;
    }
}

bool SendCommand(int command, CSockKELDRA& link) {
    MemoryWrite write;
    if (!BuildCommandWrite(command, link.GetCurrentRecord()[kOffMc], write)) return false;
    // Stored before queueing, so that a second screen or lift command sent before any status reply
    // starts from this byte, not the old one.
    if (write.address == kAddrMotorControl) link.SetMotorControl(write.data);
    link.QueueMemoryWrite(write.address, write.data);
    return true;
}

uint32_t TabSelectionKey(int tabIndex) {
    return MakeSiteKey(tabIndex, -1, -1);
}

uint32_t GroupSelectionKey(uint32_t firstSiteKey) {
    // Keeps the kind, tab and group bytes and marks the site byte as the whole level.
    return (firstSiteKey & 0xFFFFFF00u) | kSiteKeyWholeLevel;
}

bool SelectionCovers(uint32_t selection, uint32_t rowKey) {
    // A selection from TabSelectionKey has group and site 255, so only this test can exclude a row
    // of that tab.
    if ((selection >> 16) != (rowKey >> 16)) return false; // kind and tab
    uint8_t group = (selection >> 8) & 0xFF, site = selection & 0xFF;
    if (group != kSiteKeyWholeLevel && group != ((rowKey >> 8) & 0xFF)) return false;
    return site == kSiteKeyWholeLevel || site == (rowKey & 0xFF);
}

CommandOutcome SendCommandToRows(int command, uint32_t selection, const std::vector<CommandRow>& rows) {
    CommandOutcome outcome;
    for (const CommandRow& row : rows) {
        if (row.groupRow || !row.link || !SelectionCovers(selection, row.key)) continue;
        if (!SendCommand(command, *row.link)) continue;
        ++outcome.sent;
        // Such a site still counts as sent, because its write stays queued on the link.
        if (!row.link->IsConnected()) outcome.notConnected.push_back(row.name);
    }
    return outcome;
}

int ShutDownAll(const std::vector<CommandRow>& rows) {
    int sent = 0;
    for (const CommandRow& row : rows) {
        if (row.groupRow || !row.link) continue;
        SiteKeyParts key = SplitSiteKey(row.key);
        Trace("전원제어 _id=%d, _m=%d, _g=%d, _s=%d\n", key.type, key.model, key.group, key.site);
        row.link->QueueMemoryWrite(kAddrSystemPower, 0);
        ++sent;
    }
    return sent;
}

} // namespace talvo::keldra
