/*
 * Tests the message window and the cancellable cross-thread send. A sender thread blocks in Send
 * until the loop thread runs the window's handler. A Cancel from the loop thread, a handler that
 * cancels, or a stopped loop must each release it with the result shown. CSenderThread bounds
 * every wait, so a stuck sender becomes a test failure and not a hang. The last test covers window
 * timers and shows that a destroyed window runs nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "common/EventLoop.h"
#include "common/tests/PostCountingLoop.h"
#include "utility/link/MessageWindow.h"

using namespace talvo;
using namespace std::chrono_literals;
using talvo::test::CPostCountingLoop;

namespace {

// A sending thread that the test expects to return by itself. Join() waits for it with a bound;
// one still blocked then is a failure, and stopping the loop releases it so that the test ends
// with that failure instead of hanging (also when the test returns early).
class CSenderThread {
public:
    // The thread is declared last, so the mutex, condition and flag exist before the thread starts
    // using them.
    template <typename Fn>
    CSenderThread(CEventLoop& loop, const char* what, Fn fn)
        : m_loop(loop), m_what(what), m_thread([this, fn] {
              fn();
              // The flag is set under the lock and all waiters are woken, so WaitReturned cannot
              // miss the return.
              std::lock_guard<std::mutex> lock(m_lock);
              m_returned = true;
              m_changed.notify_all();
          }) {}
    // Joining here keeps a test that leaves early through an ASSERT from destroying a
    // still-joinable std::thread, which would terminate the process.
    ~CSenderThread() { Join(); }
    void Join() {
        if (!m_thread.joinable()) return;
        if (!WaitReturned(10s)) {
            ADD_FAILURE() << m_what << ": the sender was still waiting after 10 s";
            // Stopping the loop is what releases a sender still inside Send. If even that does not
            // free it, the process aborts, because a blocked thread cannot be joined.
            m_loop.stop();
            if (!WaitReturned(10s)) {
                std::fprintf(stderr, "%s: the sender is still waiting after the loop stopped\n", m_what);
                std::abort();
            }
        }
        m_thread.join();
    }

private:
    bool WaitReturned(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, bound, [&] { return m_returned; });
    }
    CEventLoop& m_loop;
    const char* m_what;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_returned = false;
    std::thread m_thread;
};

} // namespace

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
    std::atomic<bool> result{false};
    CSenderThread sender(loop, "a delivered message", [&] { result = send.Send(window, RWM_SERIALPORT__RXDATA, 7, 0); });
    // This thread runs the loop, and the handler runs there; only then may the sender's Send
    // return true.
    EXPECT_TRUE(loop.runUntil([&] { return handled.load() == 7; }, 10s));
    sender.Join();
    EXPECT_TRUE(result);
}

TEST(CancellableSend, CancelFromTheWindowThreadReleasesAWaitingSender) {
    // The window's thread closes the port while the reader waits for that same thread.
    CPostCountingLoop loop;
    std::atomic<bool> ran{false};
    auto window = CMessageWindow::Create(loop, [&](MessageId, uintptr_t, intptr_t) { ran = true; });
    CCancellableSend send;
    std::atomic<bool> result{true};
    CSenderThread sender(loop, "a cancelled send", [&] { result = send.Send(window, RWM_SERIALPORT__RXDATA, 1, 0); });
    // Waiting for the post without running the loop keeps the handler from running before the
    // cancel.
    ASSERT_TRUE(loop.WaitForPosts(1, 10s)) << "the sender never queued its message";
    send.Cancel(); // this thread is the loop thread and runs nothing meanwhile
    sender.Join();
    EXPECT_FALSE(result);
    // Running the loop after the cancel shows the queued message was dropped and not merely
    // delayed.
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
    CSenderThread sender(loop, "a send cancelled by its own handler",
                         [&] { send.Send(window, RWM_SERIALPORT__RXDATA, 1, 0); });
    EXPECT_TRUE(loop.runUntil([&] { return handlerDone.load(); }, 10s));
    sender.Join();
}

TEST(CancellableSend, AStoppedLoopReleasesTheSender) {
    CPostCountingLoop loop;
    auto window = CMessageWindow::Create(loop, [](MessageId, uintptr_t, intptr_t) {});
    CCancellableSend send;
    std::atomic<bool> result{true};
    CSenderThread sender(loop, "a send to a stopped loop",
                         [&] { result = send.Send(window, RWM_SERIALPORT__RXDATA, 1, 0); });
    ASSERT_TRUE(loop.WaitForPosts(1, 10s)) << "the sender never queued its message";
    loop.stop();
    sender.Join();
    EXPECT_FALSE(result);
}

TEST(MessageWindowTimers, TimersTickUntilKilledAndNothingRunsAfterDestroy) {
    CEventLoop loop;
    int ticks = 0;
    int posted = 0;
    std::shared_ptr<CMessageWindow> window;
    // The handler reads window only when the loop runs, by which time the assignment has finished.
    window = CMessageWindow::Create(loop, [&](MessageId m, uintptr_t w, intptr_t) {
        // The timer is killed from its own third tick; the 30 ms run below then checks that no
        // further tick arrives.
        if (m == WM_TIMER && w == 42 && ++ticks == 3) window->KillTimer(42);
        if (m == RWM_DUNVEL__RXDATA) ++posted;
    });
    window->SetTimer(42, 5ms);
    EXPECT_TRUE(loop.runUntil([&] { return ticks == 3; }, 10s));
    loop.runFor(30ms);
    EXPECT_EQ(ticks, 3);
    window->PostMessage(RWM_DUNVEL__RXDATA, 0, 0);
    // Destroy comes before the loop gets to the posted message, so that message must be dropped.
    window->Destroy();
    loop.runFor(20ms);
    EXPECT_EQ(posted, 0) << "a destroyed window drops what was posted to it";
    EXPECT_FALSE(window->PostMessage(RWM_DUNVEL__RXDATA, 0, 0));
}
