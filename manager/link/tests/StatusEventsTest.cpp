// Event detection on recorded sequences of what a site link saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EventTestSupport.h"
#include "manager/link/StatusEvents.h"

using namespace eventtest;

namespace {

// The watch mask most sequences use: only keypad and amplifier error bits count, so a projector or
// memory error bit alone gives no event.
constexpr uint8_t kDefaultWatch = kErrKeypad | kErrAmplifier;
// Every error bit is watched, so these sequences show the fixed error order: projector, keypad,
// amplifier, memory.
constexpr uint8_t kWatchAll = kErrKeypad | kErrAmplifier | kErrProjector | kErrMemory;

// One recorded run: its steps act in turn on one fresh link, and expected holds, index by index,
// the text keys DetectEvents gives after each step.
struct Sequence {
    const char* what;
    // The error mask passed to DetectEvents on every step of this run.
    uint8_t watched;
    std::vector<std::function<void(ReplayedLink&)>> steps;
    // The text keys produced, one list per step.
    std::vector<std::vector<std::string>> expected;
};

std::function<void(ReplayedLink&)> Connect() {
    return [](ReplayedLink& l) { l.Connected(); };
}
std::function<void(ReplayedLink&)> Fail() {
    return [](ReplayedLink& l) { l.FirstFailure(); };
}
std::function<void(ReplayedLink&)> Lose() {
    return [](ReplayedLink& l) { l.Lost(); };
}
// A step that records a status from power bits, the two motor nibbles (low nibble motor 1, high
// nibble motor 2) and error bits. In the sequences, 0x21 gives motor 1 up and motor 2 down.
std::function<void(ReplayedLink&)> Report(uint8_t pwr, uint8_t ms = 0, uint8_t err = 0) {
    return [=](ReplayedLink& l) { l.Record(Status(pwr, ms, err)); };
}

// Runs the steps, clearing the markers as the refresh does, and gives each step's event keys.
std::vector<std::vector<std::string>> Replay(const Sequence& s) {
    // Each sequence gets a new link, so no state carries over between sequences.
    ReplayedLink link;
    std::vector<std::vector<std::string>> out;
    for (const auto& step : s.steps) {
        step(link);
        // Compares the link's record from before the step with the one after it.
        DetectedEvents detected = DetectEvents(link.previous, link.current, s.watched);
        // Clears byte 0 of both records once detection asks for it, so a link marker already
        // reported does not take part in later steps' comparisons.
        if (detected.clearMarkers) link.previous[0] = link.current[0] = kMarkerNone;
        std::vector<std::string> keys;
        // Keys are kept in detection order, so the test checks the order as well as the set.
        for (const SiteEvent& e : detected.events)
            keys.push_back(e.textKey);
        out.push_back(keys);
    }
    return out;
}

} // namespace

