// Projects on the shared server, against the reference server under "php -S": open through
// the temporary copy, save with upload and stamp, poll and reload, delete, start-up reopen,
// and two managers working on one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "common/tests/TempFolder.h"
#include "manager/model/ProjectPaths.h"
#include "manager/shared/tests/CaptureHttpServer.h"
#include "manager/shared/tests/SharedManager.h"
#include "server/testing/PhpServer.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using testing::SharedManager;

// Upper bound for each wait on a manager's loop, since downloads and the loads after them finish
// asynchronously.
constexpr auto kWait = 20s;
const std::string kCode = "lecture-rooms";
// One model with group A holding site 101. SiteNames reads that first group, so the tests compare
// it with {"101"} and with the sites they add.
const char kPlan[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"Main\">\n    <group name=\"A\">\n"
    "      <site name=\"101\" addr=\"10.0.0.1\" link=\"\" desc=\"\"/>\n    </group>\n  </model>\n</root>\n";

class SharedProjectStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own reference server with empty storage, accepting only kCode.
        m_server = std::make_unique<testing::CPhpServer>(testing::CPhpServer::Options{{kCode}});
        ASSERT_TRUE(m_server->Start()) << m_server->Log();
    }

    // A manager connected to the server; its poll timer fires at the given period.
    std::unique_ptr<SharedManager> NewManager(const std::string& name, std::chrono::milliseconds poll = 60s) {
        // Each manager gets its own data folder under m_temp, so two managers in one test share
        // nothing but the server. The settings point at the test server. The connect is checked
        // with EXPECT, so a failure is recorded and the manager is still returned.
        auto manager = std::make_unique<SharedManager>(m_temp.path() + "/" + name + "/", poll, InetTimeouts());
        manager->data.settings.cloudHost = m_server->Host();
        manager->data.settings.cloudCode = kCode;
        EXPECT_EQ(manager->serv.ConnectServer(m_server->Host(), kCode), 1);
        return manager;
    }
    // The path where the reference server keeps a file of kCode. Tests read and write it directly,
    // bypassing the client.
    std::string ServerFile(const std::string& name) const { return m_server->StorageDir() + "/" + kCode + "/" + name; }
    void PutOnServer(const std::string& name, const std::string& content) const {
        // The code's folder is created first, in case the server has not made it yet.
        std::filesystem::create_directories(m_server->StorageDir() + "/" + kCode);
        std::ofstream(ServerFile(name), std::ios::binary) << content;
    }
    // Opens "/name" and runs the manager's loop until the model is loaded and checked.
    static bool OpenAndLoad(SharedManager& manager, const std::string& slashName) {
        // OpenProject returns 1 once the download has started; the model itself arrives later on
        // the manager's loop.
        if (manager.project.OpenProject(slashName) != 1) return false;
        // A non-empty serverStamp shows that the copy was loaded and its stamp recorded.
        return manager.loop.runUntil([&] { return !manager.data.openFile.serverStamp.empty(); }, kWait);
    }
    static void AddSite(SharedManager& manager, const std::string& name) {
        // Adds a site to group 0 of model 0 and saves. For a loaded shared project the save
        // uploads at once, so the server file already holds the site when SaveProject returns.
        ASSERT_GE(manager.data.model.AddSite(0, 0, name, "10.0.0.9", "", ""), 0);
        ASSERT_EQ(manager.project.SaveProject(), 1);
    }

    TempFolder m_temp;
    std::unique_ptr<testing::CPhpServer> m_server;
};

TEST_F(SharedProjectStoreTest, OpeningDownloadsTheTemporaryCopyAndLoadsItWhenComplete) {
    PutOnServer("plan.xml", kPlan);
    auto manager = NewManager("one");
    // The slash name becomes the open path and the setting reopened at start-up. The download goes
    // to temp/ under the data folder, named after the file.
    ASSERT_EQ(manager->project.OpenProject("/plan.xml"), 1);
    EXPECT_EQ(manager->data.openFile.openPath, "/plan.xml");
    EXPECT_EQ(manager->data.openFile.tempCopyPath, manager->data.DataFolder() + "temp/plan.xml");
    EXPECT_EQ(manager->data.settings.openFile, "/plan.xml");

    // The model appears only after the download completes, so the test runs the loop until it
    // does.
    ASSERT_TRUE(manager->loop.runUntil([&] { return manager->data.model.GetModelCount() == 1; }, kWait));
    EXPECT_EQ(manager->SiteNames(), std::vector<std::string>{"101"});
    EXPECT_FALSE(manager->data.openFile.serverStamp.empty());
    // A loaded shared project has its poll timer running.
    EXPECT_TRUE(manager->frame.PollTimerRunning());
    EXPECT_EQ(TempFolder::read(manager->data.openFile.tempCopyPath), kPlan);
    EXPECT_TRUE(manager->frame.errorBoxes.empty());
}

