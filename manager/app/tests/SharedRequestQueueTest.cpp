// The queue of shared-server requests: with its worker the requests run off the dispatcher's
// thread one after another and their completions run on it in the order of the requests;
// inline both run at once; after shutdown nothing more is run.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/EventLoop.h"
#include "manager/shared/SharedRequestQueue.h"

using namespace talvo;
using namespace std::chrono_literals;

TEST(SharedRequestQueue, WithTheWorkerRequestsRunOffTheLoopAndCompleteOnItInTheirOrder) {
    CEventLoop loop;
    const auto loopThread = std::this_thread::get_id();
    std::vector<int> completed;
    std::atomic<int> offLoop{0};
    std::atomic<bool> gate{false};
    {
        CSharedRequestQueue queue(loop, true);
        for (int i = 0; i < 5; ++i) {
            queue.Submit([&, i]() -> std::function<void()> {
                if (std::this_thread::get_id() != loopThread) ++offLoop;
                // The first request waits until the loop has shown that it runs meanwhile.
                while (i == 0 && !gate) std::this_thread::yield();
                return [&, i] {
                    EXPECT_EQ(std::this_thread::get_id(), loopThread);
                    completed.push_back(i);
                };
            });
        }
        EXPECT_TRUE(completed.empty()) << "Submit returned before the request ran";
        TimerId open = loop.startTimer(1ms, false, [&] { gate = true; });
        ASSERT_TRUE(loop.runUntil([&] { return completed.size() == 5; }, 10s)) << completed.size();
        loop.stopTimer(open);
    }
    EXPECT_EQ(completed, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(offLoop.load(), 5);
}

TEST(SharedRequestQueue, InlineTheRequestAndItsCompletionRunBeforeSubmitReturns) {
    CEventLoop loop;
    CSharedRequestQueue queue(loop, false);
    std::vector<std::string> steps;
    queue.Submit([&]() -> std::function<void()> {
        steps.push_back("request");
        return [&] { steps.push_back("completion"); };
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"request", "completion"}));
}

TEST(SharedRequestQueue, AfterShutdownNoCompletionRunsAndQueuedRequestsAreDropped) {
    CEventLoop loop;
    std::atomic<bool> release{false};
    std::atomic<int> requestsRun{0};
    int completions = 0;
    auto queue = std::make_unique<CSharedRequestQueue>(loop, true);
    std::atomic<bool> aborted{false};
    queue->SetAbort([&] {
        aborted = true;
        release = true;
    });
    for (int i = 0; i < 3; ++i)
        queue->Submit([&]() -> std::function<void()> {
            ++requestsRun;
            while (!release) std::this_thread::yield();
            return [&] { ++completions; };
        });
    // Wait until the first request runs, then shut down while it does.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (requestsRun == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(requestsRun.load(), 1);
    queue.reset();
    EXPECT_TRUE(aborted) << "the running request was told to end";
    loop.runFor(50ms);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(requestsRun.load(), 1) << "queued requests were dropped";
}
