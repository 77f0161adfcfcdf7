/*
 * One object implements every project service interface, and Services points each slot of a
 * ProjectServices at it. The shared-project calls also change the CProjectFile passed in. Their
 * outcome follows the connected, checkSucceeds and downloadStarts flags, so a test sets the flags,
 * runs an operation and compares Take() with the expected call list.
 */
#pragma once
// Stand-ins for the windows, the event log and the shared-server client: each call is
// recorded as one line, in order, so tests compare what the project operations asked for.
#include <functional>
#include <string>
#include <vector>

#include "manager/model/ProjectFile.h"
#include "manager/model/ProjectServices.h"

class RecordingServices : public talvo::IProjectView,
                          public talvo::IFrameTimers,
                          public talvo::IAppEventLog,
                          public talvo::IUserNotifier,
                          public talvo::ISharedProjectHandler {
public:
    talvo::ProjectServices Services(bool withShared = false) {
        talvo::ProjectServices s;
        s.view = this;
        s.timers = this;
        s.eventLog = this;
        s.notifier = this;
        // The shared slot stays null unless withShared is set, so by default the operations get no
        // shared handler.
        s.shared = withShared ? this : nullptr;
        return s;
    }

    void ClearView() override { calls.push_back("ClearView"); }
    void RebuildView() override { calls.push_back("RebuildView"); }
    void ShowOpenPath(const std::string& path) override { calls.push_back("ShowOpenPath " + path); }
    void StartScheduleTimer() override { calls.push_back("StartScheduleTimer"); }
    void StopScheduleTimer() override { calls.push_back("StopScheduleTimer"); }
    void RestartPollTimer() override { calls.push_back("RestartPollTimer"); }
    void StopPollTimer() override { calls.push_back("StopPollTimer"); }
    void LogAppEvent(const std::string& key, const std::string& argument) override {
        calls.push_back("Log " + key + " " + argument);
    }
    void ShowErrorBox(const std::string& key) override { calls.push_back("ErrorBox " + key); }
    void UnreadableProjectKept(const std::string& path, const std::string& keptPath) override {
        calls.push_back("Kept " + path + " " + keptPath);
    }

    bool IsConnected() const override { return connected; }
    int OpenSharedProject(talvo::CProjectFile& project, const std::string& slashName) override {
        calls.push_back("OpenShared " + slashName);
        // With downloadStarts false this returns 0 and leaves the project untouched. Otherwise it
        // marks the slash name as open, passing true as the second argument, and returns 1.
        if (!downloadStarts) return 0;
        project.SetOpenFile(slashName, true);
        return 1;
    }
    int FinishSharedSaveAs(talvo::CProjectFile& project, const std::string& slashName,
                           const std::string& writtenCopy) override {
        calls.push_back("FinishSaveAs " + slashName + " " + writtenCopy);
        project.SetOpenFile(slashName);
        return 1;
    }
    void UploadSharedCopy(talvo::CProjectFile&, const std::string& writtenCopy) override {
        calls.push_back("Upload " + writtenCopy);
    }
    // On success it sets a server stamp and calls RestartPollTimer through this object, so the
    // recorded list shows Check followed by RestartPollTimer; on failure only Check is recorded.
    bool CheckSharedProject(talvo::CProjectFile& project, const std::string& slashName) override {
        calls.push_back("Check " + slashName);
        if (checkSucceeds) {
            project.Data().openFile.serverStamp = "stamp-1";
            RestartPollTimer();
        }
        return checkSucceeds;
    }

    // The recorded calls since the last Take(), which forgets them.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    std::vector<std::string> calls;
    bool connected = true;
    bool checkSucceeds = true;
    bool downloadStarts = true;
};
