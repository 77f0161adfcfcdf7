#pragma once
// Wakes one waiting thread. Notify leaves a token that the next wait takes at once; a wait
// without a token sleeps until one comes or the deadline passes. The waiter checks its state
// under its own mutex before and after waiting, so unlike a condition variable the mutex is
// never handed over while contended, and a wake-up costs no more than the wake itself.
#include <semaphore.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace talvo::keldra {

class CWakeToken {
public:
    using Clock = std::chrono::steady_clock;

    CWakeToken() { sem_init(&m_semaphore, 0, 0); }
    ~CWakeToken() { sem_destroy(&m_semaphore); }
    CWakeToken(const CWakeToken&) = delete;
    CWakeToken& operator=(const CWakeToken&) = delete;

    void Notify() {
        // One waiting token is enough: the waiter rechecks its state after every wake-up.
        int tokens = 0;
        sem_getvalue(&m_semaphore, &tokens);
        if (tokens <= 0) sem_post(&m_semaphore);
    }

    // True when a token was taken, false at the deadline (Clock::time_point::max(): no deadline).
    bool WaitUntil(Clock::time_point deadline) {
        if (deadline == Clock::time_point::max()) {
            while (sem_wait(&m_semaphore) != 0)
                if (errno != EINTR) return false;
            return true;
        }
        // The steady clock is CLOCK_MONOTONIC.
        auto since = deadline.time_since_epoch();
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        timespec at{};
        at.tv_sec = static_cast<time_t>(seconds.count());
        at.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
        if (at.tv_sec < 0) at = timespec{};
        while (sem_clockwait(&m_semaphore, CLOCK_MONOTONIC, &at) != 0)
            if (errno != EINTR) return false;
        return true;
    }

private:
    sem_t m_semaphore;
};

} // namespace talvo::keldra