TEST_F(SharedProjectStoreTest, SavingUploadsTheCopyAndKeepsTheNewStampSoTheNextPollDoesNotReload) {
    PutOnServer("plan.xml", kPlan);
    auto manager = NewManager("one");
    ASSERT_TRUE(OpenAndLoad(*manager, "/plan.xml"));
    std::string loadedStamp = manager->data.openFile.serverStamp;

    AddSite(*manager, "102");
    EXPECT_NE(TempFolder::read(ServerFile("plan.xml")).find("name=\"102\""), std::string::npos);
    // The upload's stamp replaces the stamp from the load.
    EXPECT_NE(manager->data.openFile.serverStamp, loadedStamp);

    int rebuilds = manager->frame.rebuilds;
    // A poll right after the save finds the stamp it already holds, so nothing is reloaded. runFor
    // gives any asynchronous reload the chance to show up in the count.
    manager->store.PollSharedProject();
    manager->loop.runFor(100ms);
    EXPECT_EQ(manager->frame.rebuilds, rebuilds) << "an unchanged stamp must not reload";
}

TEST_F(SharedProjectStoreTest, AChangeSavedByOneManagerIsLoadedByTheOtherAtItsNextPoll) {
    PutOnServer("plan.xml", kPlan);
    auto first = NewManager("first");
    // The second manager polls every 300 ms. The first keeps the 60 s default and is polled by
    // hand later.
    auto second = NewManager("second", 300ms);
    ASSERT_TRUE(OpenAndLoad(*first, "/plan.xml"));
    ASSERT_TRUE(OpenAndLoad(*second, "/plan.xml"));
    int pollsBefore = second->frame.polls;
    int rebuildsBefore = second->frame.rebuilds;
    // Waits for at least two timer polls against the unchanged file.
    ASSERT_TRUE(second->loop.runUntil([&] { return second->frame.polls > pollsBefore + 1; }, kWait));
    EXPECT_EQ(second->frame.rebuilds, rebuildsBefore) << "two identical stamps in a row: no reload";

    AddSite(*first, "102");
    // The second manager's timer poll sees the stamp from the first manager's upload, downloads
    // the file and reloads, after which its sites are 101 and 102.
    ASSERT_TRUE(second->loop.runUntil(
        [&] { return second->SiteNames() == std::vector<std::string>{"101", "102"}; }, kWait));
    EXPECT_EQ(second->data.openFile.serverStamp, first->data.openFile.serverStamp);
    EXPECT_TRUE(second->frame.PollTimerRunning());

    // and back: the second manager's change reaches the first at its poll
    AddSite(*second, "103");
    // The first manager's timer would only fire after 60 s, so its poll is called directly.
    first->store.PollSharedProject();
    ASSERT_TRUE(first->loop.runUntil([&] { return first->SiteNames().size() == 3; }, kWait));
    EXPECT_TRUE(first->frame.errorBoxes.empty());
    EXPECT_TRUE(second->frame.errorBoxes.empty());
}

TEST_F(SharedProjectStoreTest, SaveAsOnTheServerUploadsAndOpensTheNewNameAndPollsIt) {
    auto manager = NewManager("one");
    std::string local = m_temp.write("local.xml", kPlan);
    // A local path opens without any download, and no poll timer runs.
    ASSERT_EQ(manager->project.OpenProject(local), 1);
    EXPECT_FALSE(manager->frame.PollTimerRunning());

    // Saving under a slash name uploads the current model as that file and switches the open
    // project to it, with a stamp and polling.
    ASSERT_EQ(manager->project.SaveProject("/copy.xml"), 1);
    EXPECT_EQ(manager->data.openFile.openPath, "/copy.xml");
    EXPECT_EQ(TempFolder::read(ServerFile("copy.xml")), kPlan);
    EXPECT_FALSE(manager->data.openFile.serverStamp.empty());
    EXPECT_TRUE(manager->frame.PollTimerRunning());
    EXPECT_EQ(TempFolder::read(local), kPlan) << "the local file is left as it was";

    // A second save under the open name writes the temporary copy it came from, and that copy must
    // still hold the plan afterwards.
    ASSERT_EQ(manager->project.SaveProject("/copy.xml"), 1) << "saving again under the open name";
    EXPECT_EQ(TempFolder::read(manager->data.openFile.tempCopyPath), kPlan) << "the open copy survives";
}