TEST(StatusEvents, RecordedSequencesGiveTheirEventsInOrder) {
    const Sequence sequences[] = {
        {"a site that connects and reports system and projector on gives the link event, then both power events",
         kDefaultWatch,
         {Connect(), Report(kPwrSystem | kPwrProjector)},
         {{"IDS_LOG_CONNECTION"}, {"IDS_LOG_SYSTEM_ON", "IDS_LOG_PROJ_ON"}}},
        {"a record whose only difference is an unwatched error bit gives nothing",
         kDefaultWatch,
         {Connect(), Report(kPwrSystem), Report(kPwrSystem, 0, kErrProjector)},
         {{"IDS_LOG_CONNECTION"}, {"IDS_LOG_SYSTEM_ON"}, {}}},
        {"watched errors come and go in the order projector, keypad, amplifier, memory",
         kWatchAll,
         {Connect(), Report(0), Report(0, 0, kWatchAll), Report(0)},
         {{"IDS_LOG_CONNECTION"},
          {},
          {"IDS_LOG_PROJ_ERROR", "IDS_LOG_PAD_ERROR", "IDS_LOG_AMP_ERROR", "IDS_LOG_MEM_ERROR"},
          {"IDS_LOG_PROJ_RECOVERY", "IDS_LOG_PAD_RECOVERY", "IDS_LOG_AMP_RECOVERY", "IDS_LOG_MEM_RECOVERY"}}},
        {"every flag changing at once keeps the order power, motors, errors",
         kWatchAll,
         {Connect(), Report(kPwrSystem | kPwrPc | kPwrProjector, 0x21, kWatchAll), Report(0, 0x12, 0)},
         {{"IDS_LOG_CONNECTION"},
          {"IDS_LOG_SYSTEM_ON", "IDS_LOG_PC_ON", "IDS_LOG_PROJ_ON", "IDS_LOG_MOTOR1_UP", "IDS_LOG_MOTOR2_DOWN",
           "IDS_LOG_PROJ_ERROR", "IDS_LOG_PAD_ERROR", "IDS_LOG_AMP_ERROR", "IDS_LOG_MEM_ERROR"},
          {"IDS_LOG_SYSTEM_OFF", "IDS_LOG_PC_OFF", "IDS_LOG_PROJ_OFF", "IDS_LOG_MOTOR1_DOWN", "IDS_LOG_MOTOR2_UP",
           "IDS_LOG_PROJ_RECOVERY", "IDS_LOG_PAD_RECOVERY", "IDS_LOG_AMP_RECOVERY", "IDS_LOG_MEM_RECOVERY"}}},
        {"a motor that stops gives nothing; one that starts down gives its down event",
         kDefaultWatch,
         {Connect(), Report(0, 0x01), Report(0, 0x00), Report(0, 0x02), Report(0, 0x32), Report(0, 0x12)},
         {{"IDS_LOG_CONNECTION"}, {"IDS_LOG_MOTOR1_UP"}, {}, {"IDS_LOG_MOTOR1_DOWN"}, {}, {"IDS_LOG_MOTOR2_UP"}}},
        // 0x9A: low nibble 1010, high nibble 1001. Read with three bits they would be down and up.
        {"a motor nibble is four bits: with its fourth bit set it is no direction, and leaving it for up or down "
         "is a start",
         kDefaultWatch,
         {Connect(), Report(0, 0x9A), Report(0, 0x12), Report(0, 0xA9), Report(0, 0x21)},
         {{"IDS_LOG_CONNECTION"},
          {},
          {"IDS_LOG_MOTOR1_DOWN", "IDS_LOG_MOTOR2_UP"},
          {},
          {"IDS_LOG_MOTOR1_UP", "IDS_LOG_MOTOR2_DOWN"}}},
        {"the first failure of a streak gives one event; a refusal after the link was up is a loss",
         kDefaultWatch,
         {Fail(), Connect(), Report(kPwrPc), Lose(), Fail()},
         {{"IDS_LOG_CONNECTIONFAILED"},
          {"IDS_LOG_CONNECTION"},
          {"IDS_LOG_PC_ON"},
          {"IDS_LOG_DISCONNECTED"},
          {"IDS_LOG_CONNECTIONFAILED"}}},
        {"an unchanged record and a refresh without any record give nothing",
         kDefaultWatch,
         {[](ReplayedLink&) {}, Connect(), Report(kPwrSystem), Report(kPwrSystem)},
         {{}, {"IDS_LOG_CONNECTION"}, {"IDS_LOG_SYSTEM_ON"}, {}}},
    };
    // The sequence's description goes with any failure, to show which run broke.
    for (const Sequence& s : sequences)
        EXPECT_EQ(Replay(s), s.expected) << s.what;
}

