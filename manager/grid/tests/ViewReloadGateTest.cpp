// A reload that comes while the grid's menu, question or dialog is open waits for it to close.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "manager/grid/ViewReloadGate.h"

using talvo::grid::CViewReloadGate;

namespace {

struct Recorder {
    std::string done;
    CViewReloadGate gate{{[this] { done += "clear "; }, [this] { done += "rebuild "; }, nullptr}};
};

// The same with the event loop's queue: what waited runs once the handler is done.
struct Queued {
    std::string done;
    std::vector<std::function<void()>> queue;
    CViewReloadGate gate{{[this] { done += "clear "; }, [this] { done += "rebuild "; },
                          [this](std::function<void()> f) { queue.push_back(std::move(f)); }}};
    void RunQueue() {
        auto now = std::move(queue);
        queue.clear();
        for (auto& f : now) f();
    }
};

} // namespace

TEST(ViewReloadGate, WithoutAHoldTheViewFollowsAtOnce) {
    Recorder r;
    r.gate.Clear();
    r.gate.Rebuild();
    EXPECT_EQ(r.done, "clear rebuild ");
    EXPECT_FALSE(r.gate.Stale());
}

TEST(ViewReloadGate, AReloadUnderAHoldWaitsForTheLastHoldToEnd) {
    struct Case {
        const char* name;
        std::string requests; // c: clear, r: rebuild, in order
        std::string after;    // what the view does when the last hold ends
    };
    const Case cases[] = {
        {"nothing came", "", ""},
        {"a reload: cleared, emptied and rebuilt", "crr", "clear rebuild "},
        {"a rebuild alone still takes the old grids down first", "r", "clear rebuild "},
        {"only emptied (program exit): the grids go, nothing is built", "c", "clear "},
        {"emptied after a rebuild: the last request counts", "rc", "clear "},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.gate.Hold();
        r.gate.Hold();
        for (char request : c.requests)
            request == 'c' ? r.gate.Clear() : r.gate.Rebuild();
        EXPECT_EQ(r.done, "") << c.name << ": nothing is taken down under a hold";
        EXPECT_EQ(r.gate.Stale(), !c.requests.empty()) << c.name;
        r.gate.Release();
        EXPECT_EQ(r.done, "") << c.name << ": one hold is still open";
        r.gate.Release();
        EXPECT_EQ(r.done, c.after) << c.name;
        EXPECT_FALSE(r.gate.Stale()) << c.name;
        EXPECT_FALSE(r.gate.Held()) << c.name;
    }
}

TEST(ViewReloadGate, AScopeHoldsUntilItEndsAndAnExtraReleaseDoesNothing) {
    Recorder r;
    {
        CViewReloadGate::Scope hold(r.gate);
        EXPECT_TRUE(r.gate.Held());
        r.gate.Rebuild();
    }
    EXPECT_EQ(r.done, "clear rebuild ");
    r.gate.Release();
    r.gate.Clear();
    EXPECT_EQ(r.done, "clear rebuild clear ") << "the gate is not held after an unmatched release";
}

TEST(ViewReloadGate, WhatWaitedRunsFromTheEventLoopNotInsideTheHandlerThatReleased) {
    Queued q;
    q.gate.Hold();
    q.gate.Clear();
    q.gate.Rebuild();
    q.gate.Release();
    EXPECT_EQ(q.done, "") << "the grid whose menu ended is still on the stack";
    EXPECT_TRUE(q.gate.Stale());
    q.RunQueue();
    EXPECT_EQ(q.done, "clear rebuild ");

    // Held again before the queue ran: that hold's release carries it out.
    q.done.clear();
    q.gate.Hold();
    q.gate.Rebuild();
    q.gate.Release();
    q.gate.Hold();
    q.RunQueue();
    EXPECT_EQ(q.done, "");
    q.gate.Release();
    q.RunQueue();
    EXPECT_EQ(q.done, "clear rebuild ");
}

TEST(ViewReloadGate, AReloadAfterTheHoldButBeforeTheQueueTakesTheOldGridsDownFirst) {
    Queued q;
    q.gate.Hold();
    q.gate.Rebuild();
    q.gate.Release();
    q.gate.Rebuild();  // the download of the next reload finished first
    EXPECT_EQ(q.done, "clear rebuild ") << "never a second set of tabs beside the old ones";
    EXPECT_FALSE(q.gate.Stale());
    q.RunQueue();
    EXPECT_EQ(q.done, "clear rebuild ") << "nothing left to do";
}
