#pragma once
// A local clock that tests set by hand; safe to read from the threads of the code under test.
#include <mutex>

#include "manager/log/LocalClock.h"

namespace talvo::test {

class CFakeClock : public ILocalClock {
public:
    CFakeClock() = default;
    explicit CFakeClock(LocalTime t) : m_now(t) {}
    LocalTime Now() const override {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_now;
    }
    void Set(LocalTime t) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_now = t;
    }

private:
    mutable std::mutex m_lock;
    LocalTime m_now;
};

} // namespace talvo::test
