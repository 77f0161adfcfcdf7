/*
 * Carries out the seeded choices of a monkey run and keeps its bookkeeping. Every CMonkeyPlan
 * decision draws from one 64-bit Mersenne Twister, so the order of calls on a plan is part of what
 * a seed repeats, and one extra or missing call shifts every later choice. CStallMeter is fed
 * ticks by its caller. CHangWatch watches an atomic tick time from a thread of its own, and
 * CMonkeyTally counts named events in a sorted map.
 */
#include "common/MonkeyPlan.h"

#include <algorithm>
#include <cstdlib>

namespace talvo {

namespace {

// Steady-clock milliseconds, which wall-clock changes do not move; only differences between two
// values are used.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The kinds of input in the main window and their weights.
struct Weighted {
    MonkeyInput input;
    int weight;
};
constexpr Weighted kWindowInputs[] = {
    {MonkeyInput::Click, 30},      {MonkeyInput::DoubleClick, 8}, {MonkeyInput::RightClick, 20},
    {MonkeyInput::MenuBar, 14},    {MonkeyInput::Key, 18},        {MonkeyInput::Text, 10},
};
constexpr Weighted kDialogInputs[] = {
    {MonkeyInput::Click, 40}, {MonkeyInput::Key, 25}, {MonkeyInput::Text, 25}, {MonkeyInput::DoubleClick, 5},
    {MonkeyInput::RightClick, 5},
};

// Walks the table, taking off each weight until the draw falls inside one; the window weights
// total 100. Example with draw % 100 = 45: Click leaves 15, DoubleClick leaves 7, and 7 is below
// RightClick's 20, so the result is RightClick.
template <std::size_t N>
MonkeyInput Weigh(const Weighted (&table)[N], uint64_t draw) {
    int total = 0;
    for (const Weighted& w : table) total += w.weight;
    int at = static_cast<int>(draw % static_cast<uint64_t>(total));
    for (const Weighted& w : table) {
        if (at < w.weight) return w.input;
        at -= w.weight;
    }
    return table[0].input;
}

const char* const kTexts[] = {
    "Room 101",
    "127.0.0.1:4001",
    "127.0.0.1",
    "localhost:70000",
    "0",
    "-1",
    "99999999999999999999",
    "22:00:00",
    "25:61:61",
    "강의실 303",
    "제2공학관",
    "%s%s%n%x",
    "$NAME$",
    "<site name=\"x\"/>",
    "a/../../b",
    "\t",
    " ",
    "",
};

}  // namespace

const char* MonkeyInputName(MonkeyInput input) {
    switch (input) {
        case MonkeyInput::Click: return "click";
        case MonkeyInput::DoubleClick: return "double-click";
        case MonkeyInput::RightClick: return "right-click";
        case MonkeyInput::MenuBar: return "menu-bar";
        case MonkeyInput::Key: return "key";
        case MonkeyInput::Text: return "text";
        case MonkeyInput::Leave: return "leave";
    }
    return "?";
}

bool ParseMonkeyArgs(const std::vector<std::string>& args, MonkeyOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--trace") {
            options.trace = true;
            continue;
        }
        // Every argument other than --trace takes a value, so it must be one of these four names.
        if (arg != "--minutes" && arg != "--seed" && arg != "--stall-limit" && arg != "--stall-stacks") {
            error = "unknown argument " + arg;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        char* end = nullptr;
        if (arg == "--minutes") {
            options.minutes = std::strtod(value.c_str(), &end);
            // The negated comparison also rejects NaN; accepted values lie above 0 and up to 1440,
            // and trailing characters such as "5m" fail.
            if (end == value.c_str() || *end || !(options.minutes > 0) || options.minutes > 24 * 60) {
                error = "--minutes takes a number of minutes above 0, up to a day";
                return false;
            }
        } else {
            const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
            // A leading minus is refused because strtoull would accept it and wrap the number into
            // a huge value.
            if (value.empty() || value[0] == '-' || end == value.c_str() || *end) {
                error = arg + " takes a whole number";
                return false;
            }
            if (arg == "--seed")
                options.seed = n;
            else if (arg == "--stall-stacks")
                options.stackAfter = std::chrono::milliseconds(static_cast<int64_t>(n));
            else
                options.stallLimit = std::chrono::milliseconds(static_cast<int64_t>(n));
        }
    }
    return true;
}