TEST_F(SharedProjectStoreTest, ASaveAsTheServerRefusesShowsTheErrorAndChangesNothing) {
    auto manager = NewManager("one");
    std::string local = m_temp.write("local.xml", kPlan);
    ASSERT_EQ(manager->project.OpenProject(local), 1);
    // The reference server refuses a name ending in .php. The failed upload shows the save error,
    // keeps the local project open and leaves no temporary copy under the refused name.
    ASSERT_EQ(manager->project.SaveProject("/bad.php"), 0) << "the server refuses script names";
    EXPECT_EQ(manager->frame.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_SAVEFAILED"});
    EXPECT_EQ(manager->data.openFile.openPath, local);
    EXPECT_FALSE(std::filesystem::exists(manager->data.DataFolder() + "temp/bad.php"));
}

TEST_F(SharedProjectStoreTest, NewProjectOnTheServerWritesAnEmptyProjectThere) {
    auto manager = NewManager("one");
    // A new project under a slash name is uploaded straight away as the empty project text.
    ASSERT_EQ(manager->project.NewProject("/new.xml"), 1);
    EXPECT_EQ(TempFolder::read(ServerFile("new.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n</root>\n");
    EXPECT_EQ(manager->data.openFile.openPath, "/new.xml");
}

TEST_F(SharedProjectStoreTest, OpeningAMissingFileShowsTheDownloadErrorAndKeepsTheOpenPath) {
    auto manager = NewManager("one");
    std::string local = m_temp.write("local.xml", kPlan);
    ASSERT_EQ(manager->project.OpenProject(local), 1);
    // The download for a missing file does not start. OpenProject returns 0 with the download
    // error, and the local project stays open.
    EXPECT_EQ(manager->project.OpenProject("/missing.xml"), 0);
    EXPECT_EQ(manager->frame.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_DOWNFAILED"});
    EXPECT_EQ(manager->data.openFile.openPath, local);

    // Once disconnected, opening a shared project returns 0 without showing any box.
    manager->serv.Disconnect();
    manager->frame.errorBoxes.clear();
    EXPECT_EQ(manager->project.OpenProject("/plan.xml"), 0) << "not connected: nothing happens";
    EXPECT_TRUE(manager->frame.errorBoxes.empty());
}

TEST_F(SharedProjectStoreTest, DeletingTheOpenProjectEmptiesTheViewButKeepsTheOpenPath) {
    PutOnServer("plan.xml", kPlan);
    PutOnServer("other.xml", kPlan);
    auto manager = NewManager("one");
    ASSERT_TRUE(OpenAndLoad(*manager, "/plan.xml"));

    // Deleting a file other than the open one removes only that file on the server.
    EXPECT_EQ(manager->store.DeleteSharedProject("/other.xml"), 1);
    EXPECT_EQ(manager->data.model.GetModelCount(), 1) << "deleting another file leaves the project alone";
    EXPECT_FALSE(std::filesystem::exists(ServerFile("other.xml")));

    // Deleting the open project empties the model and stops polling, but keeps the open path; the
    // last test shows a later save writes the file anew.
    EXPECT_EQ(manager->store.DeleteSharedProject("/plan.xml"), 1);
    EXPECT_EQ(manager->data.model.GetModelCount(), 0);
    EXPECT_FALSE(manager->frame.PollTimerRunning());
    EXPECT_EQ(manager->data.openFile.openPath, "/plan.xml");
    // The server refuses to delete a file that is gone, giving 0.
    EXPECT_EQ(manager->store.DeleteSharedProject("/plan.xml"), 0) << "already gone";
}

TEST_F(SharedProjectStoreTest, StartUpConnectsWithTheStoredSettingsAndReopensTheLastProject) {
    PutOnServer("plan.xml", kPlan);
    {
        auto before = NewManager("restart");
        ASSERT_TRUE(OpenAndLoad(*before, "/plan.xml"));
    }
    // A second manager on the same data folder, as at the next start of the application.
    SharedManager after(m_temp.path() + "/restart/", 60s, InetTimeouts());
    ASSERT_TRUE(after.data.LoadSettings());
    EXPECT_EQ(after.data.settings.openFile, "/plan.xml");
    // Host and code are set by the test so that they point at this run's server.
    after.data.settings.cloudHost = m_server->Host();
    after.data.settings.cloudCode = kCode;
    // ConnectAndReopen connects with the stored host and code, then opens settings.openFile, which
    // starts the download.
    ASSERT_EQ(after.store.ConnectAndReopen(), 1);
    ASSERT_TRUE(after.loop.runUntil([&] { return after.SiteNames() == std::vector<std::string>{"101"}; }, kWait));

    // Same data folder but a code the server rejects: ConnectAndReopen returns 0, shows no box and
    // leaves the client disconnected.
    SharedManager wrongCode(m_temp.path() + "/restart/", 60s, InetTimeouts());
    wrongCode.data.settings.openFile = "/plan.xml";
    wrongCode.data.settings.cloudHost = m_server->Host();
    wrongCode.data.settings.cloudCode = "not-a-code";
    EXPECT_EQ(wrongCode.store.ConnectAndReopen(), 0);
    EXPECT_FALSE(wrongCode.serv.IsConnected());
    EXPECT_TRUE(wrongCode.frame.errorBoxes.empty()) << "a failed start-up connection shows nothing";
}

TEST_F(SharedProjectStoreTest, WhenTheServerDiesPollsAndSavesFailQuietlyAndNothingIsLostLocally) {
    PutOnServer("plan.xml", kPlan);
    auto manager = NewManager("one");
    ASSERT_TRUE(OpenAndLoad(*manager, "/plan.xml"));
    m_server->Stop();

    // A poll against the stopped server fails and leaves the loaded model as it was.
    manager->store.PollSharedProject();
    EXPECT_EQ(manager->SiteNames(), std::vector<std::string>{"101"});
    ASSERT_GE(manager->data.model.AddSite(0, 0, "102", "10.0.0.2", "", ""), 0);
    // The save reports success because the temporary copy is written. The failed upload shows no
    // box.
    EXPECT_EQ(manager->project.SaveProject(), 1) << "the temporary copy is written";
    EXPECT_NE(TempFolder::read(manager->data.openFile.tempCopyPath).find("name=\"102\""), std::string::npos);
    EXPECT_EQ(manager->SiteNames(), (std::vector<std::string>{"101", "102"}));
    EXPECT_TRUE(manager->frame.errorBoxes.empty());
}

TEST_F(SharedProjectStoreTest, AServerThatStopsAnsweringIsToldOnceWithTheReasonAndAgainWhenItIsBack) {
    PutOnServer("plan.xml", kPlan);
    auto manager = NewManager("one");
    std::vector<std::pair<bool, std::string>> told;
    // The listener records each change between reachable and unreachable, together with the
    // failure text.
    manager->store.SetReachListener([&](bool reachable, const std::string& failure) {
        told.emplace_back(reachable, failure);
    });
    ASSERT_TRUE(OpenAndLoad(*manager, "/plan.xml"));
    // The server answered from the first request, so reachability never changed and nothing was
    // recorded.
    EXPECT_TRUE(told.empty()) << "a server that answered from the start is not announced";

    // The port is read while the server is still running, to check that the failure text names it.
    const std::string port = "port " + std::to_string(m_server->Port());
    m_server->Stop();
    // Two failing polls in a row give one notification only.
    manager->store.PollSharedProject();
    manager->store.PollSharedProject();
    ASSERT_EQ(told.size(), 1u) << "the same outage is told once";
    EXPECT_FALSE(told[0].first);
    EXPECT_NE(told[0].second.find(port), std::string::npos) << told[0].second;
    // The failure text must not reveal the access code.
    EXPECT_EQ(told[0].second.find(kCode), std::string::npos);
    EXPECT_TRUE(manager->frame.errorBoxes.empty()) << "no box: the poll tries again";

    ASSERT_TRUE(m_server->Start()) << m_server->Log();
    // After the restart, the next poll reaches the server. It reports reachable with an empty text
    // and clears the last exchange's failure.
    manager->store.PollSharedProject();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].first);
    EXPECT_EQ(told[1].second, "");
    EXPECT_TRUE(manager->store.LastExchange().failure.empty());
}

TEST_F(SharedProjectStoreTest, AnUploadTheServerRefusesIsToldOnceAndKeptInTheCopy) {
    // A server whose size limit the project outgrows with its next site.
    testing::CPhpServer small(testing::CPhpServer::Options{{kCode}, static_cast<long>(sizeof(kPlan)) + 10});
    ASSERT_TRUE(small.Start()) << small.Log();
    std::filesystem::create_directories(small.StorageDir() + "/" + kCode);
    // The plan is written straight into the small server's storage, with no upload.
    std::ofstream(small.StorageDir() + "/" + kCode + "/plan.xml", std::ios::binary) << kPlan;
    SharedManager manager(m_temp.path() + "/small/", 60s, InetTimeouts());
    manager.data.settings.cloudHost = small.Host();
    manager.data.settings.cloudCode = kCode;
    ASSERT_EQ(manager.serv.ConnectServer(small.Host(), kCode), 1);
    bool outage = false;
    // Any reachability notification at all would set outage.
    manager.store.SetReachListener([&](bool, const std::string&) { outage = true; });
    ASSERT_TRUE(OpenAndLoad(manager, "/plan.xml"));

    AddSite(manager, "102");
    // The upload the server refused shows the save error.
    EXPECT_EQ(manager.frame.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_SAVEFAILED"});
    AddSite(manager, "103");
    // The second refused save adds no further box.
    EXPECT_EQ(manager.frame.errorBoxes.size(), 1u) << "told once, not at every save or poll";
    EXPECT_FALSE(outage) << "a refusal is an answer, not an outage";
    // The temporary copy holds every edit up to 103, while the server keeps the original plan.
    EXPECT_NE(TempFolder::read(manager.data.openFile.tempCopyPath).find("name=\"103\""), std::string::npos);
    EXPECT_EQ(TempFolder::read(small.StorageDir() + "/" + kCode + "/plan.xml"), kPlan);
}

// A transfer that breaks off leaves the project empty; an edit made then must not replace
// the file on the server with an almost empty project.
TEST(SharedProjectStoreBrokenDownload, AnEditAfterABrokenDownloadIsNotUploaded) {
    TempFolder temp;
    // Every request gets the same reply: "1" (enough to connect) in a body that breaks off.
    testing::CCaptureHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n1\n<root");
    SharedManager manager(temp.path() + "/data/", 60s, InetTimeouts());
    ASSERT_EQ(manager.serv.ConnectServer(server.Host(), kCode), 1);
    ASSERT_EQ(manager.project.OpenProject("/plan.xml"), 1);
    // The broken download shows the download error and loads no model, yet the poll timer runs so
    // a later poll can retry.
    ASSERT_TRUE(manager.loop.runUntil([&] { return !manager.frame.errorBoxes.empty(); }, kWait));
    EXPECT_EQ(manager.frame.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_DOWNFAILED"});
    EXPECT_EQ(manager.data.model.GetModelCount(), 0);
    EXPECT_TRUE(manager.frame.PollTimerRunning()) << "the next poll tries again";

    // The request count before the edit, used to show that the save sends nothing.
    std::size_t requests = server.Requests().size();
    ASSERT_GE(manager.data.model.AddModel("Typed after the failure"), 0);
    EXPECT_EQ(manager.project.SaveProject(), 1);
    EXPECT_EQ(server.Requests().size(), requests) << "nothing was uploaded";
    // ...but the edit is kept on this computer, and the operator is told where.
    const std::string kept = manager.data.DataFolder() + "kept/plan-20261214-031500.xml";
    ASSERT_EQ(manager.frame.kept.size(), 1u);
    EXPECT_EQ(manager.frame.kept[0].why, IUserNotifier::KeptEdit::NotLoaded);
    EXPECT_EQ(manager.frame.kept[0].keptAs, kept);
    EXPECT_NE(TempFolder::read(kept).find("Typed after the failure"), std::string::npos);
}

TEST(SharedProjectStoreBrokenDownload, ACompletionForAProjectNoLongerOpenIsIgnored) {
    TempFolder temp;
    // This reply serves the connect; the plan reply for the download is set below.
    testing::CCaptureHttpServer server(testing::CCaptureHttpServer::OkReply("1\n"));
    SharedManager manager(temp.path() + "/data/", 60s, InetTimeouts());
    ASSERT_EQ(manager.serv.ConnectServer(server.Host(), kCode), 1);
    std::string reply = testing::CCaptureHttpServer::OkReply(kPlan);
    server.SetReply(reply);
    // The reply's size minus the plan's size is the length of the status line and headers. The
    // server sends those plus the first 10 body bytes, then holds the rest until ReleaseRest.
    server.HoldReplyAfter(reply.size() - std::string(kPlan).size() + 10);  // headers arrive, the body waits
    ASSERT_EQ(manager.project.OpenProject("/plan.xml"), 1);
    std::string local = temp.write("local.xml", kPlan);
    // Opening a local project while the download is held means the shared project is no longer the
    // open one.
    ASSERT_EQ(manager.project.OpenProject(local), 1);
    int rebuilds = manager.frame.rebuilds;
    // The completion arrives after the switch. It must not load into the local project, and the
    // temporary file it wrote must be gone.
    server.ReleaseRest();
    manager.loop.runFor(300ms);
    EXPECT_EQ(manager.data.openFile.openPath, local);
    EXPECT_EQ(manager.frame.rebuilds, rebuilds) << "the late completion did not reload anything";
    EXPECT_FALSE(std::filesystem::exists(manager.data.DataFolder() + "temp/plan.xml")) << "nor left its file behind";
}

// The reference server's file names in the code's folder, in order.
std::vector<std::string> ServerNames(const std::string& folder) {
    std::vector<std::string> names;
    // Entries whose name starts with a dot are left out.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.') names.push_back(entry.path().filename().string());
    // Sorting places "plan-conflict-..." before "plan.xml", because '-' sorts before '.'.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SharedProjectStoreTest, TwoSavesWithinOnePollKeepBothEditsTheSecondAsAConflictFile) {
    PutOnServer("plan.xml", kPlan);
    auto first = NewManager("first");
    auto second = NewManager("second");
    ASSERT_TRUE(OpenAndLoad(*first, "/plan.xml"));
    ASSERT_TRUE(OpenAndLoad(*second, "/plan.xml"));

    AddSite(*first, "102");
    // The second manager still holds the stamp from its load, but the first manager's save changed
    // the server's stamp. So this upload is stored as a conflict file instead of replacing
    // plan.xml.
    AddSite(*second, "203");  // before its poll: it still has the version without 102
    // The conflict name is the project name, "-conflict-", the fixed time text from SharedManager,
    // and the extension.
    const std::string conflict = "plan-conflict-20261214-031500.xml";
    // The second manager then loads the server's version in place of its own model. That gives two
    // sites, 101 and 102, without 203.
    ASSERT_TRUE(second->loop.runUntil([&] { return second->SiteNames().size() == 2; }, kWait));
    EXPECT_EQ(second->SiteNames(), (std::vector<std::string>{"101", "102"})) << "the colleague's version is loaded";
    EXPECT_EQ(ServerNames(m_server->StorageDir() + "/" + kCode), (std::vector<std::string>{conflict, "plan.xml"}));
    const std::string onServer = TempFolder::read(ServerFile("plan.xml"));
    EXPECT_NE(onServer.find("name=\"102\""), std::string::npos);
    EXPECT_EQ(onServer.find("name=\"203\""), std::string::npos) << "the first save was not overwritten";
    const std::string kept = TempFolder::read(ServerFile(conflict));
    EXPECT_NE(kept.find("name=\"203\""), std::string::npos) << "the second edit is in the conflict file";
    ASSERT_EQ(second->frame.kept.size(), 1u);
    EXPECT_EQ(second->frame.kept[0].why, IUserNotifier::KeptEdit::ConflictOnServer);
    EXPECT_EQ(second->frame.kept[0].slashName, "/plan.xml");
    EXPECT_EQ(second->frame.kept[0].keptAs, conflict);
    EXPECT_TRUE(second->frame.errorBoxes.empty());

    // After the reload the second manager's saves go to the file again without a conflict.
    AddSite(*second, "204");
    // After the reload the second manager holds the current stamp, so its next save replaces
    // plan.xml, and no further conflict file is reported.
    ASSERT_TRUE(second->loop.runUntil(
        [&] { return TempFolder::read(ServerFile("plan.xml")).find("name=\"204\"") != std::string::npos; }, kWait));
    EXPECT_EQ(second->frame.kept.size(), 1u);
    EXPECT_TRUE(first->frame.kept.empty());
}

TEST_F(SharedProjectStoreTest, AFileThatIsNoProjectIsReportedAndLaterEditsAreKeptLocallyUntilItLoads) {
    PutOnServer("plan.xml", "this is not a project");
    auto manager = NewManager("one", 200ms);
    // The file downloads but is not a project, so the download error appears as soon as the load
    // fails.
    ASSERT_EQ(manager->project.OpenProject("/plan.xml"), 1);
    ASSERT_TRUE(manager->loop.runUntil([&] { return !manager->frame.errorBoxes.empty(); }, kWait));
    EXPECT_EQ(manager->frame.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_DOWNFAILED"}) << "told at once";

    // While nothing is loaded, saves go to a kept file in the data folder rather than to the
    // server. The user is told once, at the first such save, and each later save rewrites the same
    // kept file.
    ASSERT_GE(manager->data.model.AddModel("Hall"), 0);
    ASSERT_EQ(manager->project.SaveProject(), 1);
    ASSERT_GE(manager->data.model.AddGroup(0, "Second floor"), 0);
    ASSERT_EQ(manager->project.SaveProject(), 1);
    const std::string kept = manager->data.DataFolder() + "kept/plan-20261214-031500.xml";
    ASSERT_EQ(manager->frame.kept.size(), 1u) << "told once, at the first edit";
    EXPECT_EQ(manager->frame.kept[0].why, IUserNotifier::KeptEdit::NotLoaded);
    EXPECT_EQ(manager->frame.kept[0].keptAs, kept);
    EXPECT_NE(TempFolder::read(kept).find("Second floor"), std::string::npos) << "every edit reaches the kept file";
    EXPECT_EQ(TempFolder::read(ServerFile("plan.xml")), "this is not a project") << "nothing went to the server";

    // Polls do not repeat the message while the file stays as it is.
    int polls = manager->frame.polls;
    // Polls that find the same unusable file add no new box.
    ASSERT_TRUE(manager->loop.runUntil([&] { return manager->frame.polls > polls + 2; }, kWait));
    EXPECT_EQ(manager->frame.errorBoxes.size(), 1u);

    // Once the file is a project again, the next poll loads it and saves go to the server.
    PutOnServer("plan.xml", kPlan);
    ASSERT_TRUE(manager->loop.runUntil([&] { return manager->SiteNames() == std::vector<std::string>{"101"}; }, kWait));
    AddSite(*manager, "102");
    EXPECT_NE(TempFolder::read(ServerFile("plan.xml")).find("name=\"102\""), std::string::npos);
    EXPECT_EQ(TempFolder::read(kept).find("name=\"102\""), std::string::npos);
    EXPECT_EQ(manager->frame.kept.size(), 1u);
}

TEST_F(SharedProjectStoreTest, AfterAFailedOpenFromASharedProjectEditsAreKeptLocally) {
    PutOnServer("plan.xml", kPlan);
    auto manager = NewManager("one");
    ASSERT_TRUE(OpenAndLoad(*manager, "/plan.xml"));
    // After this failed open, the model still on screen has no loaded copy behind it. The next
    // save is therefore kept locally under the open path and not uploaded.
    EXPECT_EQ(manager->project.OpenProject("/missing.xml"), 0);
    EXPECT_EQ(manager->frame.errorBoxes, std::vector<std::string>{"IDS_MSG_INET_DOWNFAILED"});

    // The project open before lost its copy when the other one was asked for.
    ASSERT_GE(manager->data.model.AddModel("Typed afterwards"), 0);
    ASSERT_EQ(manager->project.SaveProject(), 1);
    ASSERT_EQ(manager->frame.kept.size(), 1u);
    EXPECT_EQ(manager->frame.kept[0].slashName, manager->data.openFile.openPath);
    EXPECT_NE(TempFolder::read(manager->frame.kept[0].keptAs).find("Typed afterwards"), std::string::npos);
    EXPECT_EQ(TempFolder::read(ServerFile("plan.xml")), kPlan);
}

TEST_F(SharedProjectStoreTest, AnEditTheServerMissedGoesUpAtThePollOrIsKeptWhenTheFileChangedMeanwhile) {
    PutOnServer("plan.xml", kPlan);
    auto manager = NewManager("one");
    auto colleague = NewManager("colleague");
    ASSERT_TRUE(OpenAndLoad(*manager, "/plan.xml"));
    ASSERT_TRUE(OpenAndLoad(*colleague, "/plan.xml"));

    // Not sent (the operator's connection was down), then the server answers again unchanged.
    manager->serv.Disconnect();
    AddSite(*manager, "102");
    ASSERT_EQ(manager->serv.ConnectServer(m_server->Host(), kCode), 1);
    EXPECT_EQ(TempFolder::read(ServerFile("plan.xml")), kPlan);
    // The poll finds the server's stamp unchanged since the load, so it uploads the edit the
    // server missed.
    manager->store.PollSharedProject();
    EXPECT_NE(TempFolder::read(ServerFile("plan.xml")).find("name=\"102\""), std::string::npos);

    // Not sent again, and this time a colleague saves first: the poll keeps ours as a conflict file.
    manager->serv.Disconnect();
    AddSite(*manager, "103");
    ASSERT_EQ(manager->serv.ConnectServer(m_server->Host(), kCode), 1);
    // The colleague polls and loads 102, then saves 301 on top of it, which changes the stamp.
    colleague->store.PollSharedProject();
    ASSERT_TRUE(colleague->loop.runUntil([&] { return colleague->SiteNames().size() == 2; }, kWait));
    AddSite(*colleague, "301");
    // This time the stamp differs. The manager's unsent edit, with 103, goes into a conflict file
    // on the server, and the colleague's version is loaded.
    manager->store.PollSharedProject();
    ASSERT_TRUE(manager->loop.runUntil([&] { return manager->SiteNames().size() == 3; }, kWait));
    EXPECT_EQ(manager->SiteNames(), (std::vector<std::string>{"101", "102", "301"}));
    ASSERT_EQ(manager->frame.kept.size(), 1u);
    EXPECT_EQ(manager->frame.kept[0].why, IUserNotifier::KeptEdit::ConflictOnServer);
    // keptAs is the conflict file's name inside the code's folder, so ServerFile reaches it.
    EXPECT_NE(TempFolder::read(ServerFile(manager->frame.kept[0].keptAs)).find("name=\"103\""), std::string::npos);
}

TEST_F(SharedProjectStoreTest, AnEditTheServerNeverGotIsKeptLocallyWhenAnotherProjectIsOpened) {
    PutOnServer("plan.xml", kPlan);
    auto manager = NewManager("one");
    ASSERT_TRUE(OpenAndLoad(*manager, "/plan.xml"));
    manager->serv.Disconnect();
    AddSite(*manager, "102");
    EXPECT_TRUE(manager->frame.kept.empty()) << "nothing to tell while the copy holds it";
    std::string local = m_temp.write("local.xml", kPlan);
    // Opening another project while an edit has not reached the server saves that edit under kept/
    // with the reason NotSent.
    ASSERT_EQ(manager->project.OpenProject(local), 1);
    const std::string kept = manager->data.DataFolder() + "kept/plan-20261214-031500.xml";
    ASSERT_EQ(manager->frame.kept.size(), 1u);
    EXPECT_EQ(manager->frame.kept[0].why, IUserNotifier::KeptEdit::NotSent);
    EXPECT_EQ(manager->frame.kept[0].keptAs, kept);
    EXPECT_NE(TempFolder::read(kept).find("name=\"102\""), std::string::npos);

    // An edit that did reach the server leaves nothing behind.
    ASSERT_EQ(manager->serv.ConnectServer(m_server->Host(), kCode), 1);
    ASSERT_TRUE(OpenAndLoad(*manager, "/plan.xml"));
    AddSite(*manager, "103");
    // The 103 save reached the server, so closing keeps nothing and the count stays at one.
    manager->project.CloseProject();
    EXPECT_EQ(manager->frame.kept.size(), 1u);
}

TEST_F(SharedProjectStoreTest, ASaveAfterDeletingTheOpenProjectWritesItAnewWithoutAConflict) {
    PutOnServer("plan.xml", kPlan);
    auto manager = NewManager("one");
    ASSERT_TRUE(OpenAndLoad(*manager, "/plan.xml"));
    // With the open project deleted, the save finds no file to conflict with and creates plan.xml
    // anew.
    ASSERT_EQ(manager->store.DeleteSharedProject("/plan.xml"), 1);
    ASSERT_GE(manager->data.model.AddModel("Anew"), 0);
    ASSERT_EQ(manager->project.SaveProject(), 1);
    EXPECT_NE(TempFolder::read(ServerFile("plan.xml")).find("Anew"), std::string::npos);
    EXPECT_TRUE(manager->frame.kept.empty());
}

}  // namespace
}  // namespace talvo
