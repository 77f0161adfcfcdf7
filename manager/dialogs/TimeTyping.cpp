#include "manager/dialogs/TimeTyping.h"

namespace talvo::dialogs {

namespace {

constexpr int kLength = 8;  // "HH:MM:SS"

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsTime(const std::string& text) {
    if (static_cast<int>(text.size()) != kLength || text[2] != ':' || text[5] != ':') return false;
    const int limits[] = {24, 60, 60};
    for (int field = 0; field < 3; ++field) {
        const char high = text[field * 3], low = text[field * 3 + 1];
        if (!IsDigit(high) || !IsDigit(low) || (high - '0') * 10 + (low - '0') >= limits[field]) return false;
    }
    return true;
}

}  // namespace

TimeTyping TypeIntoTime(const std::string& text, int cursor, char typed) {
    TimeTyping out{text, cursor < 0 ? 0 : cursor > kLength ? kLength : cursor, false};
    if (!IsTime(text)) return out;
    if (typed == ':') {
        // Ends the field being typed: on to the start of the next one.
        if (out.cursor % 3 == 0) {
            out.accepted = out.cursor < kLength;
        } else if (out.cursor < 6) {
            out.cursor = out.cursor < 3 ? 3 : 6;
            out.accepted = true;
        }
        return out;
    }
    if (!IsDigit(typed)) return out;
    int at = out.cursor;
    if (at == 2 || at == 5) ++at;  // a digit typed before a colon belongs to the next field
    if (at >= kLength) return out;
    std::string next = text;
    int after = at + 1;
    if (at % 3 == 0) {
        // A new field: "2" is 20 until the second digit; "7" can only be 07.
        const char highest = at == 0 ? '2' : '5';
        if (typed <= highest) {
            next[at] = typed;
            next[at + 1] = '0';
        } else {
            next[at] = '0';
            next[at + 1] = typed;
            after = at + 2;
        }
    } else {
        next[at] = typed;
    }
    if (!IsTime(next)) return out;
    out.text = next;
    out.cursor = after == 2 || after == 5 ? after + 1 : after;
    out.accepted = true;
    return out;
}

}  // namespace talvo::dialogs