MonkeyInput CMonkeyPlan::NextInput() { return Weigh(kWindowInputs, Next()); }

MonkeyInput CMonkeyPlan::NextInputInDialog(int stepsInDialog) {
    // A dialog is left after a dozen inputs on average, and always after forty.
    if (stepsInDialog >= 40 || Chance(8)) return MonkeyInput::Leave;
    return Weigh(kDialogInputs, Next());
}

int CMonkeyPlan::Pick(int count) {
    if (count <= 0) return -1;
    return static_cast<int>(Next() % static_cast<uint64_t>(count));
}

bool CMonkeyPlan::Chance(int percent) { return static_cast<int>(Next() % 100) < percent; }

std::string CMonkeyPlan::Text() {
    constexpr int kTextCount = static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]));
    // Six equal branches: a long run, random ASCII, an added text, and three branches for the
    // fixed list, which case 2 also falls into when nothing was added.
    switch (Pick(6)) {
        case 0: {
            // A long run of one character, beyond what a field is meant to hold.
            return std::string(static_cast<std::size_t>(60 + Pick(300)), static_cast<char>('a' + Pick(26)));
        }
        case 1: {
            // Printable ASCII at random.
            std::string out;
            const int length = 1 + Pick(24);
            for (int i = 0; i < length; ++i) out += static_cast<char>(0x20 + Pick(0x5F));
            return out;
        }
        case 2:
            if (!m_texts.empty()) return m_texts[static_cast<std::size_t>(Pick(static_cast<int>(m_texts.size())))];
            [[fallthrough]];
        default:
            return kTexts[Pick(kTextCount)];
    }
}

void CStallMeter::Tick(Clock::time_point now, const std::string& lastInput) {
    // A default time point means no earlier tick (after construction or Pause), so that tick only
    // records the time. Example: with a 100 ms period, ticks 350 ms apart give 250 ms; early ticks
    // give negative gaps, which never beat the starting 0.
    if (m_last != Clock::time_point()) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_last) - m_period;
        if (gap > m_longest) {
            m_longest = gap;
            m_longestAfter = lastInput;
        }
    }
    m_last = now;
}

CHangWatch::CHangWatch(std::chrono::milliseconds limit, std::function<void()> hung, Calls calls)
    : m_limit(limit), m_hung(std::move(hung)), m_calls(calls), m_lastTickMs(NowMs()), m_thread([this] { Run(); }) {}

CHangWatch::~CHangWatch() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock, so Run, which tests m_stop while holding it, cannot miss the change;
        // the notify ends its wait at once, and join comes before the members go.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CHangWatch::Tick() { m_lastTickMs = NowMs(); }

void CHangWatch::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    // Looks at most every 500 ms, and otherwise a quarter of the limit: a 1000 ms limit gives 251
    // ms, and a 4000 ms limit gives 500 ms.
    const auto look = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(500), m_limit / 4 + std::chrono::milliseconds(1));
    int64_t calledForTick = -1;  // the last tick before the stall that was told
    while (!m_stop) {
        m_wake.wait_for(lock, look);
        if (m_stop) return;
        const int64_t tick = m_lastTickMs.load();
        // Early wakeups are harmless because the time is checked on each pass. With EachStall,
        // comparing against calledForTick stops one stall from being reported twice until Tick
        // moves the time.
        if (NowMs() - tick > m_limit.count() && tick != calledForTick) {
            // The lock is let go while hung runs, so the destructor can still take it to set
            // m_stop.
            lock.unlock();
            m_hung();
            if (m_calls == Calls::Once) return;
            calledForTick = tick;
            lock.lock();
        }
    }
}

// A name never noted gives 0 and is not added to the map.
long CMonkeyTally::Count(const std::string& what) const {
    auto it = m_counts.find(what);
    return it == m_counts.end() ? 0 : it->second;
}

std::string CMonkeyTally::Summary() const {
    std::string out;
    for (const auto& [what, count] : m_counts) out += (out.empty() ? "" : " ") + what + "=" + std::to_string(count);
    return out;
}

}  // namespace talvo
