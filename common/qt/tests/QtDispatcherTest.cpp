// The dispatcher on the Qt event loop behaves like the plain loop: order, blocking sends,
// timers, and a stopped dispatcher never leaves a sender waiting.
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/qt/QtDispatcher.h"

using namespace std::chrono_literals;
using talvo::CQtDispatcher;

// Each test builds its own dispatcher, so no queue, timer or stopped state carries from one test
// to the next.
class QtDispatcherTest : public QObject {
    Q_OBJECT
private slots:
    void postedCallsRunInOrderFromSeveralThreads() {
        CQtDispatcher d;
        std::vector<int> seen;
        std::vector<std::thread> posters;
        // Each thread posts its own ascending run; within a thread the order must hold.
        for (int t = 0; t < 3; ++t)
            posters.emplace_back([&, t] {
                // Each value packs thread and index as t*1000+i, so thread 2's post 57 is 2057.
                // Since i stays below 1000, dividing by 1000 recovers both.
                for (int i = 0; i < 200; ++i) d.post([&seen, t, i] { seen.push_back(t * 1000 + i); });
            });
        for (auto& p : posters) p.join();
        // 600 is 3 threads times 200 posts. The calls run on this thread while QTRY turns the
        // event loop.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), size_t(600), 10000);
        int last[3] = {-1, -1, -1};
        for (int v : seen) {
            int t = v / 1000, i = v % 1000;
            // Only the order within each thread is checked; posts from different threads may
            // interleave freely.
            QVERIFY2(i == last[t] + 1, "a thread's posts ran out of order");
            last[t] = i;
        }
    }

