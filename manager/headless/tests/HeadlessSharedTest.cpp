// The headless monitor on a project of the shared server, against the reference server under
// "php -S" and a simulated controller: connecting with the stored host and code, opening
// "/name.xml" through the temporary copy, reloading at the poll after another manager changed
// the file, and reopening the last shared project at the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "common/ChildProcess.h"
#include "common/EventLoop.h"
#include "common/ProfileFile.h"
#include "common/StartupUtils.h"
#include "common/tests/TempFolder.h"
#include "manager/headless/tests/PrintedLines.h"
#include "manager/headless/HeadlessManager.h"
#include "manager/model/CodeProtection.h"
#include "server/testing/ApacheServer.h"
#include "server/testing/PhpServer.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo;
using namespace talvo::headless;
using namespace std::chrono_literals;
using talvo::testing::Contains;
using talvo::testing::Joined;
using talvo::testing::LogRows;

namespace {

// Upper bound for every wait on the loop and every child read. A wait returns as soon as its
// condition holds, so this only costs time when a test fails.
constexpr auto kWait = 20s;
// The only access code the PHP server accepts. Shared files live in a folder of this name under
// its storage directory.
const std::string kCode = "lecture-rooms";

// Builds a project with one KELDRA model "Main" and one group "A", with one site per pair. Sites
// then print as "Main / A / <name>". Names and addresses are pasted into attributes as they are,
// so they must not hold quotes or angle brackets. An empty address gives a site with none.
std::string Plan(const std::vector<std::pair<std::string, std::string>>& sites) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <model id=\"KELDRA\" name=\"Main\">\n"
                      "    <group name=\"A\">\n";
    for (const auto& [name, addr] : sites)
        xml += "      <site name=\"" + name + "\" addr=\"" + addr + "\" link=\"\" desc=\"\"/>\n";
    return xml + "    </group>\n  </model>\n</root>\n";
}

class HeadlessShared : public ::testing::Test {
protected:
    // Each test gets a fresh server, a simulator with default options, and a data folder inside
    // the temporary folder. The 200ms poll interval lets a reload follow a server-side change
    // quickly.
    void SetUp() override {
        m_server = std::make_unique<talvo::testing::CPhpServer>(talvo::testing::CPhpServer::Options{{kCode}});
        // On failure the server's log is printed, which is where a startup problem shows.
        ASSERT_TRUE(m_server->Start()) << m_server->Log();
        std::string error;
        ASSERT_TRUE(m_simulator.Start(&error)) << error;
        // Plans put site 101 at this address, the simulator's first controller.
        m_room = "127.0.0.1:" + std::to_string(m_simulator.GetPort(0));
        // Given with a trailing slash. The temporary copy of an opened project shows up under
        // data/temp.
        options.dataFolder = dir.file("data") + "/";
        options.machineKeyPath = dir.file("data/machine.key");
        options.pollInterval = 200ms;
    }
    // Only the simulator is stopped here. The server and the other members go with the fixture's
    // destruction.
    void TearDown() override { m_simulator.Stop(); }

    // The program's lines until the room reports connected; false when it did not in time.
    bool ReadUntilConnected(CChildProcess& program, std::vector<std::string>& output) const {
        for (std::string line; program.ReadLine(line, kWait);) {
            output.push_back(line);
            // The exact line for site 101 becoming connected, including its model and group path
            // and its address.
            if (line.find("Main / A / 101 (" + m_room + ")  Connection: Connected") != std::string::npos) return true;
        }
        return false;
    }
    // Writing straight into the server's storage stands in for another manager saving the file.
    // The next poll must notice it.
    void PutOnServer(const std::string& name, const std::string& content) const {
        std::filesystem::create_directories(m_server->StorageDir() + "/" + kCode);
        std::ofstream(m_server->StorageDir() + "/" + kCode + "/" + name, std::ios::binary) << content;
    }
    // Passed to Start as the callback that edits ManagerSettings, so the manager starts already
    // pointed at this server and code.
    void Cloud(ManagerSettings& s) const {
        s.language = "English";
        s.cloudHost = m_server->Host();
        s.cloudCode = kCode;
    }
    // Every manager a test creates prints into the same lines vector, until a test clears it.
    std::unique_ptr<CHeadlessManager> NewManager() {
        return std::make_unique<CHeadlessManager>(loop, options, [this](const std::string& line) { lines.push_back(line); });
    }
    bool RunUntil(const std::function<bool()>& done) {
        // A repeating 20ms timer that does nothing. It gives the loop an event at least that
        // often, so done is re-checked even while nothing else happens.
        TimerId tick = loop.startTimer(20ms, true, [] {});
        bool reached = loop.runUntil(done, kWait);
        // Stopped before returning, so the timer does not run on into later waits.
        loop.stopTimer(tick);
        return reached;
    }

