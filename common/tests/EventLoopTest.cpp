/*
 * Checks CEventLoop. Work that is posted or sent runs on the loop's thread, and send blocks until
 * that work has run and returns false once the loop is stopped. Timers fire by due time, and stop
 * and destruction release waiting senders and end the loop thread. Some tests drive the loop on
 * the test thread with runUntil or runFor. Others run it on its own thread via startThread and end
 * it with stop followed by joinThread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/EventLoop.h"

using namespace std::chrono_literals;
using talvo::CEventLoop;

TEST(EventLoop, SendFromAnotherThreadWaitsForTheResult) {
    CEventLoop loop;
    loop.startThread();
    int value = 0;
    std::thread::id ranOn;
    // send returns only after the lambda has run, so value and ranOn can be read right afterwards
    // without further synchronisation.
    EXPECT_TRUE(loop.send([&] {
        value = 42;
        ranOn = std::this_thread::get_id();
    }));
    EXPECT_EQ(value, 42);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    loop.stop();
    loop.joinThread();
}

TEST(EventLoop, SendFromTheLoopThreadRunsAtOnce) {
    CEventLoop loop;
    bool inner = false;
    loop.post([&] {
        // A send made inside a job of the loop cannot wait on its own queue without deadlocking.
        // The work runs directly, so inner is already true on the next line.
        EXPECT_TRUE(loop.send([&] { inner = true; }));
        EXPECT_TRUE(inner);
    });
    EXPECT_TRUE(loop.runUntil([&] { return inner; }, 1s));
}

TEST(EventLoop, TimersFireInDueOrderAndOneShotsOnce) {
    CEventLoop loop;
    std::vector<int> order;
    // The timers are started out of due order: firing must follow due times (10, 20, 30 ms), not
    // start order.
    loop.startTimer(30ms, false, [&] { order.push_back(3); });
    loop.startTimer(10ms, false, [&] { order.push_back(1); });
    loop.startTimer(20ms, false, [&] { order.push_back(2); });
    ASSERT_TRUE(loop.runUntil([&] { return order.size() == 3; }, 10s));
    // Running 20 ms longer gives a one-shot timer the chance to fire a second time, which must not
    // happen.
    loop.runFor(20ms);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(EventLoop, StopReleasesAWaitingSender) {
    CEventLoop loop;  // never run: the sender must not wait forever
    std::atomic<bool> result{true};
    // Nothing runs this loop, so send blocks here until stop wakes it and makes it return false.
    std::thread sender([&] { result = loop.send([] {}); });
    std::this_thread::sleep_for(50ms);
    loop.stop();
    sender.join();
    EXPECT_FALSE(result);
}

TEST(EventLoop, PeriodicTimersFireInOrderUntilStopped) {
    CEventLoop loop;
    std::vector<char> ticks;
    talvo::TimerId fast = 0;
    int fastCount = 0;
    fast = loop.startTimer(10ms, true, [&] {
        ticks.push_back('f');
        // The third tick stops its own timer from inside the callback.
        if (++fastCount < 3) return;
        loop.stopTimer(fast);
        // Due after several more periods of the stopped timer: none of them may fire.
        loop.startTimer(50ms, false, [&] { ticks.push_back('s'); });
    });
    ASSERT_TRUE(loop.runUntil([&] { return ticks.size() == 4; }, 10s));
    // The extra 30 ms give a wrongly kept periodic timer time to tick again.
    loop.runFor(30ms);
    EXPECT_EQ(ticks, (std::vector<char>{'f', 'f', 'f', 's'})) << "a stopped periodic timer never fires again";
}

TEST(EventLoop, APeriodicTimerKeepsFiringFromAnotherThreadsLoop) {
    CEventLoop loop;
    std::atomic<int> ticks{0};
    loop.startThread();
    auto id = loop.startTimer(5ms, true, [&] { ++ticks; });
    // Polls for at most about 10 s (2000 × 5 ms) until five ticks have been counted.
    for (int i = 0; i < 2000 && ticks < 5; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_GE(ticks.load(), 5);
    EXPECT_TRUE(loop.send([&] { loop.stopTimer(id); }));
    int after = ticks;
    // A second round trip through the loop gives a stopped timer one more chance to fire before
    // the count is compared.
    EXPECT_TRUE(loop.send([] {}));
    EXPECT_EQ(ticks.load(), after) << "once stopped on the loop thread, the timer is gone";
    loop.stop();
    loop.joinThread();
}

TEST(EventLoop, AfterStopPostsAndSendsFailAndRunReturns) {
    CEventLoop loop;
    bool ran = false;
    loop.stop();
    EXPECT_FALSE(loop.post([&] { ran = true; }));
    EXPECT_FALSE(loop.send([&] { ran = true; })) << "even from the loop thread";
    loop.run();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(loop.stopped());
}

TEST(EventLoop, StopWhileSendersWaitOnARunningLoopReleasesThemAll) {
    CEventLoop loop;
    loop.startThread();
    std::mutex gate;
    // While gate is held, the first posted job blocks the loop thread, so the senders' work stays
    // queued.
    std::unique_lock<std::mutex> hold(gate);
    // The loop is kept busy so that the senders' work stays queued when the loop stops.
    loop.post([&] { std::lock_guard<std::mutex> wait(gate); });
    std::atomic<int> released{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&] {
            loop.send([] {});
            ++released;
        });
    // Whether a sender queued its work before or after stop, it must return, so released reaches
    // 4.
    loop.stop();
    // Releasing gate lets the loop thread leave the blocking job and see the stop.
    hold.unlock();
    for (auto& t : senders) t.join();
    EXPECT_EQ(released.load(), 4);
    loop.joinThread();
}

TEST(EventLoop, DestructionStopsAndJoinsARunningLoop) {
    std::atomic<int> ticks{0};
    {
        CEventLoop loop;
        loop.startThread();
        loop.startTimer(1ms, true, [&] { ++ticks; });
        while (ticks < 3) std::this_thread::sleep_for(1ms);
    }
    // The end of the inner block destroyed the loop, so no further tick may arrive.
    int after = ticks;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks.load(), after);
}

TEST(EventLoop, ASecondStartThreadKeepsTheRunningLoop) {
    CEventLoop loop;
    loop.startThread();
    // The second call must neither start another thread nor replace the one already running.
    loop.startThread();
    std::thread::id first;
    EXPECT_TRUE(loop.send([&] { first = std::this_thread::get_id(); }));
    EXPECT_NE(first, std::this_thread::get_id());
    loop.stop();
    loop.joinThread();
}
