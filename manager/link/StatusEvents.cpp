/*
 * Compares a link's previous and current status records and turns each difference into a SiteEvent
 * that pairs a text key with its category's key. A link marker in byte 0 is classified first; when
 * present it yields one connection event and asks the caller to clear both markers. Otherwise the
 * power bits, the two motor nibbles and the watched error bits are compared in the fixed order of
 * the tables below. AllSiteEvents lists the same keys in that order and is built once, and
 * ComputeSiteState folds the connection flag and the watched error bits into one number.
 */
#include "manager/link/StatusEvents.h"

#include <cstring>

#include "manager/link/LinkMarkers.h"

namespace talvo::keldra {
namespace {

// One status bit to watch: the record byte at offset, the bit under mask, the key used when the
// bit turns on and the key used when it turns off, and the category that files the event.
struct BitEvent {
    std::size_t offset;
    uint8_t mask;
    const char* setKey;
    const char* clearedKey;
    EventCategory category;
};

// Power bits in their order, then (after the motors) the error bits in theirs.
constexpr BitEvent kPowerEvents[] = {
    {kOffPwr, kPwrSystem, "IDS_LOG_SYSTEM_ON", "IDS_LOG_SYSTEM_OFF", EventCategory::SystemPower},
    {kOffPwr, kPwrPc, "IDS_LOG_PC_ON", "IDS_LOG_PC_OFF", EventCategory::PcPower},
    {kOffPwr, kPwrProjector, "IDS_LOG_PROJ_ON", "IDS_LOG_PROJ_OFF", EventCategory::ProjectorPower},
};
// Error bits are compared only when DetectEvents' watchedErrorBits has the same mask set; a bit
// turning on reports an error and a bit turning off reports a recovery.
constexpr BitEvent kErrorEvents[] = {
    {kOffErr, kErrProjector, "IDS_LOG_PROJ_ERROR", "IDS_LOG_PROJ_RECOVERY", EventCategory::Error},
    {kOffErr, kErrKeypad, "IDS_LOG_PAD_ERROR", "IDS_LOG_PAD_RECOVERY", EventCategory::Error},
    {kOffErr, kErrAmplifier, "IDS_LOG_AMP_ERROR", "IDS_LOG_AMP_RECOVERY", EventCategory::Error},
    {kOffErr, kErrMemory, "IDS_LOG_MEM_ERROR", "IDS_LOG_MEM_RECOVERY", EventCategory::Error},
};

// Derives the category key from the category, so every event built here carries a matching pair of
// keys and operator== can compare them.
SiteEvent Event(const char* textKey, EventCategory category) {
    return SiteEvent{textKey, CategoryKey(category), category};
}

// Emits at most one event per call, and only when the masked bit differs between the records; e.g.
// previous byte 0x01, current 0x03 and mask 0x02 give was false and is true, so setKey is pushed.
void CompareBit(const BitEvent& bit, const StatusRecord& previous, const StatusRecord& current,
                std::vector<SiteEvent>& out) {
    bool was = (previous[bit.offset] & bit.mask) != 0;
    bool is = (current[bit.offset] & bit.mask) != 0;
    if (was != is) out.push_back(Event(is ? bit.setKey : bit.clearedKey, bit.category));
}

// A motor counts when its nibble changed to up or down; a change to anything else is a stop.
void CompareMotor(int shift, const char* upKey, const char* downKey, const StatusRecord& previous,
                  const StatusRecord& current, std::vector<SiteEvent>& out) {
    // Shift 0 takes the low nibble and shift 4 the high one; a byte of 0x21 gives 1 at shift 0 and
    // 2 at shift 4.
    uint8_t was = (previous[kOffMs] >> shift) & 0x0F;
    uint8_t is = (current[kOffMs] >> shift) & 0x0F;
    if (was == is) return;
    // A change to any value other than up or down pushes nothing, so that change produces no
    // event.
    if (is == kMotorUp) out.push_back(Event(upKey, EventCategory::Motor));
    if (is == kMotorDown) out.push_back(Event(downKey, EventCategory::Motor));
}

} // namespace

// Compares the keys by content with strcmp, so equal text stored in different arrays still counts
// as equal; none of the keys may be null.
bool SiteEvent::operator==(const SiteEvent& other) const {
    return std::strcmp(textKey, other.textKey) == 0 && std::strcmp(categoryKey, other.categoryKey) == 0 &&
           category == other.category;
}

// Maps each category to its language key; Event stores whatever this switch returns.
const char* CategoryKey(EventCategory category) {
    switch (category) {
    case EventCategory::App:
        return "IDS_LOG_SORT_APPINFO";
    case EventCategory::Connection:
        return "IDS_LOG_SORT_CONNINFO";
    case EventCategory::Error:
        return "IDS_LOG_SORT_ERRORINFO";
    case EventCategory::SystemPower:
        return "IDS_LOG_SORT_SYSTEMINFO";
    case EventCategory::PcPower:
        return "IDS_LOG_SORT_PCINFO";
    case EventCategory::ProjectorPower:
        return "IDS_LOG_SORT_PROJINFO";
    case EventCategory::Motor:
        return "IDS_LOG_SORT_MOTORINFO";
    }
    return "";
}

const std::vector<SiteEvent>& AllSiteEvents() {
    // Built on the first call, with thread-safe static initialisation, and shared afterwards. The
    // order mirrors DetectEvents: the connection events, then the power pairs, then motor up and
    // down, then the error pairs, with each bit's set key before its cleared key.
    static const std::vector<SiteEvent> all = [] {
        std::vector<SiteEvent> events = {Event("IDS_LOG_CONNECTION", EventCategory::Connection),
                                         Event("IDS_LOG_CONNECTIONFAILED", EventCategory::Connection),
                                         Event("IDS_LOG_DISCONNECTED", EventCategory::Connection)};
        for (const BitEvent& bit : kPowerEvents) {
            events.push_back(Event(bit.setKey, bit.category));
            events.push_back(Event(bit.clearedKey, bit.category));
        }
        for (const char* key : {"IDS_LOG_MOTOR1_UP", "IDS_LOG_MOTOR1_DOWN", "IDS_LOG_MOTOR2_UP", "IDS_LOG_MOTOR2_DOWN"})
            events.push_back(Event(key, EventCategory::Motor));
        for (const BitEvent& bit : kErrorEvents) {
            events.push_back(Event(bit.setKey, bit.category));
            events.push_back(Event(bit.clearedKey, bit.category));
        }
        return events;
    }();
    return all;
}

DetectedEvents DetectEvents(const StatusRecord& previous, const StatusRecord& current, uint8_t watchedErrorBits) {
    DetectedEvents result;
    // A marker in byte 0 settles the whole comparison, and the status bits are not looked at.
    // clearMarkers tells the caller to reset byte 0 of both records, so that the next call
    // compares status only.
    switch (ClassifyLinkMarkers(previous[0], current[0])) {
    case LinkChange::LinkUp:
        result.clearMarkers = true;
        result.events.push_back(Event("IDS_LOG_CONNECTION", EventCategory::Connection));
        return result;
    case LinkChange::ConnectionFailed:
        result.clearMarkers = true;
        result.events.push_back(Event("IDS_LOG_CONNECTIONFAILED", EventCategory::Connection));
        return result;
    case LinkChange::FailedHere:
        result.clearMarkers = true;
        result.events.push_back(Event("IDS_LOG_LOCALFAILED", EventCategory::Connection));
        return result;
    case LinkChange::LinkLost:
        result.clearMarkers = true;
        result.events.push_back(Event("IDS_LOG_DISCONNECTED", EventCategory::Connection));
        return result;
    // With no record present the result has no events and clearMarkers stays false.
    case LinkChange::NoRecord:
        return result;
    case LinkChange::StatusRecord:
        break;
    }
    for (const BitEvent& bit : kPowerEvents)
        CompareBit(bit, previous, current, result.events);
    CompareMotor(0, "IDS_LOG_MOTOR1_UP", "IDS_LOG_MOTOR1_DOWN", previous, current, result.events);
    CompareMotor(4, "IDS_LOG_MOTOR2_UP", "IDS_LOG_MOTOR2_DOWN", previous, current, result.events);
    for (const BitEvent& bit : kErrorEvents) {
        // Unwatched error bits are skipped entirely, so they log neither an error nor a recovery.
        if (watchedErrorBits & bit.mask) CompareBit(bit, previous, current, result.events);
    }
    return result;
}

// Returns 1 only when byte 0 of current is non-zero and a watched error bit is set; with byte 0 at
// 0 the result is -1 or 0, whatever the error byte holds.
int ComputeSiteState(bool connected, const StatusRecord& current, uint8_t watchedErrorBits) {
    if (current[0] != 0 && (current[kOffErr] & watchedErrorBits) != 0) return 1;
    return connected ? -1 : 0;
}

} // namespace talvo::keldra
