#pragma once
// Helpers for tests that run site links against the simulated controllers: a dispatcher that
// counts what threads hand to it, and a row view that records every refresh.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/tests/PostCountingLoop.h"
#include "manager/link/KELDRA.h"
#include "manager/link/LinkMarkers.h"

namespace linktest {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The event loop, counting the work items other threads post, so that a test can tell that a
// link thread is waiting for the user-interface thread.
class CCountingLoop : public talvo::test::CPostCountingLoop {
public:
    // Runs the loop until pred holds, checking it at least every 20 ms.
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
        talvo::TimerId tick = startTimer(20ms, true, [] {});
        bool result = runUntil(pred, timeout);
        stopTimer(tick);
        return result;
    }
};

// What one refresh of a row showed.
struct Refresh {
    enum Kind { LinkUp, ConnectionFailed, LinkLost, Status, Nothing } kind;
    Clock::time_point at;
    talvo::keldra::StatusRecord current;
    bool connected;
    uint8_t slot;
};

// Records each refresh and clears the link markers the way the status interpretation does.
class CRecordingRowView : public IKeldraRowView {
public:
    void RefreshRow(CKELDRA& site) override {
        CSockKELDRA* link = site.GetLink();
        auto previous = link->GetPreviousRecord();
        auto current = link->GetCurrentRecord();
        using talvo::keldra::LinkChange;
        LinkChange change = talvo::keldra::ClassifyLinkMarkers(previous[0], current[0]);
        Refresh::Kind kind = change == LinkChange::LinkUp             ? Refresh::LinkUp
                             : change == LinkChange::ConnectionFailed || change == LinkChange::FailedHere
                                 ? Refresh::ConnectionFailed
                             : change == LinkChange::LinkLost         ? Refresh::LinkLost
                             : change == LinkChange::NoRecord         ? Refresh::Nothing
                                                                      : Refresh::Status;
        if (kind == Refresh::LinkUp || kind == Refresh::ConnectionFailed || kind == Refresh::LinkLost)
            link->SetLinkMarkers(0, 0);
        refreshes.push_back({kind, Clock::now(), current, link->IsConnected(), link->GetSlotNumber()});
    }
    int Count(Refresh::Kind kind) const {
        int n = 0;
        for (const auto& r : refreshes)
            n += r.kind == kind;
        return n;
    }
    const Refresh* Last(Refresh::Kind kind) const {
        for (auto it = refreshes.rbegin(); it != refreshes.rend(); ++it)
            if (it->kind == kind) return &*it;
        return nullptr;
    }
    std::vector<Refresh> refreshes;
};

} // namespace linktest
