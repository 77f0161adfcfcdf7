// Debian's Prometheus scraping talvomon-headless on simulated rooms with the shipped scrape
// configuration and alert rules, the way a campus runs them: Prometheus on a loopback port of
// its own with a temporary storage folder, started and stopped by its process id. The test
// shortens what it must (scrape and evaluation every second, the unreachable rule's 2 minutes
// to 5 seconds) and keeps the rest as shipped. Skipped, with the reason, without Prometheus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "MetricsTestSupport.h"
#include "common/AtomicFile.h"
#include "common/ChildProcess.h"
#include "common/StartupUtils.h"
#include "common/tests/TempFolder.h"
#include "manager/model/ProjectWriter.h"
#include "manager/shared/InetUrl.h"
#include "sim/keldra/KeldraSimulator.h"

using namespace talvo;
using namespace std::chrono_literals;
using metricstest::HttpRequest;

namespace {

using Clock = std::chrono::steady_clock;

// The shipped examples are read from the source tree, never from an installed copy; the trailing
// slash lets file names be appended directly.
const std::string kExamples = TALVO_SOURCE_DIR "/packaging/prometheus/";

std::string ReadText(const std::string& path) {
    // Read in binary mode so line endings stay exactly as in the file, since ReplaceOnce matches
    // multi-line patterns with literal newlines.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces exactly one occurrence; the test fails when the shipped file no longer has it.
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A gtest ASSERT in this void helper returns only from the helper; the fatal failure is still
    // recorded and caught by the ASSERT_NO_FATAL_FAILURE around the test's call.
    ASSERT_NE(at, std::string::npos) << "the shipped file has no \"" << from << "\"";
    // Searching again from at + 1 catches a second occurrence, even one overlapping the first.
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << "the shipped file has \"" << from << "\" twice";
    text.replace(at, from.size(), to);
}

bool HaveProgram(const char* name) {
    // command -v exits 0 only when the shell finds the program; all of its output is thrown away.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Every test starts from this fixture: a 3-room simulator, a project naming those rooms, and a
// password file. Each test then starts the monitor, writes the Prometheus configuration and starts
// Prometheus, in that order.
class PrometheusTarget : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body but TearDown still runs; at that point the
        // simulator is still null.
        if (!HaveProgram("prometheus"))
            GTEST_SKIP() << "prometheus is not installed (Debian package prometheus, listed in scripts/packages.txt)";
        sim::KeldraSimOptions options;
        // Three simulated rooms; address(i) below is the loopback port of room i, so sites 301,
        // 302 and 101 are rooms 0, 1 and 2.
        options.count = 3;
        simulator = std::make_unique<sim::CKeldraSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator->Start(&error)) << error;
        CSiteModel model;
        auto address = [&](int i) { return "127.0.0.1:" + std::to_string(simulator->GetPort(i)); };
        // These tab, group and site names are the labels the tests later expect on the scraped
        // series and on the alert.
        int hanbit = model.AddModel("Hanbit Hall");
        int third = model.AddGroup(hanbit, "3F");
        model.AddSite(hanbit, third, "301", address(0), "", "");
        model.AddSite(hanbit, third, "302", address(1), "", "");
        int science = model.AddModel("Science");
        model.AddSite(science, model.AddGroup(science, "1F"), "101", address(2), "", "");
        ASSERT_TRUE(WriteFileAtomically(dir.file("campus.xml"), WriteProjectXml(model)));
        password = dir.file("talvomon.password");
        // The monitor and Prometheus are given the same file. chmod 0600 keeps it readable only by
        // its owner.
        std::ofstream(password) << "scrape-only-7\n";
        chmod(password.c_str(), 0600);
    }
    void TearDown() override {
        // Stopped in the reverse order of starting: Prometheus scrapes the monitor, and the
        // monitor talks to the simulator.
        if (prometheus.GetPid() > 0) prometheus.Stop(20s);
        if (monitor.GetPid() > 0) monitor.Stop(20s);
        if (simulator) simulator->Stop();
    }

    void StartMonitor() {
        std::string error;
        // Port 0 lets the monitor take any free loopback port; the port it actually got is learned
        // from its output below.
        ASSERT_TRUE(monitor.Start(GetExeFolder() + "/talvomon-headless",
                                  {dir.file("campus.xml"), "--data", dir.file("data"), "--log", dir.path(),
                                   "--metrics", "127.0.0.1:0", "--metrics-user", "prometheus",
                                   "--metrics-password-file", password},
                                  &error))
            << error;
        // Captures host:port from the monitor's announcement line; monitorAddress is later written
        // into the scrape target.
        static const std::regex metricsLine(R"(metrics on http://(127\.0\.0\.1:\d+)/metrics)");
        // Each ReadLine waits up to 30 s; when no more lines come, the loop ends and the test
        // fails below.
        for (std::string line; monitor.ReadLine(line, 30s);) {
            std::smatch match;
            if (std::regex_search(line, match, metricsLine)) {
                monitorAddress = match[1];
                return;
            }
        }
        FAIL() << "talvomon-headless named no metrics port";
    }

    // The shipped configuration with this test's target, password file, rules and intervals.
    void WriteConfiguration() {
        // Must run after StartMonitor, because monitorAddress becomes the scrape target.
        std::string config = ReadText(kExamples + "prometheus.yml");
        // The global block uses two-space indentation and the job block four, so the two
        // ReplaceOnce patterns each match exactly one place.
        ReplaceOnce(config, "  scrape_interval: 15s\n  evaluation_interval: 15s\n",
                    "  scrape_interval: 1s\n  evaluation_interval: 1s\n");
        // The job's timeout drops with its interval, because Prometheus rejects a scrape_timeout
        // longer than scrape_interval.
        ReplaceOnce(config, "    scrape_interval: 15s\n    scrape_timeout: 10s\n",
                    "    scrape_interval: 1s\n    scrape_timeout: 1s\n");
        ReplaceOnce(config, "password_file: /etc/prometheus/talvomon.password", "password_file: " + password);
        // The rule file is named with the absolute path of the test's modified copy, not the
        // shipped one.
        ReplaceOnce(config, "  - talvo-alerts.yml\n", "  - " + dir.file("talvo-alerts.yml") + "\n");
        // One monitor here: the first target is it, the other two shards are left out.
        ReplaceOnce(config, "monitor-north.campus.example:9464", monitorAddress);
        // Erasing from the south target line to the end of the text drops that line and everything
        // after it. The Alertmanager target replaced below must therefore come earlier in the
        // shipped file, or ReplaceOnce fails.
        const size_t south = config.find("      - targets: [\"monitor-south");
        ASSERT_NE(south, std::string::npos);
        config.erase(south);
        // No Alertmanager here; Prometheus still shows its alerts.
        ReplaceOnce(config, "        - targets: [\"localhost:9093\"]\n", "        - targets: []\n");
        ASSERT_TRUE(WriteFileAtomically(dir.file("prometheus.yml"), config));

        std::string rules = ReadText(kExamples + "talvo-alerts.yml");
        // The pattern includes the expression, so only the unreachable rule's 2-minute hold is
        // shortened and every other rule keeps its shipped timing.
        ReplaceOnce(rules, "expr: talvo_site_up == 0\n        for: 2m", "expr: talvo_site_up == 0\n        for: 5s");
        ASSERT_TRUE(WriteFileAtomically(dir.file("talvo-alerts.yml"), rules));
    }

    void StartPrometheus() {
        std::filesystem::create_directories(dir.file("tsdb"));
        // A port that was free a moment ago may be taken by the time Prometheus binds it: try again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            prometheusPort = metricstest::FreeTcpPort();
            ASSERT_GT(prometheusPort, 0);
            std::string error;
            // exec makes the child's pid Prometheus's own. "prometheus" becomes $0 and the
            // arguments after it become "$@", and stderr is appended to prometheus.log for the
            // failure message.
            const std::string command = "exec prometheus \"$@\" 2>>\"" + dir.file("prometheus.log") + "\"";
            ASSERT_TRUE(prometheus.Start("/bin/sh",
                                         {"-c", command, "prometheus", "--config.file=" + dir.file("prometheus.yml"),
                                          "--storage.tsdb.path=" + dir.file("tsdb"),
                                          "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort),
                                          "--storage.tsdb.retention.time=1h", "--log.level=warn"},
                                         &error))
                << error;
            // Each attempt gets 60 s; polling /-/ready every 100 ms stops early once the child has
            // ended.
            const Clock::time_point deadline = Clock::now() + 60s;
            while (Clock::now() < deadline && prometheus.GetPid() > 0 && prometheus.Wait(0ms) == -1 &&
                   prometheus.GetPid() > 0) {
                if (HttpRequest(prometheusPort, "GET", "/-/ready").status == 200) return;
                std::this_thread::sleep_for(100ms); // Prometheus opens its storage; bounded above
            }
            // A Prometheus that never became ready is stopped before the next attempt picks a new
            // port.
            prometheus.Stop(20s);
        }
        // Reached only after all three attempts; Prometheus's own log explains why it did not
        // start.
        FAIL() << "Prometheus did not become ready:\n" << ReadText(dir.file("prometheus.log"));
    }

    std::string Query(const std::string& expression) {
        // An instant query through the HTTP API; the expression is percent-encoded into the URL,
        // and the raw JSON body is returned for the caller to inspect.
        return HttpRequest(prometheusPort, "GET", "/api/v1/query?query=" + PercentEncode(expression)).body;
    }
    // Asks until the answer satisfies pred or the time is up; the last answer.
    std::string AskUntil(const std::function<std::string()>& ask, const std::function<bool(const std::string&)>& pred,
                         std::chrono::seconds timeout) {
        // The last answer is returned even on timeout, so the caller's assertion can print what
        // Prometheus actually said.
        std::string answer;
        const Clock::time_point deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            answer = ask();
            if (pred(answer)) return answer;
            std::this_thread::sleep_for(500ms); // scrapes come every second; bounded above
        }
        return answer;
    }

    // dir holds every file the test writes. monitorAddress is set by StartMonitor and read by
    // WriteConfiguration, and prometheusPort is set by StartPrometheus and used by every query.
    TempFolder dir;
    std::unique_ptr<sim::CKeldraSimulator> simulator;
    std::string password;
    CChildProcess monitor;
    std::string monitorAddress;
    CChildProcess prometheus;
    int prometheusPort = 0;
};

