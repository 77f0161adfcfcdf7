// talvomon-headless as a Prometheus target, started as a program on simulated rooms: the
// metrics it serves, the part of the project it watches, and who may read them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "MetricsTestSupport.h"
#include "common/AtomicFile.h"
#include "common/ChildProcess.h"
#include "common/StartupUtils.h"
#include "common/tests/TempFolder.h"
#include "manager/headless/tests/PrintedLines.h"
#include "manager/model/ProjectWriter.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo;
using namespace std::chrono_literals;
using metricstest::HttpRequest;
using talvo::testing::Contains;

namespace {

using Clock = std::chrono::steady_clock;

// Four rooms in three tabs; the second room never answers.
class HeadlessMetrics : public ::testing::Test {
protected:
    // Room 1 is made silent and room 0 gets a power action; the four rooms are spread over Science
    // (two rooms), Annex and Library.
    void SetUp() override {
        sim::KeldraSimOptions options;
        options.count = 4;
        simulator = std::make_unique<sim::CKeldraSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator->Start(&error)) << error;
        sim::SimAction silent;
        silent.kind = sim::ActionKind::Silent;
        simulator->Apply(1, silent);
        sim::SimAction power;
        power.kind = sim::ActionKind::Power;
        power.value = 1;
        simulator->Apply(0, power);

        CSiteModel model;
        auto address = [&](int i) { return "127.0.0.1:" + std::to_string(simulator->GetPort(i)); };
        int science = model.AddModel("Science");
        int floor = model.AddGroup(science, "Floor 1");
        model.AddSite(science, floor, "Science 101", address(0), "", "");
        // The quotes in this name must come out escaped as \" in the metric labels, as kRoom102
        // shows.
        model.AddSite(science, floor, "Science \"102\"", address(1), "", "");
        int annex = model.AddModel("Annex");
        model.AddSite(annex, model.AddGroup(annex, "Outbuildings"), "Storage", address(2), "", "");
        int library = model.AddModel("Library");
        model.AddSite(library, model.AddGroup(library, "Ground"), "Reading room", address(3), "", "");
        project = dir.file("campus.xml");
        ASSERT_TRUE(WriteFileAtomically(project, WriteProjectXml(model)));
    }
    void TearDown() override {
        if (simulator) simulator->Stop();
    }

    // Starts the program and reads its lines up to the one that names the metrics port.
    bool StartMonitor(std::vector<std::string> extra) {
        // --seconds 120 ends the child by itself even if StopMonitor is never reached.
        std::vector<std::string> args = {project, "--data", dir.file("data"), "--log", dir.path(), "--seconds", "120"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        if (!monitor.Start(GetExeFolder() + "/talvomon-headless", args, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // The port is taken from the printed line because the tests pass port 0 and the program
        // picks a free one.
        static const std::regex metricsLine(R"(metrics on http://127\.0\.0\.1:(\d+)/metrics)");
        for (std::string line; monitor.ReadLine(line, 30s);) {
            lines.push_back(line);
            std::smatch match;
            if (std::regex_search(line, match, metricsLine)) {
                // Returns at the metrics line; later lines stay unread until StopMonitor.
                port = std::stoi(match[1]);
                return true;
            }
        }
        ADD_FAILURE() << "no metrics line";
        return false;
    }
    // Scrapes until the text holds every part, or 20 s passed; the last text.
    std::string ScrapeUntil(const std::vector<std::string>& parts, const std::string& authorization = "") {
        std::string body;
        const Clock::time_point deadline = Clock::now() + 20s;
        while (Clock::now() < deadline) {
            metricstest::HttpReply reply = HttpRequest(port, "GET", "/metrics", authorization);
            body = reply.body;
            // A reply counts only with status 200 and every part present; a 401 or no reply keeps
            // the loop going.
            bool all = reply.status == 200;
            for (const std::string& part : parts)
                all = all && body.find(part) != std::string::npos;
            if (all) return body;
            std::this_thread::sleep_for(200ms); // the monitor's links need their time; bounded above
        }
        return body;
    }
    std::vector<std::string> StopMonitor() {
        // SIGTERM ends the run as Ctrl-C does; the rest of the output is read and exit code 0
        // expected.
        monitor.Signal(SIGTERM);
        for (std::string line; monitor.ReadLine(line, 30s);)
            lines.push_back(line);
        EXPECT_EQ(monitor.Wait(30s), 0);
        return lines;
    }

    TempFolder dir;
    std::unique_ptr<sim::CKeldraSimulator> simulator;
    std::string project;
    CChildProcess monitor;
    std::vector<std::string> lines;
    int port = 0;
};

// Label prefixes that stop before the port, which differs per run, so the tests match them with
// find.
const std::string kRoom101 = R"(tab="Science",group="Floor 1",site="Science 101",address="127.0.0.1:)";
const std::string kRoom102 = R"(tab="Science",group="Floor 1",site="Science \"102\"",address="127.0.0.1:)";
const std::string kStorage = R"(tab="Annex",group="Outbuildings",site="Storage",address="127.0.0.1:)";

} // namespace