TEST(StatusEvents, EveryEventCarriesItsCategory) {
    // From an all-zero status to every power bit, both motors up (0x11) and every watched error,
    // so the nine categories follow detection order.
    DetectedEvents all =
        DetectEvents(Status(0), Status(kPwrSystem | kPwrPc | kPwrProjector, 0x11, kWatchAll), kWatchAll);
    std::vector<std::string> categories;
    for (const SiteEvent& e : all.events)
        categories.push_back(e.categoryKey);
    EXPECT_EQ(categories,
              (std::vector<std::string>{"IDS_LOG_SORT_SYSTEMINFO", "IDS_LOG_SORT_PCINFO", "IDS_LOG_SORT_PROJINFO",
                                        "IDS_LOG_SORT_MOTORINFO", "IDS_LOG_SORT_MOTORINFO", "IDS_LOG_SORT_ERRORINFO",
                                        "IDS_LOG_SORT_ERRORINFO", "IDS_LOG_SORT_ERRORINFO", "IDS_LOG_SORT_ERRORINFO"}));
    // StatusRecord{} is all zeros; only the marker byte is set.
    StatusRecord up{};
    up[0] = kMarkerConnected;
    // The link event's category does not depend on the watched mask, which is 0 here.
    EXPECT_EQ(DetectEvents(StatusRecord{}, up, 0).events.front().categoryKey, std::string("IDS_LOG_SORT_CONNINFO"));
}

TEST(StatusEvents, TheSiteStateFollowsTheLinkAndTheWatchedErrors) {
    // A status record and a link flag paired with the site state ComputeSiteState should give for
    // them.
    struct Case {
        const char* what;
        bool connected;
        StatusRecord current;
        uint8_t watched;
        int state;
    } cases[] = {
        {"not connected", false, StatusRecord{}, kDefaultWatch, 0},
        {"connected without a record yet", true, StatusRecord{}, kDefaultWatch, -1},
        {"connected and fine", true, Status(kPwrSystem), kDefaultWatch, -1},
        {"connected with a watched error", true, Status(kPwrSystem, 0, kErrKeypad), kDefaultWatch, 1},
        {"an unwatched error is no error", true, Status(kPwrSystem, 0, kErrProjector), kDefaultWatch, -1},
    };
    // The expected states are 0 when not connected, -1 when connected without a watched error
    // (also before any record), and 1 with a watched error.
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSiteState(c.connected, c.current, c.watched), c.state) << c.what;
    // The state of a new site stays distinct from the three computed states.
    EXPECT_EQ(kSiteStateNew, -2);
}

TEST(StatusEvents, TheListOfAllEventsHoldsEveryEventOnceAndEveryEventThatIsDetected) {
    const std::vector<SiteEvent>& all = AllSiteEvents();
    // 21 events: three link events, on and off for three power flags, up and down for two motors,
    // and error and recovery for four errors.
    EXPECT_EQ(all.size(), 21u);
    // Pairwise comparison through SiteEvent's ==, so no event is listed twice.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[i] == all[j]) << all[i].textKey;
    auto listed = [&](const SiteEvent& e) { return std::find(all.begin(), all.end(), e) != all.end(); };
    // Byte 0 of a record holds the link marker; these records set it directly instead of going
    // through ReplayedLink.
    StatusRecord up{}, failed{}, lostBefore{};
    up[0] = 1;
    failed[0] = 255;
    lostBefore[0] = 1;
    // Marker pairs first, then every power, motor and error flag turning on and off again under
    // mask 0x17. Each detected event must appear in the list.
    for (const auto& [previous, current] :
         {std::pair{StatusRecord{}, up}, std::pair{StatusRecord{}, failed}, std::pair{lostBefore, StatusRecord{}},
          std::pair{Status(0), Status(kPwrSystem | kPwrPc | kPwrProjector, 0x21, 0x17)},
          std::pair{Status(kPwrSystem | kPwrPc | kPwrProjector, 0x21, 0x17), Status(0, 0x12, 0)}})
        for (const SiteEvent& e : DetectEvents(previous, current, 0x17).events)
            EXPECT_TRUE(listed(e)) << e.textKey;
}