// The value of the single sample a vector query for one room returns, or "" when absent.
std::string SampleValue(const std::string& answer) {
    // Matches a timestamp and a quoted value, for example "value":[12.5,"3"] gives "3". Only the
    // first match is taken, so with several series only the first value is returned.
    static const std::regex value(R"re("value":\[[0-9.]+,"([^"]*)"\])re");
    std::smatch match;
    return std::regex_search(answer, match, value) ? std::string(match[1]) : std::string();
}

} // namespace

TEST_F(PrometheusTarget, ScrapesEveryRoomAndFiresTheUnreachableRuleForASilentOne) {
    ASSERT_NO_FATAL_FAILURE(StartMonitor());
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration());
    ASSERT_NO_FATAL_FAILURE(StartPrometheus());

    // After two scrapes every room has talvo_site_up, labelled as the project names it.
    for (const auto& [tab, group, site] : {std::tuple{"Hanbit Hall", "3F", "301"}, std::tuple{"Hanbit Hall", "3F", "302"},
                                           std::tuple{"Science", "1F", "101"}}) {
        const std::string selector = std::string("{job=\"talvomon\",tab=\"") + tab + "\",group=\"" + group +
                                     "\",site=\"" + site + "\"}";
        // count_over_time over one minute counts the stored samples, so a value of at least 2
        // means two scrapes have reached this room.
        const std::string scrapes = AskUntil([&] { return Query("count_over_time(talvo_site_up" + selector + "[1m])"); },
                                             [](const std::string& a) {
                                                 const std::string v = SampleValue(a);
                                                 return !v.empty() && std::stoi(v) >= 2;
                                             },
                                             60s);
        // An empty value is mapped to 0 before stoi. The failure message includes the last answer
        // and Prometheus's log.
        ASSERT_GE(SampleValue(scrapes).empty() ? 0 : std::stoi(SampleValue(scrapes)), 2)
            << site << ": " << scrapes << "\n" << ReadText(dir.file("prometheus.log"));
        // A value of 1 is expected for every room while the simulator is answering.
        const std::string up =
            AskUntil([&] { return Query("talvo_site_up" + selector); }, [](const std::string& a) { return SampleValue(a) == "1"; },
                     30s);
        EXPECT_EQ(SampleValue(up), "1") << site << ": " << up;
    }
    // Besides up, a link-health series must also exist for site 301.
    const std::string health = Query("talvo_site_link_rtt_smoothed_seconds{site=\"301\"}");
    EXPECT_NE(SampleValue(health), "") << "link health is scraped too: " << health;

    // The room goes silent: its link drops after five unanswered keepalives, the rule fires.
    sim::SimAction silent;
    silent.kind = sim::ActionKind::Silent;
    // Room 1 is site 302 (address(1) in SetUp), so only that room's alert is expected.
    simulator->Apply(1, silent);
    // Waits up to 90 s, which covers the link dropping after the unanswered keepalives plus the
    // rule's shortened 5 s hold before the state turns firing.
    const std::string alerts = AskUntil(
        [&] { return HttpRequest(prometheusPort, "GET", "/api/v1/alerts").body; },
        [](const std::string& a) {
            return a.find("\"alertname\":\"TalvoRoomUnreachable\"") != std::string::npos &&
                   a.find("\"state\":\"firing\"") != std::string::npos;
        },
        90s);
    EXPECT_NE(alerts.find("\"alertname\":\"TalvoRoomUnreachable\""), std::string::npos) << alerts;
    EXPECT_NE(alerts.find("\"state\":\"firing\""), std::string::npos) << alerts;
    // The expected labels mix those the rule adds, those of the scraped series, and those
    // Prometheus attaches (instance, job); the summary comes from the rule's template.
    for (const std::string& label : std::vector<std::string>{
             "\"severity\":\"warning\"", "\"tab\":\"Hanbit Hall\"", "\"group\":\"3F\"", "\"site\":\"302\"",
          "\"address\":\"127.0.0.1:" + std::to_string(simulator->GetPort(1)) + "\"",
          "\"instance\":\"" + monitorAddress + "\"", "\"job\":\"talvomon\"",
          "\"summary\":\"Hanbit Hall / 3F / 302 is unreachable\""})
        EXPECT_NE(alerts.find(label), std::string::npos) << label << " in " << alerts;
    EXPECT_EQ(alerts.find("\"site\":\"301\""), std::string::npos) << "only the silent room: " << alerts;
}

