/*
 * Turns script text into ScriptEntry values. ParseScriptLine splits a line into words, reads the
 * time and the controller range, and hands the remaining words to ParseAction, which fills a
 * SimAction for the named action. LoadScriptFile runs ParseScriptLine over each line of a file and
 * stops at the first bad one. Each helper accepts or rejects one word and reports failure by
 * returning false.
 */
#include "sim/keldra/SimAction.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace talvo::sim {

namespace {
// Returns false so callers can write "return Fail(...)"; a null error only drops the reason.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Base 0 lets strtol read "0x15" as 21 and a leading 0 as octal. Trailing text, or a value outside
// ±1000000, rejects the word and leaves value untouched.
bool ParseInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0' || v < -1000000 || v > 1000000) return false;
    value = static_cast<int>(v);
    return true;
}

// Rejects trailing text and negative numbers; unlike ParseInt it writes value even when it then
// fails.
bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && value >= 0;
}

bool ParseByte(const std::string& text, int& value) {
    return ParseInt(text, value) && value >= 0 && value <= 255;
}

// A leading minus such as "-3" finds the dash at 0, so the empty left part fails ParseInt and the
// word is rejected; "7-3" fails the order check. first and last may already be written when the
// check fails.
bool ParseWho(const std::string& text, int& first, int& last) {
    if (text == "*") {
        first = 0;
        last = -1;
        return true;
    }
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseInt(text, first) || first < 0) return false;
        last = first;
        return true;
    }
    return ParseInt(text.substr(0, dash), first) && ParseInt(text.substr(dash + 1), last) && first >= 0 &&
           last >= first;
}

bool ParseFault(const std::string& text, ReplyFault& fault) {
    static const struct {
        const char* name;
        ReplyFault fault;
    } kFaults[] = {{"off", ReplyFault::None},
                   {"badsum", ReplyFault::BadChecksum},
                   {"badend", ReplyFault::BadEndMark},
                   {"truncated", ReplyFault::Truncated},
                   {"unknown", ReplyFault::UnknownCode},
                   {"garbage", ReplyFault::Garbage},
                   {"double", ReplyFault::TwoMessages}};
    for (const auto& f : kFaults) {
        if (text == f.name) {
            fault = f.fault;
            return true;
        }
    }
    return false;
}
} // namespace