    void aLongRunOfPostedCallsLeavesTheEventLoopItsTurns() {
        CQtDispatcher d;
        constexpr int kCalls = 40;
        std::vector<int> order; // the calls' numbers, -1 where the event loop's own work ran
        for (int i = 0; i < kCalls; ++i)
            d.post([&order, i] {
                // 2 ms of work each: the run is ten slices long.
                const auto until = std::chrono::steady_clock::now() + 2ms;
                while (std::chrono::steady_clock::now() < until) {
                }
                order.push_back(i);
            });
        // A zero-delay timer is queued after all 40 posts. If the whole run of about 80 ms went in
        // one loop turn, its -1 would land last.
        QTimer::singleShot(0, [&order] { order.push_back(-1); });
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), size_t(kCalls + 1), 10000);
        const auto loopTurn = std::find(order.begin(), order.end(), -1);
        // An index below 40 means the timer ran before the last call did.
        QVERIFY2(loopTurn - order.begin() < kCalls, "the event loop waited for the whole run");
        // With the marker removed, the calls must still read 0 to 39 in post order.
        order.erase(loopTurn);
        for (int i = 0; i < kCalls; ++i)
            QCOMPARE(order[i], i);
    }

    void sendFromAnotherThreadRunsOnTheLoopThreadAndWaits() {
        CQtDispatcher d;
        std::atomic<bool> done{false};
        int value = 0;
        QThread* ranOn = nullptr;
        std::thread sender([&] {
            // send blocks the sender until the call has run on the loop thread, which the main
            // thread turns through QTRY.
            bool ok = d.send([&] {
                value = 42;
                ranOn = QThread::currentThread();
            });
            QVERIFY(ok);
            QCOMPARE(value, 42);  // visible at once: the sender waited for the call
            done = true;
        });
        // done is atomic because the main thread polls it while the sender writes it.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        sender.join();
        QCOMPARE(ranOn, QThread::currentThread());
    }

    void sendFromTheLoopThreadRunsAtOnce() {
        CQtDispatcher d;
        QVERIFY(d.isLoopThread());
        bool ran = false;
        // On the loop thread, send runs the call inline and returns true.
        QVERIFY(d.send([&] { ran = true; }));
        QVERIFY2(ran, "no event loop turn was needed");
        bool inner = false, checked = false;
        // A send nested in a posted call must also run inline, since the loop cannot take another
        // turn while that call runs.
        d.post([&] {
            QVERIFY(d.send([&] { inner = true; }));
            checked = inner;
        });
        QTRY_VERIFY_WITH_TIMEOUT(checked, 5000);
    }

    void timersFireInDueOrderAndOneShotsOnce() {
        CQtDispatcher d;
        std::vector<int> order;
        // The timers are started out of due order; the expected order 1, 2, 3 follows their
        // delays.
        d.startTimer(60ms, false, [&] { order.push_back(3); });
        d.startTimer(20ms, false, [&] { order.push_back(1); });
        d.startTimer(40ms, false, [&] { order.push_back(2); });
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), size_t(3), 10000);
        // A further one-shot far later than all three: when it fires, none fired twice.
        bool late = false;
        // This timer fires 60 ms after the last of the three would, so a repeat of any one-shot
        // would already show in order.
        d.startTimer(120ms, false, [&] { late = true; });
        QTRY_VERIFY_WITH_TIMEOUT(late, 10000);
        QCOMPARE(order, (std::vector<int>{1, 2, 3}));
    }

    void aPeriodicTimerStoppedInItsOwnCallbackNeverFiresAgain() {
        CQtDispatcher d;
        std::vector<char> ticks;
        talvo::TimerId fast = 0;
        // fast is captured by reference, so the callback sees the id assigned after startTimer
        // returns.
        fast = d.startTimer(10ms, true, [&] {
            ticks.push_back('f');
            if (ticks.size() < 3) return;
            d.stopTimer(fast);
            // The 80 ms one-shot spans eight fast periods, so any tick after the stop would appear
            // before 's'.
            d.startTimer(80ms, false, [&] { ticks.push_back('s'); });
        });
        QTRY_VERIFY_WITH_TIMEOUT(!ticks.empty() && ticks.back() == 's', 10000);
        QCOMPARE(ticks, (std::vector<char>{'f', 'f', 'f', 's'}));
    }

    void timersStartedAndStoppedFromAnotherThread() {
        CQtDispatcher d;
        std::atomic<int> ticks{0};
        talvo::TimerId id = 0;
        // id is written on the other thread and read here after join.
        std::thread([&] { id = d.startTimer(5ms, true, [&] { ++ticks; }); }).join();
        QVERIFY(id != 0);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 10000);
        std::thread([&] { d.stopTimer(id); }).join();
        // The stop is queued behind nothing else: once a later post ran, the timer is gone.
        bool marker = false;
        d.post([&] { marker = true; });
        QTRY_VERIFY_WITH_TIMEOUT(marker, 5000);
        int after = ticks;
        bool later = false;
        // A 50 ms wait covers ten 5 ms periods, so a surviving timer would raise ticks above the
        // snapshot.
        d.startTimer(50ms, false, [&] { later = true; });
        QTRY_VERIFY_WITH_TIMEOUT(later, 5000);
        QCOMPARE(ticks.load(), after);
    }

    void stopReleasesASenderWaitingOnALoopThatDoesNotRun() {
        CQtDispatcher d;
        std::atomic<int> result{-1};
        std::thread sender([&] { result = d.send([] {}) ? 1 : 0; });
        // Wait (without turning the event loop) until the sender's call is queued.
        for (int i = 0; i < 10000 && d.queued() == 0; ++i) std::this_thread::sleep_for(1ms);
        QCOMPARE(d.queued(), size_t(1));
        // stop must wake the blocked sender with false. After that, post and send refuse.
        d.stop();
        sender.join();
        QCOMPARE(result.load(), 0);
        QVERIFY(!d.post([] {}));
        QVERIFY2(!d.send([] {}), "even from the loop thread");
    }

    void aStoppedDispatcherRunsNoTimer() {
        CQtDispatcher d;
        bool fired = false;
        d.startTimer(10ms, false, [&] { fired = true; });
        // The stop comes before the 10 ms due time. The second dispatcher's 60 ms timer gives the
        // loop time in which the first timer would fire if it were still live.
        d.stop();
        CQtDispatcher other;
        bool later = false;
        other.startTimer(60ms, false, [&] { later = true; });
        QTRY_VERIFY_WITH_TIMEOUT(later, 5000);
        QVERIFY(!fired);
    }
    void quittingTheApplicationStopsTheDispatcher() {
        CQtDispatcher d;
        std::atomic<int> result{-1};
        bool ran = false;
        std::thread sender([&] { result = d.send([&] { ran = true; }) ? 1 : 0; });
        for (int i = 0; i < 10000 && d.queued() == 0; ++i) std::this_thread::sleep_for(1ms);
        QCOMPARE(d.queued(), size_t(1));
        // The application announces its end while the sender's call is still queued.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        sender.join();
        QCOMPARE(result.load(), 0);
        QVERIFY(!ran);
        QVERIFY(d.stopped());
    }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication that the quit test signals and that the
// dispatchers' loop runs on.
QTEST_GUILESS_MAIN(QtDispatcherTest)
#include "QtDispatcherTest.moc"