TEST_F(PrometheusTarget, EveryQueryOfTheShippedDashboardRunsOnTheScrapedFigures) {
    ASSERT_NO_FATAL_FAILURE(StartMonitor());
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration());
    ASSERT_NO_FATAL_FAILURE(StartPrometheus());
    // Waits until all three rooms are scraped. The answer itself is not checked here; the final
    // query below repeats the count.
    AskUntil([&] { return Query("count(talvo_site_up)"); }, [](const std::string& a) { return SampleValue(a) == "3"; },
             60s);
    // The dashboard's expressions, with its variables as Grafana fills them for "All".
    const std::string dashboard = ReadText(kExamples + "grafana-talvo-campus.json");
    // Captures each "expr" string value from the dashboard JSON, escaped characters included.
    static const std::regex expr(R"re("expr": "((?:[^"\\]|\\.)*)")re");
    int queries = 0;
    for (auto it = std::sregex_iterator(dashboard.begin(), dashboard.end(), expr); it != std::sregex_iterator();
         ++it) {
        std::string expression = (*it)[1];
        // Only escaped quotes are unescaped; the substitutions below then match the dashboard's
        // variable in its unescaped form.
        expression = std::regex_replace(expression, std::regex(R"(\\")"), "\"");
        // A regex match on the tab variable gets ".*", which stands for "All"; an exact match gets
        // one real tab name instead.
        expression = std::regex_replace(expression, std::regex(R"(tab=~"\$tab")"), "tab=~\".*\"");
        expression = std::regex_replace(expression, std::regex(R"(tab="\$tab")"), "tab=\"Hanbit Hall\"");
        const std::string answer = Query(expression);
        // Only the status is checked: a query that runs but matches no series still passes.
        EXPECT_NE(answer.find("\"status\":\"success\""), std::string::npos) << expression << "\n" << answer;
        ++queries;
    }
    // At least 10 expressions are required, so a regex that finds none, or only a few, fails the
    // test.
    EXPECT_GE(queries, 10);
    const std::string rooms = Query("count(talvo_site_up{tab=~\".*\"})");
    EXPECT_EQ(SampleValue(rooms), "3") << rooms;
}
