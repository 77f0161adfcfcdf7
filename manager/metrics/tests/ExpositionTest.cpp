// The text exposition format as Prometheus reads it: names, escaping, numbers, families; and
// the monitor's whole page checked by promtool.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MetricsTestSupport.h"
#include "manager/metrics/Exposition.h"
#include "manager/metrics/MonitorMetrics.h"
#include "manager/metrics/ProcessStats.h"

using namespace talvo::metrics;

// Colons are allowed in metric names but not in label names, a leading underscore is allowed in
// both, and a digit first, spaces, dashes, an empty name or non-ASCII letters are refused.
TEST(Exposition, NamesFollowPrometheusRules) {
    struct Row {
        const char* name;
        bool metric, label;
    } rows[] = {
        {"talvo_site_up", true, true},
        {"_private", true, true},
        {"job:rate5m", true, false},
        {"__name__", true, false},
        {"9lives", false, false},
        {"has space", false, false},
        {"has-dash", false, false},
        {"", false, false},
        {"방", false, false},
    };
    for (const Row& row : rows) {
        // The streamed name identifies which row failed.
        EXPECT_EQ(IsValidMetricName(row.name), row.metric) << row.name;
        EXPECT_EQ(IsValidLabelName(row.name), row.label) << row.name;
    }
}

// AppendLabel writes name="value", escaping a double quote, a backslash and a line feed, while
// UTF-8 bytes and empty values pass through unchanged.
TEST(Exposition, LabelValuesAreEscapedSoAnyNameIsSafe) {
    struct Row {
        const char* what;
        std::string value, written;
    } rows[] = {
        {"plain text stays", "Room 101", R"(site="Room 101")"},
        {"a double quote is escaped", R"(The "big" hall)", R"(site="The \"big\" hall")"},
        {"a backslash is doubled", R"(C:\rooms)", R"(site="C:\\rooms")"},
        {"a line feed becomes \n", "two\nlines", R"(site="two\nlines")"},
        {"UTF-8 stays as it is", "한빛관 301호", R"(site="한빛관 301호")"},
        {"an empty value is allowed", "", R"(site="")"},
    };
    for (const Row& row : rows) {
        std::string out;
        AppendLabel(out, "site", row.value);
        EXPECT_EQ(out, row.written) << row.what;
    }
    // LabelSet joins the pairs with commas in the given order, with no surrounding braces, and
    // escapes each value.
    EXPECT_EQ(LabelSet({{"tab", "A"}, {"group", "B\""}}), R"(tab="A",group="B\"")");
}

