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
        EXPECT_TRUE(loop.send([&] { inner = true; }));
        EXPECT_TRUE(inner);
    });
    EXPECT_TRUE(loop.runUntil([&] { return inner; }, 1s));
}

TEST(EventLoop, TimersFireInDueOrderAndOneShotsOnce) {
    CEventLoop loop;
    std::vector<int> order;
    loop.startTimer(30ms, false, [&] { order.push_back(3); });
    loop.startTimer(10ms, false, [&] { order.push_back(1); });
    loop.startTimer(20ms, false, [&] { order.push_back(2); });
    loop.runFor(100ms);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(EventLoop, StopReleasesAWaitingSender) {
    CEventLoop loop;  // never run: the sender must not wait forever
    std::atomic<bool> result{true};
    std::thread sender([&] { result = loop.send([] {}); });
    std::this_thread::sleep_for(50ms);
    loop.stop();
    sender.join();
    EXPECT_FALSE(result);
}
