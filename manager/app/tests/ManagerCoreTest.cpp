// The manager's composition with its shared-server requests on the worker, against the
// reference server under "php -S" and a loopback server that holds its replies: start-up
// folders and events, results handled in the order of the requests, a command that cannot be
// started twice while it runs, and an exit that does not wait for a dead server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "common/EventLoop.h"
#include "common/tests/TempFolder.h"
#include "manager/app/ManagerCore.h"
#include "manager/shared/tests/CaptureHttpServer.h"
#include "server/testing/PhpServer.h"

using namespace talvo;
using namespace std::chrono_literals;

namespace {

// Each runUntil waits at most this long, so a broken test fails instead of hanging.
constexpr auto kWait = 20s;
// Used as the cloud code in the settings and, for the PHP server, as the name of the storage
// folder under which plan.xml is kept.
const std::string kCode = "lecture-rooms";
// A minimal project with one model "Main", group "A" and site "101"; SiteNames reads it back as
// {"101"}.
const char kPlan[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"Main\">\n    <group name=\"A\">\n"
    "      <site name=\"101\" addr=\"\" link=\"\" desc=\"\"/>\n    </group>\n  </model>\n</root>\n";

// Keeps only what the tests check: rebuild and shared-state counts, the shown path, the error-box
// keys and the event texts in order. ShutDownAll reports 0 sites.
class CRecordingFrontEnd : public IManagerFrontEnd {
public:
    void ClearView() override {}
    void RebuildView() override { ++rebuilds; }
    void ShowOpenPath(const std::string& path) override { shownPath = path; }
    void ShowErrorBox(const std::string& key) override { errorBoxes.push_back(key); }
    void UnreadableProjectKept(const std::string&, const std::string&) override {}
    int ShutDownAll() override { return 0; }
    void OnEventRecorded(const RecordedEvent& e) override { events.push_back(e.text); }
    void OnSharedStateChanged() override { ++stateChanges; }

    int rebuilds = 0;
    int stateChanges = 0;
    std::string shownPath;
    std::vector<std::string> errorBoxes;
    std::vector<std::string> events;
};

class ManagerCore : public ::testing::Test {
protected:
    // Each test name gets its own data folder, machine key and log folder under the temporary
    // folder, so settings files and logs never mix.
    ManagerCoreOptions Options(const std::string& name) {
        ManagerCoreOptions options;
        options.dataFolder = dir.file(name) + "/data/";
        options.machineKeyPath = dir.file(name) + "/machine.key";
        options.logFolder = dir.file(name) + "/log";
        return options;
    }
    // The adjustment sets English, so the recorded event texts can be compared, and sets the cloud
    // host and code in memory before any request.
    std::unique_ptr<CManagerCore> NewCore(const ManagerCoreOptions& options, const std::string& host) {
        auto core = std::make_unique<CManagerCore>(loop, options, frontEnd);
        EXPECT_TRUE(core->Start([&](ManagerSettings& s) {
            s.language = "English";
            s.cloudHost = host;
            s.cloudCode = kCode;
        }));
        return core;
    }
    std::vector<std::string> SiteNames(CManagerCore& core) {
        std::vector<std::string> names;
        // Only the first tab's first group is listed; std::max turns a negative count into an
        // empty list.
        for (int s = 0; s < std::max(0, core.Data().model.GetSiteCount(0, 0)); ++s) {
            SITEINFO site;
            if (core.Data().model.GetSite(0, 0, s, site)) names.push_back(site.name);
        }
        return names;
    }

    TempFolder dir;
    CEventLoop loop;
    CRecordingFrontEnd frontEnd;
};

} // namespace

TEST_F(ManagerCore, StartMakesTheFoldersAndRecordsTheStartAndExitRecordsOnlyTheExit) {
    auto core = std::make_unique<CManagerCore>(loop, Options("fresh"), frontEnd);
    ASSERT_TRUE(core->Start([](ManagerSettings& s) { s.language = "English"; }));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("fresh/data/temp")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("fresh/data/talvomon.ini")));
    std::string local = dir.write("local.xml", kPlan);
    // A local path is opened at once and OpenProject's result is returned, without waiting for a
    // connection result.
    EXPECT_EQ(core->ConnectAndOpen(local), 1) << "a local project does not wait for the server";
    EXPECT_EQ(SiteNames(*core), std::vector<std::string>{"101"});
    core->Exit();
    // The destructor calls Exit again, but the first Exit cleared the started flag, so no second
    // "Program ended" is recorded.
    core.reset();
    EXPECT_EQ(frontEnd.events,
              (std::vector<std::string>{"Program started", "Project opened: " + local, "Program ended"}));
}

