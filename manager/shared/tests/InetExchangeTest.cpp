// Two tries of one outage are one failure, though libcurl words each with its own timing.
#include <gtest/gtest.h>

#include "manager/shared/InetExchange.h"

namespace talvo {
namespace {

TEST(InetExchange, TriesFailTheSameWayWhenOnlyTheWordingOfTheirReasonDiffers) {
    // Failed connects with libcurl's own wording; the first row differs only in its millisecond
    // figure and must still count as one failure.
    const auto refused = [](const char* text) { return DescribeExchange(CURLE_COULDNT_CONNECT, text, 0, nullptr); };
    // A transfer that succeeded at the libcurl level but got this HTTP status.
    const auto status = [](long code) { return DescribeExchange(CURLE_OK, "", code, nullptr); };
    // A failure set before any transfer, with no libcurl result or status.
    const auto local = [](const char* reason) {
        InetExchange exchange;
        exchange.failure = reason;
        return exchange;
    };
    const struct {
        const char* name;
        InetExchange a, b;
        bool same;
    } rows[] = {
        {"refused, timed differently",
         refused("Failed to connect to 127.0.0.1 port 8080 after 0 ms: Couldn't connect to server"),
         refused("Failed to connect to 127.0.0.1 port 8080 after 12 ms: Couldn't connect to server"), true},
        {"refused, then timed out", refused("Failed to connect after 0 ms"),
         DescribeExchange(CURLE_OPERATION_TIMEDOUT, "Connection timed out after 10001 milliseconds", 0, nullptr),
         false},
        {"the same server error", status(500), status(500), true},
        {"two server errors", status(500), status(502), false},
        {"refused, then a server error", refused("Failed to connect"), status(503), false},
        {"the same reason before any transfer", local("no HTTP client"), local("no HTTP client"), true},
        {"two reasons before any transfer", local("no HTTP client"), local("the program is ending"), false},
    };
    for (const auto& row : rows) {
        // Each row is checked both ways round, so SameFailure must give the same answer whichever
        // exchange comes first.
        EXPECT_EQ(SameFailure(row.a, row.b), row.same) << row.name;
        EXPECT_EQ(SameFailure(row.b, row.a), row.same) << row.name;
    }
}

}  // namespace
}  // namespace talvo