TEST_F(HeadlessMetrics, AScrapeShowsEveryRoomOfItsPartOfTheProject) {
    // Watches tab Science, group Annex/Outbuildings and a tab Gym the project lacks, in this
    // order.
    ASSERT_TRUE(StartMonitor({"--metrics", "127.0.0.1:0", "--tab", "Science", "--group", "Annex/Outbuildings",
                              "--tab", "Gym"}));
    // Tabs are listed before the group, whatever order the options came in.
    EXPECT_TRUE(Contains(lines, "watching only tab Science, tab Gym, group Annex/Outbuildings"));
    // The missing tab is told but does not stop the start.
    EXPECT_TRUE(Contains(lines, "the project has no tab Gym to watch"));
    // Waits until the links have data: Storage's round trip and the silent room's loss ratio need
    // some polls.
    const std::string body =
        ScrapeUntil({"talvo_site_up{" + kRoom101, "talvo_site_link_rtt_seconds{" + kStorage,
                     "talvo_site_power_on{" + kRoom101, "talvo_site_link_loss_ratio{" + kRoom102});
    // Returns the whole line starting with start, found after a newline so a prefix inside another
    // line does not match, or empty when there is none.
    auto line = [&](const std::string& start) {
        const size_t at = body.find("\n" + start);
        return at == std::string::npos ? std::string() : body.substr(at + 1, body.find('\n', at + 1) - at - 1);
    };
    // Science has two rooms and Annex one; the Library's room is outside this shard.
    EXPECT_EQ(line("talvo_sites "), "talvo_sites 3") << "the Library is another monitor's part";
    EXPECT_NE(line("talvo_site_up{" + kRoom101).find("} 1"), std::string::npos) << body;
    EXPECT_NE(line("talvo_site_up{" + kRoom102).find("} 0"), std::string::npos) << "the silent room is down";
    EXPECT_NE(line("talvo_site_power_on{" + kRoom101).find("part=\"system\"} 1"), std::string::npos);
    EXPECT_EQ(body.find("Reading room"), std::string::npos);
    // The silent room has never answered, so its round-trip series is absent rather than 0.
    EXPECT_EQ(body.find("talvo_site_link_rtt_seconds{" + kRoom102), std::string::npos) << "no round trip yet";
    EXPECT_NE(line("talvo_site_link_loss_ratio{" + kRoom102).find("} 1"), std::string::npos)
        << "every connection request of the silent room went unanswered";
    // The connection events counter must exist and be above 0.
    EXPECT_NE(line("talvo_events_total{category=\"connection\",kind=\"connection\"}"), "");
    EXPECT_NE(line("talvo_events_total{category=\"connection\",kind=\"connection\"}"),
              "talvo_events_total{category=\"connection\",kind=\"connection\"} 0");
    EXPECT_NE(line("talvo_workbook_rows_total "), "talvo_workbook_rows_total 0");
    EXPECT_NE(line("process_cpu_seconds_total "), "");

    // promtool is optional: its verdict is checked only when it ran.
    metricstest::CheckResult check = metricstest::PromtoolCheckMetrics(body);
    if (check.ran) {
        EXPECT_EQ(check.status, 0) << check.output;
    }
    StopMonitor();
    EXPECT_TRUE(Contains(lines, "talvomon-headless: stopped"));
    // HttpRequest gives status 0 when no reply came, so the listening port went away with the
    // child.
    EXPECT_EQ(HttpRequest(port, "GET", "/metrics").status, 0) << "the port closed with the monitor";
}