    // Declared first, so it is destroyed after every other member.
    TempFolder dir;
    std::unique_ptr<talvo::testing::CPhpServer> m_server;
    sim::CKeldraSimulator m_simulator{sim::KeldraSimOptions{}};
    std::string m_room;
    HeadlessOptions options;
    CEventLoop loop;
    std::vector<std::string> lines;
};

} // namespace

TEST_F(HeadlessShared, OpensTheServersProjectThroughItsCopyAndReloadsItWhenAnotherManagerChangedIt) {
    // The server starts with one room, placed at the simulator.
    PutOnServer("rooms.xml", Plan({{"101", m_room}}));
    auto manager = NewManager();
    ASSERT_TRUE(manager->Start([this](ManagerSettings& s) { Cloud(s); }));
    // ConnectAndOpen returns 0 once the server answered and the project opened.
    EXPECT_EQ(manager->ConnectAndOpen("/rooms.xml"), 0) << "a shared project opens when the server answered";
    ASSERT_TRUE(RunUntil([&] { return manager->SiteCount() == 1 && Contains(lines, "Connection: Connected"); }))
        << "site count " << manager->SiteCount();
    EXPECT_TRUE(Contains(lines, "Program: Project opened: /rooms.xml"));
    EXPECT_TRUE(manager->Core().IsSharedConnected());
    // The manager works on a local copy named after the project, and its bytes must equal the
    // server's file.
    const std::string copy = dir.file("data/temp/rooms.xml");
    EXPECT_EQ(TempFolder::read(copy), Plan({{"101", m_room}}));
    // The open records a stamp for the server's file.
    EXPECT_FALSE(manager->Data().openFile.serverStamp.empty());
    // The poll timer is what lets the later change on the server be picked up without any call
    // from the test.
    EXPECT_TRUE(manager->Core().IsPollTimerRunning());

    // Another manager saves a second room; the next poll reloads the project.
    PutOnServer("rooms.xml", Plan({{"101", m_room}, {"102", ""}}));
    // Site 102 has no address, so the count only reaching 2 shows that the project was reloaded
    // from the changed file.
    ASSERT_TRUE(RunUntil([&] { return manager->SiteCount() == 2; })) << "the change was not picked up";
    EXPECT_EQ(TempFolder::read(copy), Plan({{"101", m_room}, {"102", ""}}));

    // Stop and destruction together remove the copy and leave OPENFILE in talvomon.ini.
    manager->Stop();
    manager.reset();
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the temporary copy goes with the program";
    EXPECT_NE(TempFolder::read(dir.file("data/talvomon.ini")).find("OPENFILE=/rooms.xml"), std::string::npos);
}

TEST_F(HeadlessShared, WithoutAProjectTheNextStartConnectsAndReopensTheLastSharedProject) {
    PutOnServer("rooms.xml", Plan({{"101", m_room}, {"102", ""}}));
    {
        auto first = NewManager();
        ASSERT_TRUE(first->Start([this](ManagerSettings& s) { Cloud(s); }));
        // Saving now stores the host and the code, so the second manager can start from the data
        // folder alone.
        ASSERT_TRUE(first->Data().SaveSettings());
        first->ConnectAndOpen("/rooms.xml");
        ASSERT_TRUE(RunUntil([&] { return first->SiteCount() == 2; }));
        first->Stop();
    }
    // Cleared so that only the second manager's output is checked.
    lines.clear();
    auto again = NewManager();
    // No settings callback: everything comes from what the first manager stored.
    ASSERT_TRUE(again->Start());
    EXPECT_EQ(again->Data().settings.cloudCode, kCode) << "the access code was stored";
    // No path is given, so the manager falls back to the last shared project it remembered.
    again->ConnectAndOpen();
    ASSERT_TRUE(RunUntil([&] { return again->SiteCount() == 2; }));
    EXPECT_EQ(again->Data().openFile.openPath, "/rooms.xml");
    EXPECT_TRUE(Contains(lines, "Program: Project opened: /rooms.xml"));
}

