#pragma once
// One manager for shared-project tests: its own event loop standing in for the user-interface
// thread, a frame whose poll timer runs on that loop, document data in a private data folder,
// the shared-server client and the shared-project store wired into the project operations.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "manager/model/Data.h"
#include "manager/model/ProjectFile.h"
#include "manager/model/ProjectServices.h"
#include "manager/shared/InetServ.h"
#include "manager/shared/SharedProjectStore.h"

namespace talvo::testing {

// The windows of one manager: records error boxes and counts rebuilds; the poll timer is a
// real periodic timer of the manager's loop.
class CFakeFrame : public IProjectView, public IFrameTimers, public IAppEventLog, public IUserNotifier {
public:
    CFakeFrame(IDispatcher& dispatcher, std::chrono::milliseconds pollPeriod)
        : m_dispatcher(dispatcher), m_pollPeriod(pollPeriod) {}
    ~CFakeFrame() override { StopPollTimer(); }

    void SetPollAction(std::function<void()> action) { m_pollAction = std::move(action); }

    void ClearView() override {}
    void RebuildView() override { ++rebuilds; }
    void ShowOpenPath(const std::string& path) override { shownPath = path; }
    void StartScheduleTimer() override {}
    void StopScheduleTimer() override {}
    void RestartPollTimer() override {
        StopPollTimer();
        m_pollTimer = m_dispatcher.startTimer(m_pollPeriod, true, [this] {
            ++polls;
            if (m_pollAction) m_pollAction();
        });
    }
    void StopPollTimer() override {
        if (m_pollTimer) m_dispatcher.stopTimer(m_pollTimer);
        m_pollTimer = 0;
    }
    void LogAppEvent(const std::string&, const std::string&) override {}
    void ShowErrorBox(const std::string& textKey) override { errorBoxes.push_back(textKey); }
    void UnreadableProjectKept(const std::string&, const std::string&) override {}
    void SharedEditKept(KeptEdit why, const std::string& slashName, const std::string& keptAs) override {
        kept.push_back({why, slashName, keptAs});
    }

    bool PollTimerRunning() const { return m_pollTimer != 0; }

    int rebuilds = 0;
    int polls = 0;
    std::string shownPath;
    std::vector<std::string> errorBoxes;
    struct Kept {
        KeptEdit why;
        std::string slashName, keptAs;
    };
    std::vector<Kept> kept;

private:
    IDispatcher& m_dispatcher;
    std::chrono::milliseconds m_pollPeriod;
    TimerId m_pollTimer = 0;
    std::function<void()> m_pollAction;
};

struct SharedManager {
    SharedManager(const std::string& dataFolder, std::chrono::milliseconds pollPeriod, const InetTimeouts& timeouts)
        // The application creates the data folder and its temporary folder at start-up.
        : created(std::filesystem::create_directories(dataFolder + "temp")),
          frame(loop, pollPeriod),
          data(dataFolder, "Talvomon", dataFolder + "machine.key"),
          serv(timeouts),
          store(loop, serv),
          project(data, Services()) {
        store.SetProject(&project);
        store.SetTimeText([] { return std::string("20261214-031500"); });
        frame.SetPollAction([this] { store.PollSharedProject(); });
    }

    ProjectServices Services() {
        ProjectServices services;
        services.view = &frame;
        services.timers = &frame;
        services.eventLog = &frame;
        services.notifier = &frame;
        services.shared = &store;
        return services;
    }

    // Names of the sites of the first group of the first model, in order.
    std::vector<std::string> SiteNames() const {
        std::vector<std::string> names;
        for (int s = 0; s < std::max(0, data.model.GetSiteCount(0, 0)); ++s) {
            SITEINFO site;
            if (data.model.GetSite(0, 0, s, site)) names.push_back(site.name);
        }
        return names;
    }

    bool created;
    CEventLoop loop;
    CFakeFrame frame;
    CData data;
    CInetServ serv;
    CSharedProjectStore store;
    CProjectFile project;
};

}  // namespace talvo::testing
