/*
 * Turns the items gathered in one burst into a single notification. Each item is sorted by its
 * fault into unreachable, other error or event. Items are then grouped into lines by tab and kind
 * in first-seen order, and alarm lines are moved ahead of event lines. One line gives the summary
 * alone; several lines give a count summary plus one body line each. Take reads and then empties
 * the items, so each burst is a run of Add calls ended by one Take.
 */
#include "manager/alerts/AlarmBurst.h"

#include <algorithm>

#include "common/LanguageText.h"
#include "manager/link/KeldraProtocol.h"

namespace talvo::alerts {
namespace {

enum class Kind { Unreachable, Error, Event };

Kind KindOf(const BurstItem& item) {
    if (item.fault == 0) return Kind::Event;
    // The unreachable bit wins over every other bit: a fault with it and a projector bit counts as
    // Unreachable.
    return (item.fault & kFaultUnreachable) ? Kind::Unreachable : Kind::Error;
}

struct Line {
    std::string tab;
    Kind kind;
    std::vector<const BurstItem*> items;
};

std::string RoomText(const RoomName& room) {
    return room.tab + " / " + room.group + " / " + room.site;
}

std::string LineText(const Line& line) {
    // count is at least 1, because a Line is only created together with its first item.
    const int count = static_cast<int>(line.items.size());
    if (count == 1) {
        const BurstItem& item = *line.items.front();
        return RoomText(item.room) + ": " + (item.fault ? CAlarmBurst::FaultText(item.fault) : item.eventText);
    }
    switch (line.kind) {
    case Kind::Unreachable: return FormatText("IDS_ALERT_ROOMS_UNREACHABLE", line.tab, count);
    case Kind::Error: return FormatText("IDS_ALERT_ROOMS_FAULTY", line.tab, count);
    // Event leaves the switch and reaches the return below, which also covers any value the switch
    // does not name.
    case Kind::Event: break;
    }
    return FormatText("IDS_ALERT_ROOMS_EVENTS", line.tab, count);
}

} // namespace

// Unreachable is told alone, whatever other bits are set. Otherwise the set bits of the table are
// joined with ", " in table order; bits outside the table add nothing, so a fault made only of
// such bits gives "".
std::string CAlarmBurst::FaultText(uint32_t fault) {
    if (fault & kFaultUnreachable) return LoadText("IDS_ALERT_FAULT_UNREACHABLE");
    struct Bit {
        uint32_t bit;
        const char* key;
    };
    static const Bit bits[] = {{keldra::kErrProjector, "IDS_ALERT_FAULT_PROJ"},
                               {keldra::kErrAmplifier, "IDS_ALERT_FAULT_AMP"},
                               {keldra::kErrKeypad, "IDS_ALERT_FAULT_PAD"},
                               {keldra::kErrMemory, "IDS_ALERT_FAULT_MEM"}};
    std::string text;
    for (const Bit& b : bits) {
        if (!(fault & b.bit)) continue;
        if (!text.empty()) text += ", ";
        text += LoadText(b.key);
    }
    return text;
}

void CAlarmBurst::Add(BurstItem item) {
    m_items.push_back(std::move(item));
}

Notification CAlarmBurst::Take() {
    Notification n;
    if (m_items.empty()) return n;
    std::vector<Line> lines;
    for (const BurstItem& item : m_items) {
        const Kind kind = KindOf(item);
        n.error = n.error || kind != Kind::Event;
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const Line& l) { return l.tab == item.room.tab && l.kind == kind; });
        if (it == lines.end()) {
            lines.push_back(Line{item.room.tab, kind, {}});
            it = lines.end() - 1;
        }
        // These pointers into m_items stay valid because m_items is not touched again until the
        // clear below, after every line is written.
        it->items.push_back(&item);
    }
    // The first room of the first line: alarms come before events.
    std::stable_partition(lines.begin(), lines.end(), [](const Line& l) { return l.kind != Kind::Event; });
    // lines is not empty here, since m_items held at least one item.
    n.first = lines.front().items.front()->room;
    n.rooms = static_cast<int>(m_items.size());
    if (lines.size() == 1) {
        n.summary = LineText(lines.front());
    } else {
        // Example: three unreachable rooms in tab A and one event in tab B make two lines. The
        // summary is then the new-alarms text with 4, and the body holds A's count line followed
        // by B's single-room line.
        n.summary = FormatText(n.error ? "IDS_ALERT_NEW_ALARMS" : "IDS_ALERT_NEW_EVENTS", n.rooms);
        for (const Line& line : lines)
            n.body += (n.body.empty() ? "" : "\n") + LineText(line);
    }
    m_items.clear();
    return n;
}

} // namespace talvo::alerts