TEST_F(ManagerCore, ACommandThatRunsCannotBeStartedTwiceAndTheLoopRunsMeanwhile) {
    talvo::testing::CCaptureHttpServer server(talvo::testing::CCaptureHttpServer::OkReply("1\nplan.xml\n"));
    server.HoldReplyAfter(0);
    auto core = NewCore(Options("held"), server.Host());
    std::vector<bool> connects;
    ASSERT_TRUE(core->ConnectShared(server.Host(), kCode, [&](bool ok) { connects.push_back(ok); }));
    // The request waits for the server; this thread does not.
    EXPECT_TRUE(core->IsSharedRequestRunning(SharedRequest::Connect));
    // It is refused before anything is sent, so its callback never runs and connects keeps at most
    // one result.
    EXPECT_FALSE(core->ConnectShared(server.Host(), kCode, [&](bool ok) { connects.push_back(ok); }))
        << "a second connection attempt while one runs";
    ASSERT_TRUE(server.WaitForRequests(1, kWait));
    int ticks = 0;
    // Ticks counted on the loop show that the dispatcher keeps running while the connection waits
    // on the worker.
    TimerId tick = loop.startTimer(5ms, true, [&] { ++ticks; });
    ASSERT_TRUE(loop.runUntil([&] { return ticks >= 3; }, kWait)) << "the loop stood still";
    loop.stopTimer(tick);
    EXPECT_TRUE(connects.empty());

    // Only after the held reply is released does the connect result reach the loop, and the state
    // listener tells the front end.
    server.ReleaseRest();
    ASSERT_TRUE(loop.runUntil([&] { return !connects.empty(); }, kWait));
    EXPECT_EQ(connects, std::vector<bool>{true});
    EXPECT_FALSE(core->IsSharedRequestRunning(SharedRequest::Connect));
    EXPECT_TRUE(core->IsSharedConnected());
    EXPECT_GT(frontEnd.stateChanges, 0);

    // Listing: the same rule, and the names arrive on the loop.
    std::vector<std::string> names;
    int status = 0;
    ASSERT_TRUE(core->ListSharedFiles([&](int s, std::vector<std::string> n) {
        status = s;
        names = std::move(n);
    }));
    // A second listing is refused while the first runs, even with a null callback.
    EXPECT_FALSE(core->ListSharedFiles(nullptr));
    ASSERT_TRUE(loop.runUntil([&] { return status != 0; }, kWait));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(names.front(), "plan.xml");
}

TEST_F(ManagerCore, ExitDoesNotWaitForTheTimeOutOfADeadServer) {
    talvo::testing::CCaptureHttpServer server(talvo::testing::CCaptureHttpServer::OkReply("1\nstamp\n"));
    ManagerCoreOptions options = Options("dead");
    // Both time-outs are 300 s, so only an exit that ends the hanging request can finish within
    // kWait.
    options.inetTimeouts.request = 300s;
    options.inetTimeouts.idle = 300s;
    auto core = NewCore(options, server.Host());
    bool connected = false;
    core->ConnectShared(server.Host(), kCode, [&](bool ok) { connected = ok; });
    ASSERT_TRUE(loop.runUntil([&] { return connected; }, kWait));
    server.HoldReplyAfter(0);
    // An open shared path and a written temporary copy give the poll a project to check. The check
    // is the second request, which the server holds.
    core->Project().SetOpenFile("/plan.xml");
    ASSERT_TRUE(core->Project().WriteModelTo(core->Data().openFile.tempCopyPath));
    core->PollSharedProject();
    ASSERT_TRUE(server.WaitForRequests(2, kWait));
    ASSERT_TRUE(core->IsSharedRequestRunning(SharedRequest::Check));

    // Leaving ends the request that hangs instead of waiting out its five minutes.
    auto left = std::async(std::launch::async, [&] {
        core->Exit();
        core.reset();
    });
    // The loop belongs to this thread; the exit runs elsewhere only to bound the wait here.
    EXPECT_EQ(left.wait_for(kWait), std::future_status::ready) << "the exit waited for the dead server";
    left.wait();
}

