/*
 * Builds the short change texts the headless monitor prints. Link changes map to a fixed phrase
 * per kind. For two status records it lists, joined by ", ", the power, motor and error flags that
 * differ, always in that order. The raw motor-control byte is reported only when nothing else
 * changed. Both records are read through the protocol's byte offsets, so they must share its
 * layout.
 */
#include "manager/headless/SiteChangeText.h"

#include <cstdio>

namespace talvo::headless {

using namespace keldra;

namespace {
// Puts ", " only between parts, so the first part has no leading separator.
void Add(std::string& text, const std::string& part) {
    if (!text.empty()) text += ", ";
    text += part;
}

// Any nibble other than the up and down values reads as "stopped".
const char* MotorText(uint8_t nibble) {
    if (nibble == kMotorUp) return "up";
    if (nibble == kMotorDown) return "down";
    return "stopped";
}
}  // namespace

// Kinds other than these three fall to the default and give an empty string.
std::string DescribeLinkChange(LinkChange change) {
    switch (change) {
    case LinkChange::LinkUp: return "link up";
    case LinkChange::ConnectionFailed: return "connection failed";
    case LinkChange::LinkLost: return "link lost";
    default: return {};
    }
}

std::string DescribeStatusChange(const StatusRecord& previous, const StatusRecord& current) {
    // The order of these tables fixes the order of the texts, e.g. system before PC before
    // projector.
    static const struct {
        uint8_t bit;
        const char* name;
    } kPower[] = {{kPwrSystem, "system"}, {kPwrPc, "PC"}, {kPwrProjector, "projector"}};
    static const struct {
        uint8_t bit;
        const char* name;
    } kErrors[] = {{kErrProjector, "projector"}, {kErrKeypad, "keypad"}, {kErrAmplifier, "amplifier"},
                   {kErrMemory, "memory"}};
    std::string text;
    for (const auto& p : kPower) {
        bool was = previous[kOffPwr] & p.bit, is = current[kOffPwr] & p.bit;
        if (was != is) Add(text, std::string(p.name) + (is ? " on" : " off"));
    }
    const char* motors[] = {"screen", "lift"};
    // The motor byte holds two 4-bit states, the screen in the low nibble (m = 0) and the lift in
    // the high one (m = 1); for a byte of 0x21 the screen nibble is 0x1 and the lift nibble 0x2.
    for (int m = 0; m < 2; ++m) {
        uint8_t was = (previous[kOffMs] >> (4 * m)) & 0x0F, is = (current[kOffMs] >> (4 * m)) & 0x0F;
        if (was != is) Add(text, std::string(motors[m]) + " " + MotorText(is));
    }
    // A newly set bit gives "NAME error", a newly cleared one "NAME error cleared".
    for (const auto& e : kErrors) {
        bool was = previous[kOffErr] & e.bit, is = current[kOffErr] & e.bit;
        if (was != is) Add(text, std::string(e.name) + (is ? " error" : " error cleared"));
    }
    // The motor-control byte is a fallback, printed in hex only when no flag above changed, e.g.
    // 0x0A gives "motor control 0x0A"; at most 18 characters, so 32 bytes suffice.
    if (text.empty() && previous[kOffMc] != current[kOffMc]) {
        char mc[32];
        std::snprintf(mc, sizeof(mc), "motor control 0x%02X", current[kOffMc]);
        text = mc;
    }
    return text;
}

}  // namespace talvo::headless
