#pragma once
// A dispatcher whose timers fire only when a test says so, on the test's thread.
#include <map>

#include "common/Dispatcher.h"

namespace talvo::test {

class CManualDispatcher : public IDispatcher {
public:
    bool post(std::function<void()> fn) override {
        fn();
        return true;
    }
    bool send(std::function<void()> fn) override {
        fn();
        return true;
    }
    TimerId startTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> fn) override {
        m_timers[++m_next] = Timer{interval, periodic, std::move(fn)};
        return m_next;
    }
    void stopTimer(TimerId id) override { m_timers.erase(id); }
    bool isLoopThread() const override { return true; }

    // Fires every timer of the interval once (one-shot timers go).
    int Fire(std::chrono::milliseconds interval) {
        int fired = 0;
        for (auto it = m_timers.begin(); it != m_timers.end();) {
            if (it->second.interval != interval) {
                ++it;
                continue;
            }
            auto fn = it->second.fn;
            if (!it->second.periodic) it = m_timers.erase(it);
            else ++it;
            fn();
            ++fired;
        }
        return fired;
    }

private:
    struct Timer {
        std::chrono::milliseconds interval;
        bool periodic;
        std::function<void()> fn;
    };
    std::map<TimerId, Timer> m_timers;
    TimerId m_next = 0;
};

} // namespace talvo::test