// Resets action first, so every field an action does not read keeps its SimAction default, e.g.
// count -1 or amount 0. Words after those an action reads are not checked.
bool ParseAction(const std::vector<std::string>& words, SimAction& action, std::string* error) {
    if (words.empty()) return Fail(error, "no action");
    const std::string& name = words[0];
    auto arg = [&](size_t i) -> std::string { return i < words.size() ? words[i] : std::string(); };
    action = SimAction{};
    if (name == "power" || name == "error") {
        action.kind = name == "power" ? ActionKind::Power : ActionKind::Error;
        if (!ParseByte(arg(1), action.value)) return Fail(error, name + " needs a byte value");
    } else if (name == "motor") {
        action.kind = ActionKind::Motor;
        if (!ParseInt(arg(1), action.value) || (action.value != 1 && action.value != 2))
            return Fail(error, "motor needs 1 or 2");
        std::string dir = arg(2);
        if (dir == "up")
            action.motor = MotorCommand::Up;
        else if (dir == "down")
            action.motor = MotorCommand::Down;
        else if (dir == "stop")
            action.motor = MotorCommand::Stop;
        else
            return Fail(error, "motor needs up, down or stop");
    } else if (name == "silent") {
        action.kind = ActionKind::Silent;
        // Without a number, amount stays 0, which SimAction reads as silence for ever; "silent 0"
        // means the same.
        if (words.size() > 1 && !ParseNumber(arg(1), action.amount)) return Fail(error, "silent needs seconds");
    } else if (name == "speak") {
        action.kind = ActionKind::Speak;
    } else if (name == "refuse") {
        action.kind = ActionKind::Refuse;
        // This is the slot used when no argument is given; an explicit value under 10 is rejected.
        action.value = 10;
        if (words.size() > 1 && (!ParseByte(arg(1), action.value) || action.value < 10))
            return Fail(error, "refuse needs a slot of 10 or more");
    } else if (name == "accept") {
        action.kind = ActionKind::Accept;
    } else if (name == "restart") {
        action.kind = ActionKind::Restart;
    } else if (name == "slot") {
        action.kind = ActionKind::Slot;
        if (!ParseByte(arg(1), action.value)) return Fail(error, "slot needs a byte value");
    } else if (name == "malformed") {
        action.kind = ActionKind::Malformed;
        if (!ParseFault(arg(1), action.fault)) return Fail(error, "unknown malformed kind '" + arg(1) + "'");
        // Without a count, the default -1 spoils replies until "malformed off".
        if (words.size() > 2 && (!ParseInt(arg(2), action.count) || action.count < 1))
            return Fail(error, "malformed needs a positive count");
    } else if (name == "ignore") {
        action.kind = ActionKind::Ignore;
        // "ignore off" leaves value at the reset 0, which means off; a byte such as 21 selects
        // that request code.
        if (arg(1) != "off" && !ParseByte(arg(1), action.value)) return Fail(error, "ignore needs a code or off");
    } else if (name == "loss") {
        action.kind = ActionKind::Loss;
        if (!ParseInt(arg(1), action.value) || action.value < 0 || action.value > 100)
            return Fail(error, "loss needs a percentage");
    } else if (name == "push") {
        action.kind = ActionKind::Push;
        if (arg(1) != "on" && arg(1) != "off") return Fail(error, "push needs on or off");
        action.value = arg(1) == "on" ? 1 : 0;
    } else if (name == "delay") {
        action.kind = ActionKind::Delay;
        if (!ParseInt(arg(1), action.value) || action.value < 0 || action.value > 60000)
            return Fail(error, "delay needs milliseconds (0 to 60000)");
        if (words.size() > 2 && (!ParseNumber(arg(2), action.amount) || action.amount > 60000))
            return Fail(error, "delay's jitter needs milliseconds (0 to 60000)");
    } else if (name == "activity") {
        action.kind = ActionKind::Activity;
        if (!ParseNumber(arg(1), action.amount)) return Fail(error, "activity needs changes per minute");
    } else {
        return Fail(error, "unknown action '" + name + "'");
    }
    return true;
}

ParseResult ParseScriptLine(const std::string& line, ScriptEntry& entry, std::string* error) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    // Words come from >>, so none is empty; a first word starting with '#' makes the whole line a
    // comment, even after leading spaces.
    if (words.empty() || words[0][0] == '#') return ParseResult::Blank;
    if (words.size() < 3) {
        Fail(error, "expected: <seconds> <who> <action> [arguments]");
        return ParseResult::Error;
    }
    entry = ScriptEntry{};
    if (!ParseNumber(words[0], entry.atSeconds)) {
        Fail(error, "bad time '" + words[0] + "'");
        return ParseResult::Error;
    }
    if (!ParseWho(words[1], entry.first, entry.last)) {
        Fail(error, "bad controller '" + words[1] + "'");
        return ParseResult::Error;
    }
    // Drops the time and controller words so ParseAction finds the action name at words[0].
    words.erase(words.begin(), words.begin() + 2);
    return ParseAction(words, entry.action, error) ? ParseResult::Entry : ParseResult::Error;
}

// Appends to entries without clearing it, so several files add up; entries read before a bad line
// remain.
bool LoadScriptFile(const std::string& path, std::vector<ScriptEntry>& entries, std::string* error) {
    std::ifstream in(path);
    if (!in) return Fail(error, "cannot read " + path);
    std::string line;
    // number counts every line, blank and comment lines included, so the reported number matches
    // the file.
    for (int number = 1; std::getline(in, line); ++number) {
        ScriptEntry entry;
        std::string reason;
        ParseResult result = ParseScriptLine(line, entry, &reason);
        if (result == ParseResult::Error) return Fail(error, path + ":" + std::to_string(number) + ": " + reason);
        if (result == ParseResult::Entry) entries.push_back(entry);
    }
    return true;
}

} // namespace talvo::sim
