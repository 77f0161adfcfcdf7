#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/EventLoop.h"
#include "utility/link/MessageWindow.h"

using namespace talvo;
using namespace std::chrono_literals;

TEST(WindowMessages, TheSameNameAlwaysYieldsTheSameNumber) {
    EXPECT_EQ(RegisterWindowMessage("RWM_SERIALPORT__RXDATA"), RWM_SERIALPORT__RXDATA);
    EXPECT_NE(RWM_SERIALPORT__RXDATA, RWM_SERIALPORT__RXTIMEOUT);
    EXPECT_GE(RWM_DUNVEL__RXDATA, 0xC000u);
}

TEST(CancellableSend, DeliversAndWaitsForTheHandler) {
    CEventLoop loop;
    std::atomic<int> handled{0};
    auto window =
        CMessageWindow::Create(loop, [&](MessageId, uintptr_t w, intptr_t) { handled = static_cast<int>(w); });
    CCancellableSend send;
    bool result = false;
    std::thread sender([&] { result = send.Send(window, RWM_SERIALPORT__RXDATA, 7, 0); });
    EXPECT_TRUE(loop.runUntil([&] { return handled.load() == 7; }, 10s));
    sender.join();
    EXPECT_TRUE(result);
}

TEST(CancellableSend, CancelFromTheWindowThreadReleasesAWaitingSender) {
    // The window's thread closes the port while the reader waits for that same thread.
    CEventLoop loop;
    std::atomic<bool> ran{false};
    auto window = CMessageWindow::Create(loop, [&](MessageId, uintptr_t, intptr_t) { ran = true; });
    CCancellableSend send;
    std::atomic<bool> waiting{false};
    std::atomic<bool> released{false};
    bool result = true;
    std::thread sender([&] {
        waiting = true;
        result = send.Send(window, RWM_SERIALPORT__RXDATA, 1, 0);
        released = true;
    });
    while (!waiting)
        std::this_thread::yield();
    std::this_thread::sleep_for(20ms); // let the sender queue its message
    send.Cancel();                     // this thread is the loop thread and runs nothing meanwhile
    sender.join();
    EXPECT_TRUE(released);
    EXPECT_FALSE(result);
    loop.runFor(50ms);
    EXPECT_FALSE(ran) << "a cancelled message never runs";
    EXPECT_FALSE(send.Send(window, RWM_SERIALPORT__RXDATA, 1, 0)) << "no send after a cancel until rearmed";
}

TEST(CancellableSend, CancelFromInsideTheHandlerReleasesTheSender) {
    CEventLoop loop;
    CCancellableSend send;
    std::atomic<bool> handlerDone{false};
    auto window = CMessageWindow::Create(loop, [&](MessageId, uintptr_t, intptr_t) {
        send.Cancel();
        handlerDone = true;
    });
    std::atomic<bool> released{false};
    std::thread sender([&] {
        send.Send(window, RWM_SERIALPORT__RXDATA, 1, 0);
        released = true;
    });
    EXPECT_TRUE(loop.runUntil([&] { return handlerDone.load(); }, 10s));
    sender.join();
    EXPECT_TRUE(released);
}

TEST(CancellableSend, AStoppedLoopReleasesTheSender) {
    CEventLoop loop;
    auto window = CMessageWindow::Create(loop, [](MessageId, uintptr_t, intptr_t) {});
    CCancellableSend send;
    std::atomic<bool> queued{false};
    bool result = true;
    std::thread sender([&] {
        queued = true;
        result = send.Send(window, RWM_SERIALPORT__RXDATA, 1, 0);
    });
    while (!queued)
        std::this_thread::yield();
    std::this_thread::sleep_for(20ms);
    loop.stop();
    sender.join();
    EXPECT_FALSE(result);
}

TEST(MessageWindowTimers, TimersTickUntilKilledAndNothingRunsAfterDestroy) {
    CEventLoop loop;
    int ticks = 0;
    int posted = 0;
    std::shared_ptr<CMessageWindow> window;
    window = CMessageWindow::Create(loop, [&](MessageId m, uintptr_t w, intptr_t) {
        if (m == WM_TIMER && w == 42 && ++ticks == 3) window->KillTimer(42);
        if (m == RWM_DUNVEL__RXDATA) ++posted;
    });
    window->SetTimer(42, 5ms);
    EXPECT_TRUE(loop.runUntil([&] { return ticks == 3; }, 10s));
    loop.runFor(30ms);
    EXPECT_EQ(ticks, 3);
    window->PostMessage(RWM_DUNVEL__RXDATA, 0, 0);
    window->Destroy();
    loop.runFor(20ms);
    EXPECT_EQ(posted, 0) << "a destroyed window drops what was posted to it";
    EXPECT_FALSE(window->PostMessage(RWM_DUNVEL__RXDATA, 0, 0));
}