TEST_F(ManagerCore, ASaveAndAPollAfterItAreHandledInTheirOrderSoTheOwnChangeIsNotReloaded) {
    talvo::testing::CPhpServer server(talvo::testing::CPhpServer::Options{{kCode}});
    ASSERT_TRUE(server.Start()) << server.Log();
    // The reference server serves files from a folder named by the code, so plan.xml is put there
    // before the manager connects.
    std::filesystem::create_directories(server.StorageDir() + "/" + kCode);
    std::ofstream(server.StorageDir() + "/" + kCode + "/plan.xml", std::ios::binary) << kPlan;

    ManagerCoreOptions options = Options("order");
    // This value keeps the poll timer from firing during the test, so the only check is the one
    // asked for after the save.
    options.pollInterval = 60s;
    auto core = NewCore(options, server.Host());
    // A "/name" path returns 0 and opens when the connection's result arrives; the server stamp
    // appearing shows the download was loaded.
    EXPECT_EQ(core->ConnectAndOpen("/plan.xml"), 0);
    ASSERT_TRUE(loop.runUntil([&] { return !core->Data().openFile.serverStamp.empty(); }, kWait));
    EXPECT_EQ(SiteNames(*core), std::vector<std::string>{"101"});
    EXPECT_TRUE(core->IsPollTimerRunning());

    // An edit saves and uploads; a poll asked right after it runs after the upload.
    const std::string loaded = core->Data().openFile.serverStamp;
    // The added site makes SaveProject write the project and start an upload, which is still
    // running when the poll is asked for.
    ASSERT_GE(core->Data().model.AddSite(0, 0, "102", "", "", ""), 0);
    ASSERT_EQ(core->Project().SaveProject(), 1);
    EXPECT_TRUE(core->IsSharedRequestRunning(SharedRequest::Upload));
    core->PollSharedProject();
    // Rebuilds counted from here may only come from a reload of the server's file. Because the
    // check runs after the upload and its new stamp, there must be none.
    const int rebuilds = frontEnd.rebuilds;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            return !core->IsSharedRequestRunning(SharedRequest::Upload) &&
                   !core->IsSharedRequestRunning(SharedRequest::Check);
        },
        kWait));
    EXPECT_NE(core->Data().openFile.serverStamp, loaded) << "the upload's stamp was kept";
    EXPECT_EQ(frontEnd.rebuilds, rebuilds) << "the poll reloaded the manager's own change";
    // The stored file must contain site 102, showing that the upload reached the server.
    std::ifstream stored(server.StorageDir() + "/" + kCode + "/plan.xml");
    std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("name=\"102\""), std::string::npos);

    // Deleting the open project on the server empties it; the open path stays.
    bool deleted = false;
    // Deleting the open project empties the model and stops the poll timer, but keeps the open
    // path and shows no error box.
    ASSERT_TRUE(core->DeleteSharedProject("/plan.xml", [&](bool ok) { deleted = ok; }));
    ASSERT_TRUE(loop.runUntil([&] { return deleted; }, kWait));
    EXPECT_EQ(core->Data().model.GetModelCount(), 0);
    EXPECT_EQ(core->Data().openFile.openPath, "/plan.xml");
    EXPECT_FALSE(core->IsPollTimerRunning());
    EXPECT_TRUE(frontEnd.errorBoxes.empty());
}

TEST_F(ManagerCore, ADownloadThatCannotStartShowsTheErrorAndNothingIsUploadedOverTheServersFile) {
    // The server accepts the code but refuses every file.
    talvo::testing::CCaptureHttpServer server(talvo::testing::CCaptureHttpServer::OkReply("1\n"));
    auto core = NewCore(Options("refused"), server.Host());
    bool connected = false;
    core->ConnectShared(server.Host(), kCode, [&](bool ok) { connected = ok; });
    ASSERT_TRUE(loop.runUntil([&] { return connected; }, kWait));
    // The 404 is set only after the connection succeeds, so only the file requests fail.
    server.SetReply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // A result of 1 means only that the download was asked for; its failure arrives later as the
    // error box.
    EXPECT_EQ(core->Project().OpenProject("/plan.xml"), 1) << "the download is asked for";
    ASSERT_TRUE(loop.runUntil([&] { return !frontEnd.errorBoxes.empty(); }, kWait));
    EXPECT_EQ(frontEnd.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_DOWNFAILED"});
    // The request count before the edit: saving a project that never loaded must add no request,
    // even after the worker has had 100 ms.
    std::size_t requests = server.Requests().size();
    ASSERT_GE(core->Data().model.AddModel("Typed after the failure"), 0);
    EXPECT_EQ(core->Project().SaveProject(), 1);
    loop.runFor(100ms);
    EXPECT_EQ(server.Requests().size(), requests) << "the never-loaded project was uploaded";
    // The failed download leaves the poll timer running, so a later poll can try again.
    EXPECT_TRUE(core->IsPollTimerRunning()) << "the next poll tries again";
}
