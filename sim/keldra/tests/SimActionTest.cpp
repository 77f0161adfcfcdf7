/*
 * Table tests of ParseScriptLine: each valid line must yield its time, controller range, action
 * kind and main value, and each blank, comment or wrong line the expected ParseResult.
 */
#include <gtest/gtest.h>

#include "sim/keldra/SimAction.h"

using namespace talvo::sim;

TEST(SimScript, ValidLines) {
    struct Row {
        const char* line;
        double at;
        int first, last;
        ActionKind kind;
        int value;
    } rows[] = {
        {"5 3 power 7", 5, 3, 3, ActionKind::Power, 7},
        {"0.5 * error 0x10", 0.5, 0, -1, ActionKind::Error, 16},
        {"2 0-4 motor 2 down", 2, 0, 4, ActionKind::Motor, 2},
        {"1 1 silent 4", 1, 1, 1, ActionKind::Silent, 0},
        {"1 1 refuse", 1, 1, 1, ActionKind::Refuse, 10},
        {"1 1 refuse 14", 1, 1, 1, ActionKind::Refuse, 14},
        {"3 2 restart", 3, 2, 2, ActionKind::Restart, 0},
        {"0 * ignore 21", 0, 0, -1, ActionKind::Ignore, 21},
        {"0 * ignore off", 0, 0, -1, ActionKind::Ignore, 0},
        {"0 * loss 20", 0, 0, -1, ActionKind::Loss, 20},
        {"0 * malformed truncated 3", 0, 0, -1, ActionKind::Malformed, 0},
        {"0 * delay 80", 0, 0, -1, ActionKind::Delay, 80},
        {"2 1 delay 40 25", 2, 1, 1, ActionKind::Delay, 40},
    };
    // In these rows "*" gives first 0 and last -1, and a single index gives first equal to last. A
    // bare "refuse" yields slot 10, "ignore off" yields 0, and "silent 4" and "malformed" leave
    // value at 0.
    for (const auto& row : rows) {
        ScriptEntry entry;
        std::string error;
        ASSERT_EQ(ParseScriptLine(row.line, entry, &error), ParseResult::Entry) << row.line << ": " << error;
        EXPECT_EQ(entry.atSeconds, row.at) << row.line;
        EXPECT_EQ(entry.first, row.first) << row.line;
        EXPECT_EQ(entry.last, row.last) << row.line;
        EXPECT_EQ(entry.action.kind, row.kind) << row.line;
        EXPECT_EQ(entry.action.value, row.value) << row.line;
    }
    // The table has no columns for fault, count and amount, so these two lines are parsed again
    // and checked on their own.
    ScriptEntry malformed;
    // A null error pointer is accepted when the reason is not wanted.
    ParseScriptLine("0 * malformed truncated 3", malformed, nullptr);
    EXPECT_EQ(malformed.action.fault, ReplyFault::Truncated);
    EXPECT_EQ(malformed.action.count, 3);
    ScriptEntry jitter;
    ParseScriptLine("2 1 delay 40 25", jitter, nullptr);
    EXPECT_EQ(jitter.action.amount, 25);
}

TEST(SimScript, BlankAndWrongLines) {
    struct Row {
        const char* name;
        const char* line;
        ParseResult result;
    } rows[] = {
        {"an empty line is blank", "", ParseResult::Blank},
        {"a comment is blank", "# 5 3 power 7", ParseResult::Blank},
        {"a missing action is wrong", "5 3", ParseResult::Error},
        {"a negative time is wrong", "-1 3 power 7", ParseResult::Error},
        {"an unknown action is wrong", "1 1 dance", ParseResult::Error},
        {"a power value above a byte is wrong", "1 1 power 300", ParseResult::Error},
        {"a motor other than 1 or 2 is wrong", "1 1 motor 3 up", ParseResult::Error},
        {"a refusal below slot 10 is wrong", "1 1 refuse 9", ParseResult::Error},
        {"a reversed range is wrong", "1 5-2 speak", ParseResult::Error},
        {"an unknown fault is wrong", "1 1 malformed sideways", ParseResult::Error},
        {"a loss above 100 is wrong", "1 1 loss 101", ParseResult::Error},
        {"a delay without milliseconds is wrong", "1 1 delay", ParseResult::Error},
        {"a negative delay is wrong", "1 1 delay -5", ParseResult::Error},
        {"a delay above a minute is wrong", "1 1 delay 60001", ParseResult::Error},
        {"a jitter that is no number is wrong", "1 1 delay 5 soon", ParseResult::Error},
    };
    // The wrong rows mark the bounds: power fits a byte, the motor is 1 or 2, a refused slot is at
    // least 10, loss is at most 100, and a delay is 0 to 60000 ms with an optional numeric jitter.
    for (const auto& row : rows) {
        ScriptEntry entry;
        EXPECT_EQ(ParseScriptLine(row.line, entry, nullptr), row.result) << row.name;
    }
}
