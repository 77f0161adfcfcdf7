#pragma once
// The decisions of a monkey run, the random but valid input a program's window gets for a
// while to find crashes, hangs and stalls: which kind of input comes next, which of the
// widgets, menu entries or keys offered it goes to, the text typed, when a dialog is left,
// and when the world around the program changes. Seeded: the same seed makes the same
// choices from the same offers, so a run that found something can be repeated.
//
// Also the run's bookkeeping, which needs no toolkit: the arguments, the longest stall of the
// window thread (the gap between two ticks of a short timer on it, with the input before it),
// a watch that ends the run with a word when the window thread stops altogether, and the
// tally of what was done.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace talvo {

// The kinds of input a window gets.
enum class MonkeyInput { Click, DoubleClick, RightClick, MenuBar, Key, Text, Leave };

const char* MonkeyInputName(MonkeyInput input);

struct MonkeyOptions {
    double minutes = 1;
    uint64_t seed = 1;
    // The run fails when the window thread stalls longer (the goal is 1 s; a loaded test
    // machine is given more).
    std::chrono::milliseconds stallLimit{1000};
    bool trace = false;  // each input on standard output
    // Above 0: each stall of the window thread this long has its stack written to standard
    // error (by gdb), to find what the thread was doing.
    std::chrono::milliseconds stackAfter{0};
};

// "--minutes N --seed S [--stall-limit MS] [--stall-stacks MS] [--trace]"; false with the reason.
bool ParseMonkeyArgs(const std::vector<std::string>& args, MonkeyOptions& options, std::string& error);

class CMonkeyPlan {
public:
    explicit CMonkeyPlan(uint64_t seed) : m_random(seed) {}

    // The next input for the main window (no dialog up), or for the dialog that has had
    // stepsInDialog inputs (Leave: answer or close it; more likely the longer it is up).
    MonkeyInput NextInput();
    MonkeyInput NextInputInDialog(int stepsInDialog);
    // One of count offers (0 .. count-1); -1 when there is none.
    int Pick(int count);
    bool Chance(int percent);
    // Text an operator might type, or paste: names, addresses, numbers, Korean, long runs,
    // control characters, format directives, and the texts added (the run's real addresses).
    std::string Text();
    void AddText(std::string text) { m_texts.push_back(std::move(text)); }

private:
    uint64_t Next() { return m_random(); }
    std::mt19937_64 m_random;
    std::vector<std::string> m_texts;
};

// The longest gap between two ticks of a timer of the given period on the window thread,
// less the period, and the input done last before it.
class CStallMeter {
public:
    using Clock = std::chrono::steady_clock;
    explicit CStallMeter(std::chrono::milliseconds period) : m_period(period) {}
    void Tick(Clock::time_point now, const std::string& lastInput);
    // The next tick starts afresh (the program was being started again, not stalling).
    void Pause() { m_last = Clock::time_point(); }
    std::chrono::milliseconds Longest() const { return m_longest; }
    const std::string& LongestAfter() const { return m_longestAfter; }

private:
    std::chrono::milliseconds m_period;
    Clock::time_point m_last{};
    std::chrono::milliseconds m_longest{0};
    std::string m_longestAfter;
};

// Watches the window thread from a thread of its own: when it has not ticked for the limit,
// calls hung (which says so and ends the run) once; or, made for each stall, once per stall
// (again only after the thread has ticked since).
class CHangWatch {
public:
    enum class Calls { Once, EachStall };
    CHangWatch(std::chrono::milliseconds limit, std::function<void()> hung, Calls calls = Calls::Once);
    ~CHangWatch();
    void Tick();

private:
    void Run();
    std::chrono::milliseconds m_limit;
    std::function<void()> m_hung;
    Calls m_calls;
    std::atomic<int64_t> m_lastTickMs;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// What a run did: how often each thing happened.
class CMonkeyTally {
public:
    void Note(const std::string& what, long count = 1) { m_counts[what] += count; }
    long Count(const std::string& what) const;
    // "what=count" pairs, in name order.
    std::string Summary() const;

private:
    std::map<std::string, long> m_counts;
};

}  // namespace talvo
