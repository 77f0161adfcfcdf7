#pragma once
// Typing a time of day into an "HH:MM:SS" field as written on paper: each digit overwrites the
// digit at the cursor and moves on (over the colons). The first digit of a field sets the
// field to that digit and a zero, or, when no two-digit value starts with it (hour 3 to 9,
// minute or second 6 to 9), to a zero and that digit, and moves to the next field. A colon
// ends the field being typed (at the start of a field it changes nothing). A digit that
// would make no time (hour 24 or more) is refused, so the field always shows the time it holds.
#include <string>

namespace talvo::dialogs {

struct TimeTyping {
    std::string text;  // "HH:MM:SS"
    int cursor = 0;    // 0 to 8
    bool accepted = false;
};

// The field after the character was typed at the cursor; text must be "HH:MM:SS".
TimeTyping TypeIntoTime(const std::string& text, int cursor, char typed);

}  // namespace talvo::dialogs