TEST_F(HeadlessShared, AWrongAccessCodeOpensNothingShowsNoErrorBoxAndIsRecordedOnce) {
    PutOnServer("rooms.xml", Plan({{"101", m_room}}));
    auto manager = NewManager();
    ASSERT_TRUE(manager->Start([this](ManagerSettings& s) {
        Cloud(s);
        // A code the server was not started with, so the server answers but refuses.
        s.cloudCode = "not-a-code";
    }));
    manager->ConnectAndOpen("/rooms.xml");
    // Waits until the connect request has finished, whatever its outcome.
    ASSERT_TRUE(RunUntil([&] { return !manager->Core().IsSharedRequestRunning(SharedRequest::Connect); }));
    EXPECT_FALSE(manager->Core().IsSharedConnected());
    EXPECT_EQ(manager->SiteCount(), 0u);
    EXPECT_TRUE(manager->Data().openFile.openPath.empty());
    // No "error:" line printed means no error box was shown.
    EXPECT_FALSE(Contains(lines, "error:")) << "a failed start-up connection shows no error box";
    // Nobody watches a service's screen: the refusal is an event, once, while it keeps trying.
    ASSERT_TRUE(RunUntil([&] { return Contains(lines, "trying again every"); }));
    // Gives time for further attempts. The refusal must still be recorded only once.
    loop.runFor(600ms);
    // Counts the lines naming the refusal for this host.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                                return line.find("Program: Shared server refuses the access code: " +
                                                 m_server->Host()) != std::string::npos;
                            }),
              1);
    // The refusal must not be reported as the server being unreachable.
    EXPECT_FALSE(Contains(lines, "cannot be reached")) << "a server that answers is not an outage";
}

// The program itself: no project argument, the settings of its data folder name the server,
// the code and the last project.
TEST_F(HeadlessShared, TheProgramReopensTheLastSharedProjectFromItsSettings) {
    PutOnServer("rooms.xml", Plan({{"101", m_room}}));
    // The child finds the machine key where this process puts it.
    ASSERT_EQ(::setenv("TALVO_DATA_DIR", dir.file("machine").c_str(), 1), 0);
    // Called after the setenv above, so this process resolves the same default key path as the
    // child will.
    options.machineKeyPath = DefaultMachineKeyPath();
    {
        auto prepare = NewManager();
        // Stores the host, the code and the last project, then saves them for the child to read.
        ASSERT_TRUE(prepare->Start([this](ManagerSettings& s) {
            Cloud(s);
            s.openFile = "/rooms.xml";
        }));
        ASSERT_TRUE(prepare->Data().SaveSettings());
        prepare->Stop();
    }
    CChildProcess headless;
    std::string error;
    // The child reads its settings from data, writes its log to log, and runs at most 30 seconds.
    ASSERT_TRUE(headless.Start(GetExeFolder() + "/talvomon-headless",
                               {"--data", dir.file("data"), "--log", dir.file("log"), "--seconds", "30"}, &error))
        << error;
    std::vector<std::string> output;
    // Reading stops at the connected line, so the signal below arrives while the child is
    // monitoring.
    EXPECT_TRUE(ReadUntilConnected(headless, output));
    EXPECT_TRUE(Contains(output, "Program: Project opened: /rooms.xml"));
    ASSERT_TRUE(headless.Signal(SIGINT));
    for (std::string line; headless.ReadLine(line, kWait);) output.push_back(line);
    EXPECT_EQ(headless.Wait(kWait), 0);
    // Interrupting must end with the stop message as the last line and exit code 0.
    EXPECT_EQ(output.back(), "talvomon-headless: stopped");
    // Stopping the program must not close the project, so the next start can reopen it.
    EXPECT_FALSE(Contains(output, "Project closed"));
}

