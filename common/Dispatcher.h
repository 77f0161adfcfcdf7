#pragma once
// Runs work on one "user-interface" thread: posted and sent calls, one-shot and periodic timers.
// Threads reach the user-interface thread only through this interface.
#include <chrono>
#include <cstdint>
#include <functional>

namespace talvo {

using TimerId = uint64_t;

class IDispatcher {
public:
    virtual ~IDispatcher() = default;

    // Queues fn to run on the loop thread; returns false when the loop has stopped.
    virtual bool post(std::function<void()> fn) = 0;
    // Runs fn on the loop thread and waits until it ran. From the loop thread itself it runs at
    // once. Returns false (fn not run) when the loop has stopped or stops before running it.
    virtual bool send(std::function<void()> fn) = 0;
    // Starts a timer whose fn runs on the loop thread after interval (and every interval when
    // periodic). Returns a non-zero id.
    virtual TimerId startTimer(std::chrono::milliseconds interval, bool periodic, std::function<void()> fn) = 0;
    // Stops a timer; a stopped timer's fn never runs again once this returns on the loop thread.
    virtual void stopTimer(TimerId id) = 0;
    virtual bool isLoopThread() const = 0;
};

}  // namespace talvo
