#pragma once
// Scripted activity and faults of simulated KELDRA controllers.
//
// One script line:  <seconds> <who> <action> [arguments]
//   seconds  time after the simulator started (fractions allowed)
//   who      a controller index (0-based), a range "3-7", or "*" for every controller
// Actions:
//   power <bits>                 PWR byte: 1 system, 2 PC, 4 projector
//   error <bits>                 ERR byte: 1 projector, 2 amplifier, 4 keypad, 16 memory
//   motor <1|2> <up|down|stop>   screen (1) or lift (2), as the motor control byte would
//   silent [seconds]             answer nothing (for ever without seconds, until "speak")
//   speak                        answer again
//   refuse [slot]                connection replies carry a slot of 10 or more (default 10)
//   accept                       connection replies carry the controller's slot again
//   restart                      silent for the restart time, then back with a new slot
//   slot <n>                     the slot number handed out from now on
//   malformed <kind> [count]     spoil the next count replies (all without count); kinds:
//                                badsum, badend, truncated, unknown, garbage, double, off
//   ignore <code|off>            leave requests with that code unanswered (e.g. 21)
//   loss <percent>               drop that share of received and pushed datagrams
//   delay <ms> [jitter ms]       send every reply and push that much later (plus a random
//                                part up to the jitter), as a slow network would
//   activity <per minute>        random status changes at that mean rate (0 stops them)
//   push <on|off>                send the status record to the managers when it changes
//                                (on, the default), or only when asked for it (off)
// Blank lines and lines starting with '#' are ignored.
#include <cstdint>
#include <string>
#include <vector>

namespace talvo::sim {

enum class ActionKind {
    Power,
    Error,
    Motor,
    Silent,
    Speak,
    Refuse,
    Accept,
    Restart,
    Slot,
    Malformed,
    Ignore,
    Loss,
    Activity,
    Push,
    Delay,
};

enum class ReplyFault { None, BadChecksum, BadEndMark, Truncated, UnknownCode, Garbage, TwoMessages };

enum class MotorCommand { Up, Down, Stop };

struct SimAction {
    ActionKind kind = ActionKind::Speak;
    int value = 0; // bits, motor number, slot, code (0 = off), percent, push (1 on, 0 off), delay in ms
    MotorCommand motor = MotorCommand::Stop;
    double amount = 0; // seconds of silence (0 = for ever), activity per minute, jitter in ms
    ReplyFault fault = ReplyFault::None;
    int count = -1; // replies to spoil, -1 = until "malformed off"
};

struct ScriptEntry {
    double atSeconds = 0;
    int first = 0;
    int last = -1; // -1: up to the last controller
    SimAction action;
};

enum class ParseResult { Entry, Blank, Error };

// Parses one script line; error receives a reason for ParseResult::Error.
ParseResult ParseScriptLine(const std::string& line, ScriptEntry& entry, std::string* error);
// Parses the action words (from the action name on).
bool ParseAction(const std::vector<std::string>& words, SimAction& action, std::string* error);
// Reads a whole script file; false with the line number in error when a line is wrong.
bool LoadScriptFile(const std::string& path, std::vector<ScriptEntry>& entries, std::string* error);

} // namespace talvo::sim