TEST_F(HeadlessShared, WhileTheServerIsDownTheMonitorSaysWhyOnceKeepsTryingAndOpensTheProjectWhenItIsBack) {
    PutOnServer("rooms.xml", Plan({{"101", m_room}}));
    const std::string port = "port " + std::to_string(m_server->Port());
    // The port is taken before the server stops, because the reason printed later names it. The
    // first connect then finds nothing listening.
    m_server->Stop();
    auto manager = NewManager();
    ASSERT_TRUE(manager->Start([this](ManagerSettings& s) { Cloud(s); }));
    manager->ConnectAndOpen("/rooms.xml");
    // This line is printed once the first attempt has failed and the manager has scheduled
    // retries.
    ASSERT_TRUE(RunUntil([&] { return Contains(lines, "trying again every"); }));
    // Several retry periods pass: the outage is told once.
    loop.runFor(1s);
    // The reason follows after ": ".
    const std::string told = "Program: Shared server cannot be reached: " + m_server->Host() + ": ";
    // Counts the lines holding part.
    auto count = [&](const std::string& part) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    // Exactly one outage line, although several retries happened during that second.
    EXPECT_EQ(count(told), 1);
    EXPECT_TRUE(Contains(lines, port)) << "the reason names the refused connection";
    EXPECT_EQ(manager->SiteCount(), 0u);

    // The manager keeps retrying on its own and must open the project once the server answers.
    ASSERT_TRUE(m_server->Start()) << m_server->Log();
    ASSERT_TRUE(RunUntil([&] { return manager->SiteCount() == 1 && Contains(lines, "Connection: Connected"); }));
    EXPECT_TRUE(Contains(lines, "Program: Shared server answers again: " + m_server->Host()));
    EXPECT_TRUE(Contains(lines, "Program: Project opened: /rooms.xml"));
    // The log path is read before Stop. The rows are read after Stop.
    const std::string logFile = manager->LogFilePath();
    manager->Stop();
    // Both moments are rows of the event log, not only lines on the screen.
    std::vector<std::string> texts;
    // Column 7 of each row holds the event text.
    for (const auto& row : LogRows(logFile)) texts.push_back(row[7]);
    EXPECT_TRUE(Contains(texts, "Shared server cannot be reached: " + m_server->Host() + ": "));
    EXPECT_TRUE(Contains(texts, "Shared server answers again: " + m_server->Host()));
}

// The service seals a code written into its settings by hand, with a machine key in the state
// folder systemd names, and works with it.
TEST_F(HeadlessShared, TheProgramSealsAHandWrittenCodeWithAKeyInItsStateFolder) {
    // The server holds one room at the simulator.
    PutOnServer("rooms.xml", Plan({{"101", m_room}}));
    const std::string state = dir.file("state");
    std::filesystem::create_directories(state);
    const std::string settings = state + "/talvomon.ini";
    // The code is written in plain text under [CLOUD], the way a person would edit the file.
    std::ofstream(settings) << "[DEFAULT]\nLANGUAGE=English\nOPENFILE=/rooms.xml\n[CLOUD]\nHOST=" << m_server->Host()
                            << "\nCODE=" << kCode << "\n";
    // The machine's own key folder is elsewhere: the service must not need it.
    ASSERT_EQ(::setenv("TALVO_DATA_DIR", dir.file("machine").c_str(), 1), 0);
    // The variables are removed once the child has started, so later tests in this process do not
    // inherit them.
    ASSERT_EQ(::setenv("STATE_DIRECTORY", state.c_str(), 1), 0);
    CChildProcess headless;
    std::string error;
    const bool started = headless.Start(GetExeFolder() + "/talvomon-headless",
                                        {"--data", state, "--log", dir.file("log"), "--seconds", "30"}, &error);
    ::unsetenv("STATE_DIRECTORY");
    ::unsetenv("TALVO_DATA_DIR");
    ASSERT_TRUE(started) << error;
    std::vector<std::string> output;
    EXPECT_TRUE(ReadUntilConnected(headless, output));
    // The key is expected in the state folder under this name, not under TALVO_DATA_DIR.
    const std::string key = state + "/talvo-machine.key";
    // The program reports which settings file it sealed and with which key.
    EXPECT_TRUE(Contains(output, "access code in " + settings + " is now sealed with the machine key " + key));
    ASSERT_TRUE(headless.Signal(SIGINT));
    for (std::string line; headless.ReadLine(line, kWait);) output.push_back(line);
    EXPECT_EQ(headless.Wait(kWait), 0);

    const std::string stored = TempFolder::read(settings);
    // The plain code no longer appears anywhere in the settings file.
    EXPECT_EQ(stored.find(kCode), std::string::npos) << stored;
    EXPECT_NE(stored.find("HOST=" + m_server->Host()), std::string::npos) << "the other keys stay";
    struct stat info {};
    ASSERT_EQ(::stat(key.c_str(), &info), 0);
    // Only the owner may read or write the key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No key was created in the machine folder the environment named.
    EXPECT_FALSE(std::filesystem::exists(dir.file("machine/talvo-machine.key")));
    CCodeProtection protection(key);
    std::string plain;
    CProfileFile file;
    ASSERT_TRUE(file.Load(settings));
    // The sealed value opens with the state folder's key and gives back kCode.
    ASSERT_TRUE(protection.Unprotect(file.GetString("CLOUD", "CODE"), plain));
    EXPECT_EQ(plain, kCode);
}

