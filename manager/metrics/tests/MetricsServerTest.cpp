// The HTTP endpoint on loopback, asked the way a scraper asks.
#include <gtest/gtest.h>

#include <atomic>

#include "MetricsTestSupport.h"
#include "manager/metrics/MetricsServer.h"

using namespace talvo::metrics;
using metricstest::HttpRequest;

namespace {
// Port 0 asks the system for any free port at bind time, and Port() then reports the one it chose,
// so tests never compete for a fixed number.
MetricsAddress AnyPort() {
    MetricsAddress a;
    a.port = 0;
    return a;
}
} // namespace

// A GET and a HEAD of /metrics each call the render callback and each count as a scrape, and HEAD
// gets the headers with an empty body. POST on /metrics gets 405, and other paths get 404. The
// root answers 200 without calling the callback, so renders stops at 2.
TEST(MetricsServer, ServesTheRenderedTextOnGetAndHead) {
    CMetricsServer server;
    std::atomic<int> renders{0};
    std::string error;
    // The callback fills the body and returns the HTTP status to send. Start returns false and
    // puts its reason in error.
    ASSERT_TRUE(server.Start(AnyPort(), {}, [&](std::string& body) {
        ++renders;
        body = "# TYPE talvo_sites gauge\ntalvo_sites 3\n";
        return 200;
    }, &error)) << error;
    ASSERT_GT(server.Port(), 0) << "port 0 takes one the system picks";
    auto reply = HttpRequest(server.Port(), "GET", "/metrics");
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.headers.find("Content-Type: text/plain; version=0.0.4; charset=utf-8"), std::string::npos)
        << reply.headers;
    EXPECT_EQ(reply.body, "# TYPE talvo_sites gauge\ntalvo_sites 3\n");
    auto head = HttpRequest(server.Port(), "HEAD", "/metrics");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(server.Scrapes(), 2u);

    EXPECT_EQ(HttpRequest(server.Port(), "POST", "/metrics").status, 405);
    EXPECT_EQ(HttpRequest(server.Port(), "GET", "/metrics/more").status, 404);
    EXPECT_EQ(HttpRequest(server.Port(), "GET", "/secrets").status, 404);
    EXPECT_EQ(HttpRequest(server.Port(), "GET", "/").status, 200);
    // Four of the six requests never reached the callback: POST, the two 404 paths and "/".
    EXPECT_EQ(renders.load(), 2) << "only the metrics requests rendered";
}

// Five hundred nearly identical lines compress well, so the packed body must be under a quarter of
// the text. An independent gzip must restore it byte for byte. A scraper that asks for identity
// gets the plain text with no Content-Encoding header.
TEST(MetricsServer, AScraperThatAcceptsGzipGetsTheTextPacked) {
    CMetricsServer server;
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "talvo_site_up{site=\"Room " + std::to_string(i) + "\"} 1\n";
    std::string error;
    ASSERT_TRUE(server.Start(AnyPort(), {}, [&](std::string& body) {
        body = text;
        return 200;
    }, &error)) << error;
    auto packed = HttpRequest(server.Port(), "GET", "/metrics", "", "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(packed.status, 200);
    EXPECT_NE(packed.headers.find("Content-Encoding: gzip"), std::string::npos) << packed.headers;
    EXPECT_LT(packed.body.size(), text.size() / 4);
    std::optional<std::string> unpacked = metricstest::GunzipWithTool(packed.body);
    ASSERT_TRUE(unpacked.has_value());
    EXPECT_EQ(*unpacked, text);
    auto plain = HttpRequest(server.Port(), "GET", "/metrics", "", "Accept-Encoding: identity\r\n");
    EXPECT_EQ(plain.headers.find("Content-Encoding"), std::string::npos);
    EXPECT_EQ(plain.body, text);
}

// With credentials set, a request with no Authorization header or a wrong one gets 401 and a Basic
// challenge, and the callback never runs. Only the matching pair gets rendered text.
TEST(MetricsServer, WithCredentialsOnlyTheRightOnesGetTheMetrics) {
    CMetricsServer server;
    std::atomic<int> renders{0};
    std::string error;
    ASSERT_TRUE(server.Start(AnyPort(), BasicCredentials{"prometheus", "s3cret"}, [&](std::string& body) {
        ++renders;
        body = "talvo_sites 1\n";
        return 200;
    }, &error)) << error;
    auto none = HttpRequest(server.Port(), "GET", "/metrics");
    EXPECT_EQ(none.status, 401);
    EXPECT_NE(none.headers.find("WWW-Authenticate: Basic realm=\"talvomon-headless\""), std::string::npos);
    EXPECT_EQ(HttpRequest(server.Port(), "GET", "/metrics", metricstest::BasicAuthorization("prometheus", "wrong"))
                  .status,
              401);
    EXPECT_EQ(renders.load(), 0) << "nothing is collected for a refused request";
    auto right = HttpRequest(server.Port(), "GET", "/metrics", metricstest::BasicAuthorization("prometheus", "s3cret"));
    EXPECT_EQ(right.status, 200);
    EXPECT_EQ(right.body, "talvo_sites 1\n");
}

// A status other than 200 from the callback is passed through with its body. This 503 answer is
// not counted in Scrapes.
TEST(MetricsServer, AMonitorThatCannotAnswerSaysSo) {
    CMetricsServer server;
    std::string error;
    ASSERT_TRUE(server.Start(AnyPort(), {}, [](std::string& body) {
        body = "the monitor did not answer within 5 s\n";
        return 503;
    }, &error)) << error;
    auto reply = HttpRequest(server.Port(), "GET", "/metrics");
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body, "the monitor did not answer within 5 s\n");
    EXPECT_EQ(server.Scrapes(), 0u);
}

TEST(MetricsServer, ATakenPortIsAFailureWithItsReasonAndStopFreesThePort) {
    CMetricsServer first;
    std::string error;
    ASSERT_TRUE(first.Start(AnyPort(), {}, [](std::string& body) { body = "x 1\n"; return 200; }, &error)) << error;
    MetricsAddress same;
    same.port = first.Port();
    CMetricsServer second;
    EXPECT_FALSE(second.Start(same, {}, [](std::string&) { return 200; }, &error));
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(same.port)), std::string::npos) << error;
    first.Stop();
    // Status 0 is HttpRequest's value for "no answer", which here means the connection was
    // refused.
    EXPECT_EQ(HttpRequest(same.port, "GET", "/metrics").status, 0) << "nothing listens after Stop";
    EXPECT_TRUE(second.Start(same, {}, [](std::string& body) { body = "x 1\n"; return 200; }, &error)) << error;
}
