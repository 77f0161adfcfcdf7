/*
 * Parses one text command and applies it either to every simulator or, after an "@K" prefix, to
 * the K-th only. ApplyTo maps each verb to one setter on the controller, the serial port, the
 * network port or the boot loader.
 */
#include "sim/dunvel/SimCommands.h"

#include <sstream>

namespace talvo::sim {

namespace {
bool ApplyTo(CDunvelSimulator& sim, const std::string& verb, std::istringstream& in, std::string* error) {
    std::string word;
    long a = 0, b = 0;
    // Each verb reads its arguments inside its own condition, so a verb whose arguments are
    // missing falls through to the error branch. Any word other than "on" turns the setting off.
    if (verb == "silent" && in >> word) {
        sim.Controller().SetSilent(word == "on");
    } else if (verb == "corrupt" && in >> a) {
        sim.Controller().CorruptNextReplies(static_cast<int>(a));
    } else if (verb == "split" && in >> word) {
        sim.Serial().SetSplitReplies(word == "on");
    } else if (verb == "garbage" && in >> word) {
        sim.Serial().SetGarbageBeforeReplies(word == "on");
    } else if (verb == "baud" && in >> word) {
        // Both "off" and a word atoi cannot parse give baud 0, which turns pacing off.
        sim.Serial().SetBaud(word == "off" ? 0 : std::atoi(word.c_str()));
    } else if (verb == "status") {
        // Up to eight hex bytes are read, and the missing ones stay zero. For example, "status 1
        // ff" sets 0x01 and 0xFF and zeroes the other six bytes.
        std::array<uint8_t, 8> status{};
        for (auto& byte : status) {
            if (!(in >> std::hex >> a)) break;
            byte = static_cast<uint8_t>(a);
        }
        sim.Controller().SetStatus(status);
    } else if (verb == "push-status") {
        sim.Serial().Push(sim.Controller().StatusFrame());
    } else if (verb == "slot" && in >> word) {
        sim.Net().SetForcedSlot(word == "auto" ? -1 : std::atoi(word.c_str()));
    } else if (verb == "refuse-record" && in >> a >> b) {
        sim.BootLoader().RefuseRecord(static_cast<int>(a), static_cast<int>(b));
    } else if (verb == "boot-silent-after" && in >> a) {
        sim.BootLoader().SilentAfter(static_cast<int>(a));
    } else if (verb == "double-answer" && in >> a) {
        sim.BootLoader().DoubleAnswerAt(static_cast<int>(a));
    } else if (verb == "boot-idle" && in >> a) {
        sim.Serial().SetBootLoaderIdle(std::chrono::milliseconds(a));
    } else {
        if (error) *error = "unknown or incomplete command: " + verb;
        return false;
    }
    return true;
}
} // namespace

bool ApplySimCommand(const std::string& line, const std::vector<CDunvelSimulator*>& simulators, std::string* error) {
    std::istringstream in(line);
    std::string verb;
    if (!(in >> verb)) return true; // an empty line
    std::vector<CDunvelSimulator*> targets = simulators;
    if (verb[0] == '@') {
        // "@x" parses to 0 and fails the range check, while "@2" picks simulators[1].
        size_t index = static_cast<size_t>(std::atoi(verb.c_str() + 1));
        if (index < 1 || index > simulators.size()) {
            if (error) *error = "no simulator " + verb;
            return false;
        }
        targets = {simulators[index - 1]};
        // A bare "@K" with no verb after it succeeds without doing anything.
        if (!(in >> verb)) return true;
    }
    std::string rest;
    // The arguments are kept as text and parsed again for each target, because one shared stream
    // would be used up by the first simulator.
    std::getline(in, rest);
    // With no simulators the loop does nothing, so any verb, known or not, reports success.
    for (CDunvelSimulator* sim : targets) {
        std::istringstream args(rest);
        if (!ApplyTo(*sim, verb, args, error)) return false;
    }
    return true;
}

} // namespace talvo::sim