TEST_F(HeadlessMetrics, WithAPasswordOnlyThatUserReadsTheMetrics) {
    const std::string password = dir.file("metrics.password");
    std::ofstream(password) << "campus scraper 7\n";
    // Readable only by its owner, as the program requires of a password file.
    chmod(password.c_str(), 0600);
    ASSERT_TRUE(StartMonitor({"--metrics", "0", "--metrics-user", "prometheus", "--metrics-password-file", password}));
    EXPECT_TRUE(Contains(lines, "(basic authentication, user prometheus)"));
    // Without credentials, and with a password missing its last word, the reply is 401.
    EXPECT_EQ(HttpRequest(port, "GET", "/metrics").status, 401);
    EXPECT_EQ(HttpRequest(port, "GET", "/metrics", metricstest::BasicAuthorization("prometheus", "campus scraper"))
                  .status,
              401);
    const std::string body =
        ScrapeUntil({"talvo_sites 4"}, metricstest::BasicAuthorization("prometheus", "campus scraper 7"));
    EXPECT_NE(body.find("talvo_sites 4"), std::string::npos);
    // Neither the metrics nor any printed line may hold any part of the password.
    EXPECT_EQ(body.find("campus scraper"), std::string::npos) << "the password is never in the metrics";
    StopMonitor();
    for (const std::string& printed : lines)
        EXPECT_EQ(printed.find("campus scraper"), std::string::npos) << "the password is never printed: " << printed;
}

TEST_F(HeadlessMetrics, WrongMetricsOptionsStopTheStartWithTheReason) {
    const std::string open = dir.file("open.password");
    std::ofstream(open) << "s3cret\n";
    // 0644 lets every user read the file, which the first row must refuse with exit code 1; the
    // other rows are usage errors with exit code 2.
    chmod(open.c_str(), 0644);
    struct Row {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } rows[] = {
        {"a password file every user can read", {"--metrics", "0", "--metrics-user", "p", "--metrics-password-file", open},
         1, "can be read or written by every user"},
        {"a user without a password file", {"--metrics", "0", "--metrics-user", "p"}, 2,
         "--metrics-user and --metrics-password-file go together"},
        {"a password without --metrics", {"--metrics-user", "p", "--metrics-password-file", open}, 2,
         "--metrics-user needs --metrics"},
        {"a host name instead of an address", {"--metrics", "campus:9464"}, 2, "IPv4 address"},
        {"a port out of range", {"--metrics", "70000"}, 2, "0 to 65535"},
        {"a group without its tab", {"--group", "Floor 1"}, 2, "--group needs TAB/GROUP"},
    };
    for (const Row& row : rows) {
        // Standard error joins the printed lines through a shell that only redirects it.
        std::string command = "exec \"$0\" \"$@\" 2>&1";
        // The program path becomes $0 and the rest $@, so exec replaces the shell and the exit
        // code seen is the program's own.
        std::vector<std::string> args = {"-c", command, GetExeFolder() + "/talvomon-headless", project, "--data",
                                         dir.file("data"), "--log", dir.path(), "--seconds", "20"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        CChildProcess child;
        std::string error;
        ASSERT_TRUE(child.Start("/bin/sh", args, &error)) << error;
        std::vector<std::string> printed;
        for (std::string line; child.ReadLine(line, 30s);)
            printed.push_back(line);
        // Each row names its case, so a failure shows which option was at fault.
        EXPECT_EQ(child.Wait(30s), row.exitCode) << row.what;
        EXPECT_TRUE(Contains(printed, row.says)) << row.what;
    }
}