TEST(HeadlessHttps, TheMonitorOpensAProjectOverHttpsWithTheCampusAuthorityAndSaysWhyItCannotWithout) {
    const std::string missing = talvo::testing::CApacheServer::Missing();
    // Skipped, with the reason, when Apache cannot be run here.
    if (!missing.empty()) GTEST_SKIP() << missing;
    talvo::testing::CApacheServer server(talvo::testing::CApacheServer::Options{{kCode}, 8 << 20, ""});
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    sim::CKeldraSimulator simulator{sim::KeldraSimOptions{}};
    ASSERT_TRUE(simulator.Start(&error)) << error;
    const std::string room = "127.0.0.1:" + std::to_string(simulator.GetPort(0));
    server.PutFile(kCode, "rooms.xml", Plan({{"101", room}}));

    TempFolder dir;
    CEventLoop loop;
    // Opens the project with the given CA file, an empty one meaning none, and returns how many
    // sites were loaded. Each run gets its own data folder, so the runs share no settings or
    // copies.
    auto run = [&](const std::string& caFile, std::vector<std::string>& lines) {
        HeadlessOptions options;
        options.dataFolder = dir.file(caFile.empty() ? "without" : "with") + "/";
        options.machineKeyPath = dir.file("machine.key");
        options.pollInterval = 200ms;
        CHeadlessManager manager(loop, options, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_TRUE(manager.Start([&](ManagerSettings& s) {
            s.language = "English";
            s.cloudHost = server.Host();
            s.cloudCode = kCode;
            s.cloudCaFile = caFile;
        }));
        manager.ConnectAndOpen("/rooms.xml");
        // The same keep-awake timer as the fixture's RunUntil.
        TimerId tick = loop.startTimer(20ms, true, [] {});
        // Without the authority the first refusal is the answer; with it the monitor keeps
        // trying at every poll, so a connection a busy server drops does not end the run.
        loop.runUntil([&] { return manager.SiteCount() == 1 || (caFile.empty() && Contains(lines, "trying again every")); },
                      kWait);
        loop.stopTimer(tick);
        // The count is taken before Stop.
        const std::size_t sites = manager.SiteCount();
        manager.Stop();
        return sites;
    };
    std::vector<std::string> without;
    // Without the authority, the TLS verification failure is reported as the reason the server
    // cannot be reached.
    EXPECT_EQ(run("", without), 0u);
    EXPECT_TRUE(Contains(without, "Program: Shared server cannot be reached: " + server.Host() +
                                      ": SSL certificate problem: unable to get local issuer certificate"))
        << Joined(without);
    std::vector<std::string> with;
    // With the server's CA file, the project opens with its one site.
    EXPECT_EQ(run(server.CaFile(), with), 1u) << Joined(with);
    EXPECT_TRUE(Contains(with, "Program: Project opened: /rooms.xml"));
    // No certificate problem is reported at all.
    EXPECT_FALSE(Contains(with, "certificate")) << Joined(with);
    simulator.Stop();
}
