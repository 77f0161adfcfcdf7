// Times typed into the options dialog's time fields land as typed.
#include <gtest/gtest.h>

#include "manager/dialogs/TimeTyping.h"

using talvo::dialogs::TimeTyping;
using talvo::dialogs::TypeIntoTime;

namespace {

// Types the keys from the cursor on; the field as it ends.
TimeTyping TypeAll(std::string text, int cursor, const std::string& keys) {
    // Starts as accepted and keeps only the text and cursor after each key, so a refused key
    // leaves the field as TypeIntoTime returned it and typing goes on.
    TimeTyping state{text, cursor, true};
    for (char key : keys) {
        TimeTyping next = TypeIntoTime(state.text, state.cursor, key);
        state.text = next.text;
        state.cursor = next.cursor;
    }
    return state;
}

}  // namespace

// Each row types over a full time from cursor 0. Colons typed where a colon stands are passed
// over, and omitted colons are filled in. Fields not reached keep their old digits, and digits
// after the last field are refused.
TEST(TimeTyping, TimesTypedFromTheFirstDigitLandAsTyped) {
    const struct {
        const char* name;
        const char* before;
        const char* keys;
        const char* after;
    } rows[] = {
        {"22:00:00 over the default 23:59:59", "23:59:59", "22:00:00", "22:00:00"},
        {"without colons", "23:59:59", "220000", "22:00:00"},
        {"an early morning time", "23:59:59", "07:05:09", "07:05:09"},
        {"only the hour and minutes", "23:59:59", "18:30", "18:30:59"},
        {"a single hour digit then a colon", "23:59:59", "7:15:00", "07:15:00"},
        {"single digits everywhere", "23:59:59", "7:8:9", "07:08:09"},
        {"the last second of the day", "00:00:00", "23:59:59", "23:59:59"},
        {"extra digits after the last field are refused", "00:00:00", "12:34:5678", "12:34:56"},
    };
    for (const auto& row : rows) EXPECT_EQ(TypeAll(row.before, 0, row.keys).text, row.after) << row.name;
}

// All rows start from "12:34:56". A first digit too large to start a two-digit value gets a
// leading zero, and the cursor jumps to the next field: '3' at the hour gives 03 with the cursor
// at 3.
TEST(TimeTyping, DigitsThatMakeNoTimeAreRefusedAndTheFieldKeepsItsTime) {
    const struct {
        const char* name;
        int cursor;
        char key;
        bool accepted;
        const char* after;
        int cursorAfter;
    } rows[] = {
        {"hour 3 can only be 03", 0, '3', true, "03:34:56", 3},
        {"hour 2 starts 20", 0, '2', true, "20:34:56", 1},
        {"the second hour digit overwrites", 1, '3', true, "13:34:56", 3},
        {"minute 6 can only be 06", 3, '6', true, "12:06:56", 6},
        {"second 9 can only be 09 and ends the field", 6, '9', true, "12:34:09", 8},
        {"a second field starts at its first digit", 6, '5', true, "12:34:50", 7},
        {"a digit before a colon goes to the next field", 2, '4', true, "12:40:56", 4},
        {"a letter is refused", 0, 'x', false, "12:34:56", 0},
        {"a colon ends the field being typed", 1, ':', true, "12:34:56", 3},
        {"a colon at the start of a field changes nothing", 3, ':', true, "12:34:56", 3},
        {"a colon in the last field stays", 7, ':', false, "12:34:56", 7},
        {"nothing after the end", 8, '1', false, "12:34:56", 8},
    };
    for (const auto& row : rows) {
        TimeTyping out = TypeIntoTime("12:34:56", row.cursor, row.key);
        EXPECT_EQ(out.accepted, row.accepted) << row.name;
        EXPECT_EQ(out.text, row.after) << row.name;
        EXPECT_EQ(out.cursor, row.cursorAfter) << row.name;
    }
    // Text that is not a time takes no digit at all.
    EXPECT_FALSE(TypeIntoTime("not a time", 0, '1').accepted);
    // With first hour digit 2, a second digit 4 would make hour 24, so the key is refused and the
    // text stays.
    const TimeTyping hour24 = TypeIntoTime("20:34:56", 1, '4');
    EXPECT_FALSE(hour24.accepted) << "hour 24 is no hour";
    EXPECT_EQ(hour24.text, "20:34:56");
}