// Whole values print without a decimal point, even beyond the range of 32-bit int, huge ones print
// in exponent form, and infinities and NaN use the format's spellings +Inf, -Inf and NaN.
TEST(Exposition, NumbersAreWrittenAsTheFormatSpellsThem) {
    struct Row {
        double value;
        const char* written;
    } rows[] = {
        {0, "0"},
        {1, "1"},
        {-3, "-3"},
        {123456789012, "123456789012"},
        {0.25, "0.25"},
        {0.000123, "0.000123"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
        {std::nan(""), "NaN"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FormatValue(row.value), row.written) << row.value;
}

// Help text escapes a line feed as \n and a backslash as \\. Sample merges its label string with
// the optional extra pair and drops the braces when both are empty.
TEST(Exposition, AFamilyIsHelpTypeAndItsSamples) {
    std::string out;
    CExpositionWriter w(out);
    w.Family("talvo_events_total", "Events by kind.\nSecond line with a \\ backslash.", MetricType::Counter);
    w.Sample("talvo_events_total", R"(category="error")", 3, "kind", "amp_error");
    w.Sample("talvo_events_total", "", 0);
    w.Family("talvo_sites", "Sites.", MetricType::Gauge);
    w.Sample("talvo_sites", "", 2, "extra", "x");
    EXPECT_EQ(out, "# HELP talvo_events_total Events by kind.\\nSecond line with a \\\\ backslash.\n"
                   "# TYPE talvo_events_total counter\n"
                   "talvo_events_total{category=\"error\",kind=\"amp_error\"} 3\n"
                   "talvo_events_total 0\n"
                   "# HELP talvo_sites Sites.\n"
                   "# TYPE talvo_sites gauge\n"
                   "talvo_sites{extra=\"x\"} 2\n");
}

// The command name holds spaces and a ')' on purpose, so only the last ')' can end it.
TEST(ProcessStats, TheStatLineIsReadAfterTheCommandNameWhateverItHolds) {
    // Fields 3 on: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime
    // stime cutime cstime priority nice threads itrealvalue starttime vsize rss.
    const std::string stat = "4242 (odd) name (x)) S 1 2 3 4 5 6 7 8 9 10 250 150 0 0 20 0 3 0 1000 123456 300 0";
    // Expected: (250+150)/100 = 4 CPU seconds, 1700000000 + 1000/100 = 1700000010 start, and 300
    // pages of 4096 bytes resident.
    ProcessStats p = ParseProcessStat(stat, 100, 4096, 1700000000);
    ASSERT_TRUE(p.valid);
    EXPECT_DOUBLE_EQ(p.cpuSeconds, 4.0);
    EXPECT_DOUBLE_EQ(p.startTimeSeconds, 1700000010.0);
    EXPECT_DOUBLE_EQ(p.residentBytes, 300.0 * 4096);
    // A line cut short, with fewer than 22 fields after the name, must come back invalid.
    EXPECT_FALSE(ParseProcessStat("4242 (cut) S 1 2", 100, 4096, 0).valid);
    // Reads the test process's own /proc, so this check needs Linux.
    EXPECT_TRUE(ReadProcessStats().valid) << "this process's own figures";
}

namespace {

// One site fully filled in, and one left at defaults (down, no record, no replies). Their label
// values hold non-ASCII text, quotes, a backslash and a port, so that escaping shows in the page.
MonitorSample TwoRooms() {
    MonitorSample s;
    SiteSample up;
    up.labels = SiteLabels("한빛관", "3층 \"east\"", "Room\\301", "10.0.0.7:65535");
    up.up = true;
    up.hasRecord = true;
    up.power = talvo::keldra::kPwrSystem | talvo::keldra::kPwrProjector;
    // Low nibble 1 for the screen and high nibble 2 for the lift.
    up.motors = 0x21; // screen up, lift down
    up.errors = talvo::keldra::kErrAmplifier;
    up.health.hasRoundTrip = true;
    up.health.lastRoundTripSeconds = 0.012;
    up.health.smoothedRoundTripSeconds = 0.0105;
    up.health.requests = 40;
    up.health.unanswered = 2;
    up.health.hasReply = true;
    up.health.secondsSinceReply = 1.5;
    up.health.reconnects = 3;
    up.health.commandsSent = 7;
    SiteSample down;
    down.labels = SiteLabels("한빛관", "3층 \"east\"", "Room 302", "10.0.0.8");
    s.sites = {up, down};
    for (const auto& e : talvo::keldra::AllSiteEvents())
        s.events.push_back({e, 0});
    // Relies on the order of AllSiteEvents: the test expects this entry as connection/disconnected
    // with 5.
    s.events[2].count = 5;
    s.engineRounds = 1234;
    s.workbookRows = 17;
    s.autoShutdownWrites = 2;
    s.version = "1.2.3";
    // Memory is left out, so its series must not appear.
    s.watchedErrors = talvo::keldra::kErrAmplifier | talvo::keldra::kErrKeypad | talvo::keldra::kErrProjector;
    return s;
}

bool Has(const std::string& text, const std::string& line) {
    // A match is a whole line only because newlines are required on both sides; callers must start
    // the text with a newline for the first line to match.
    return text.find("\n" + line + "\n") != std::string::npos;
}

} // namespace

TEST(MonitorMetrics, EverySiteFigureIsASampleLabelledWithTheSite) {
    // The leading newline lets Has match the page's very first line.
    std::string out = "\n";
    WriteMonitorMetrics(TwoRooms(), out);
    const std::string room = R"(tab="한빛관",group="3층 \"east\"",site="Room\\301",address="10.0.0.7:65535")";
    const std::string other = R"(tab="한빛관",group="3층 \"east\"",site="Room 302",address="10.0.0.8")";
    const char* expected[] = {
        "talvo_site_up{ROOM} 1",
        "talvo_site_up{OTHER} 0",
        "talvo_site_power_on{ROOM,part=\"system\"} 1",
        "talvo_site_power_on{ROOM,part=\"pc\"} 0",
        "talvo_site_power_on{ROOM,part=\"projector\"} 1",
        "talvo_site_motor_state{ROOM,motor=\"screen\"} 1",
        "talvo_site_motor_state{ROOM,motor=\"lift\"} 2",
        "talvo_site_error{ROOM,kind=\"projector\"} 0",
        "talvo_site_error{ROOM,kind=\"amplifier\"} 1",
        "talvo_site_link_rtt_seconds{ROOM} 0.012",
        "talvo_site_link_rtt_smoothed_seconds{ROOM} 0.0105",
        "talvo_site_link_loss_ratio{ROOM} 0.05",
        "talvo_site_last_reply_age_seconds{ROOM} 1.5",
        "talvo_site_reconnects_total{ROOM} 3",
        "talvo_site_reconnects_total{OTHER} 0",
        "talvo_commands_sent_total 7",
        "talvo_events_total{category=\"connection\",kind=\"disconnected\"} 5",
        "talvo_events_total{category=\"error\",kind=\"amp_recovery\"} 0",
        "talvo_sites 2",
        "talvo_engine_rounds_total 1234",
        "talvo_workbook_rows_total 17",
        "talvo_autoshutdown_writes_total 2",
        "talvo_autoshutdown_window_passed 0",
        "talvo_build_info{version=\"1.2.3\"} 1",
        "# TYPE talvo_site_reconnects_total counter",
        "# TYPE talvo_site_up gauge",
    };
    for (std::string line : expected) {
        // ROOM and OTHER are placeholders replaced by the two sites' full label sets before the
        // lookup.
        for (auto [from, to] : {std::pair{std::string("ROOM"), room}, std::pair{std::string("OTHER"), other}})
            if (size_t at = line.find(from); at != std::string::npos) line.replace(at, from.size(), to);
        EXPECT_TRUE(Has(out, line)) << line;
    }
    // The memory kind must be absent, not written as 0, because it is not watched.
    EXPECT_EQ(out.find("kind=\"memory\""), std::string::npos) << "memory errors are not watched";
    // The keypad kind is watched but not set, so its series is present with 0.
    EXPECT_TRUE(Has(out, "talvo_site_error{" + room + ",kind=\"keypad\"} 0"));
    // A site without a status record or replies has no power, motor, error or link figures.
    for (const char* family : {"talvo_site_power_on{", "talvo_site_motor_state{", "talvo_site_error{",
                               "talvo_site_link_rtt_seconds{", "talvo_site_link_loss_ratio{",
                               "talvo_site_last_reply_age_seconds{"})
        EXPECT_EQ(out.find(family + other), std::string::npos) << family;
}

TEST(MonitorMetrics, PrometheusCheckerAcceptsThePage) {
    std::string out;
    WriteMonitorMetrics(TwoRooms(), out);
    // Runs promtool's metrics check on the whole page; an empty output means its lint found
    // nothing as well.
    metricstest::CheckResult check = metricstest::PromtoolCheckMetrics(out);
    if (!check.ran) GTEST_SKIP() << "promtool is not installed (Debian package prometheus, scripts/packages.txt)";
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output, "") << "promtool's lint found problems";
}

// A negative control: if promtool accepted everything, the previous test would prove nothing.
TEST(MonitorMetrics, PrometheusCheckerCatchesABrokenPage) {
    // The checker must be able to fail: a sample whose label value is not escaped.
    metricstest::CheckResult check =
        metricstest::PromtoolCheckMetrics("# TYPE talvo_site_up gauge\ntalvo_site_up{site=\"a\"b\"} 1\n");
    if (!check.ran) GTEST_SKIP() << "promtool is not installed (Debian package prometheus, scripts/packages.txt)";
    EXPECT_NE(check.status, 0) << check.output;
}
