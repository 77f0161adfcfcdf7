#pragma once
// Helpers for the event tests: status records, a stand-in for a link's record handling that
// replays recorded sequences, and recorders of what reaches the log, the pop-up and the error pane.
#include <map>
#include <string>
#include <vector>

#include "manager/link/EventRecorder.h"
#include "manager/link/EventSettings.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/link/LinkMarkers.h"
#include "manager/model/ManagerSettings.h"

namespace eventtest {

using namespace talvo::keldra;

inline StatusRecord Status(uint8_t pwr, uint8_t ms = 0, uint8_t err = 0) {
    StatusRecord r{};
    r[0] = kStartMark;
    r[1] = DEF_KELDRA_TCPMSG_STATDATA + kReplyOffset;
    r[kOffErr] = err;
    r[kOffPwr] = pwr;
    r[kOffMs] = ms;
    r[kStatusRecordSize - 1] = kEndMark;
    return r;
}

// Keeps previous and current records the way a site link does for each thing that happens.
struct ReplayedLink {
    StatusRecord previous{}, current{};
    bool connected = false;
    std::vector<std::string> recent;

    void Connected() {
        previous = {};
        current = {};
        connected = true;
        previous[0] = kMarkerNone;
        current[0] = kMarkerConnected;
    }
    void FirstFailure() {
        previous[0] = kMarkerNone;
        current[0] = kMarkerFailed;
    }
    void Lost() {
        previous = {};
        current = {};
        connected = false;
        previous[0] = kMarkerConnected;
        current[0] = kMarkerNone;
    }
    void Record(const StatusRecord& r) {
        previous = current;
        current = r;
    }
};

class CLogRows : public talvo::IEventLogWriter {
public:
    void Write(const talvo::LocalTime& at, const std::string& tab, const std::string& group, const std::string& site,
               const std::string& address, const std::string& category, const std::string& text) override {
        rows.push_back({tab, group, site, address, category, text});
        times.push_back(at);
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<talvo::LocalTime> times; // the time each row was written with
};

class CPopupCount : public IMainWindowPopup {
public:
    void BringUp() override { ++count; }
    int count = 0;
};

class CErrorPaneLog : public IErrorPane {
public:
    struct Update {
        int tab, kind, group, site, state;
        std::string reason;
    };
    void UpdateSite(int tab, int kind, int group, int site, int state, const std::string& reason) override {
        updates.push_back({tab, kind, group, site, state, reason});
    }
    std::vector<Update> updates;
};

// Texts that show which key they came from: "<key>".
inline std::string KeyText(const std::string& key) {
    return "<" + key + ">";
}

} // namespace eventtest
