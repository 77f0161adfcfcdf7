/*
 * Tests a channel that carries notices from other threads to the event loop's thread. Send blocks
 * its caller until the handler has run on the loop's thread. Post queues a notice without waiting,
 * and posted notices keep their order. After Shutdown, or once the loop is stopped, a waiting Send
 * returns false and later Post and Send calls are refused. The test thread always drives the loop,
 * so the handler runs on it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LinkTestSupport.h"
#include "manager/link/NoticeChannel.h"

using namespace linktest;
using namespace talvo::keldra;

TEST(NoticeChannel, SendWaitsUntilTheUserInterfaceThreadHandledTheNotice) {
    CCountingLoop loop;
    std::thread::id handledOn;
    int handledCode = 0;
    CNoticeChannel channel(loop, [&](const KeldraNotice& n) {
        handledOn = std::this_thread::get_id();
        handledCode = n.code;
    });
    std::atomic<bool> result{false};
    // The sender thread blocks inside Send while RunUntil dispatches the posted work on the test
    // thread, so the join below only returns once the handler has run.
    std::thread sender([&] { result = channel.Send({RWM_SOCKKELDRA__RXDATA, 21, 0, {}}); });
    ASSERT_TRUE(loop.RunUntil([&] { return handledCode == 21; }, 10000ms));
    sender.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST(NoticeChannel, ShutdownReleasesAWaitingSenderAndDropsItsNotice) {
    CCountingLoop loop;
    int handled = 0;
    CNoticeChannel channel(loop, [&](const KeldraNotice&) { ++handled; });
    std::atomic<bool> result{true};
    std::thread sender([&] { result = channel.Send({RWM_SOCKKELDRA__RXTIMEOUT, 18, 0, {}}); });
    // Waiting for the first post makes sure Send has already handed over its notice and is blocked
    // before Shutdown is called, rather than not yet started.
    ASSERT_TRUE(loop.WaitForPosts(1, 10000ms));
    channel.Shutdown();
    sender.join();
    EXPECT_FALSE(result);
    // Running the loop after the shutdown shows that the work Send had posted never reaches the
    // handler.
    loop.runFor(50ms);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(channel.Post({RWM_SOCKKELDRA__RXDATA, 17, 0, {}}));
    EXPECT_FALSE(channel.Send({RWM_SOCKKELDRA__RXDATA, 19, 1, {}}));
}

TEST(NoticeChannel, StoppedLoopReleasesAWaitingSender) {
    CCountingLoop loop;
    CNoticeChannel channel(loop, [](const KeldraNotice&) {});
    std::atomic<bool> result{true};
    std::thread sender([&] { result = channel.Send({RWM_SOCKKELDRA__RXDATA, 21, 0, {}}); });
    ASSERT_TRUE(loop.WaitForPosts(1, 10000ms));
    loop.stop();
    sender.join();
    EXPECT_FALSE(result);
}

TEST(NoticeChannel, PostedNoticesArriveInOrderWithoutWaiting) {
    CCountingLoop loop;
    std::vector<int> codes;
    // The handler records the third field rather than the code, so the comparison below checks
    // that the notices came in the order they were posted.
    CNoticeChannel channel(loop, [&](const KeldraNotice& n) { codes.push_back(n.argument); });
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(channel.Post({RWM_SOCKKELDRA__RXDATA, 18, i, {}}));
    ASSERT_TRUE(loop.RunUntil([&] { return codes.size() == 5; }, 10000ms));
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 4}));
}
