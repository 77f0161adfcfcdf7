// Where the metrics are served and who may read them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "MetricsTestSupport.h"
#include "manager/metrics/MetricsAccess.h"

using namespace talvo::metrics;

TEST(MetricsAccess, TheAddressIsAPortOrAnIPv4AddressAndAPort) {
    struct Row {
        const char* text;
        bool valid;
        const char* host;
        int port;
    } rows[] = {
        {"9464", true, "127.0.0.1", 9464},
        {"127.0.0.1:9464", true, "127.0.0.1", 9464},
        {"localhost:9100", true, "127.0.0.1", 9100},
        {"0.0.0.0:9464", true, "0.0.0.0", 9464},
        {"10.1.2.3:0", true, "10.1.2.3", 0},
        {":9464", true, "127.0.0.1", 9464},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:94a4", false, "", 0},
        {"campus.example.org:9464", false, "", 0},
        {"300.1.1.1:9464", false, "", 0},
        {"", false, "", 0},
    };
    for (const Row& row : rows) {
        MetricsAddress address;
        std::string error;
        ASSERT_EQ(ParseMetricsAddress(row.text, address, &error), row.valid) << row.text;
        // Every refusal must come with a reason.
        if (!row.valid) {
            EXPECT_NE(error, "") << row.text;
            continue;
        }
        EXPECT_EQ(address.host, row.host) << row.text;
        EXPECT_EQ(address.port, row.port) << row.text;
    }
    EXPECT_TRUE(IsLoopbackHost("127.0.0.1"));
    EXPECT_TRUE(IsLoopbackHost("127.8.9.10"));
    EXPECT_FALSE(IsLoopbackHost("0.0.0.0"));
    EXPECT_FALSE(IsLoopbackHost("10.0.0.1"));
}

namespace {
// mkstemp makes a unique file, the text is written through a second stream, and the chmod
// afterwards sets the mode under test; callers unlink the returned path.
std::string WriteFile(const std::string& text, mode_t mode) {
    char path[] = "/tmp/talvo-password-XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    std::ofstream(path, std::ios::binary) << text;
    chmod(path, mode);
    return path;
}
} // namespace

// Only the first line is the password, and a trailing CR is dropped. Group access such as 0640 is
// allowed, but read or write access for every user is refused, and so is an empty first line even
// when a later line has text.
TEST(MetricsAccess, ThePasswordFileMustBePrivateAndHoldAPassword) {
    struct Row {
        const char* what;
        std::string text;
        mode_t mode;
        bool valid;
        std::string password;
    } rows[] = {
        {"the first line is the password", "s3cret pass\nignored\n", 0600, true, "s3cret pass"},
        {"a CR LF line end is not part of it", "s3cret\r\n", 0640, true, "s3cret"},
        {"a file without a line end", "s3cret", 0400, true, "s3cret"},
        {"a file every user can read is refused", "s3cret\n", 0644, false, ""},
        {"a file every user can write is refused", "s3cret\n", 0602, false, ""},
        {"an empty password is refused", "\nsecond\n", 0600, false, ""},
    };
    for (const Row& row : rows) {
        const std::string path = WriteFile(row.text, row.mode);
        std::string password, error;
        EXPECT_EQ(ReadPasswordFile(path, password, &error), row.valid) << row.what << ": " << error;
        if (row.valid) {
            EXPECT_EQ(password, row.password) << row.what;
        } else {
            EXPECT_NE(error, "") << row.what;
        }
        unlink(path.c_str());
    }
    std::string password, error;
    EXPECT_FALSE(ReadPasswordFile("/nonexistent/password", password, &error));
    // The reason names the path that could not be read.
    EXPECT_NE(error.find("/nonexistent/password"), std::string::npos);
    EXPECT_FALSE(ReadPasswordFile("/tmp", password, &error)) << "a folder is no password file";
}

TEST(MetricsAccess, OnlyTheRightUserAndPasswordAreLetIn) {
    // The password holds a colon and a non-ASCII letter, so the header must be split at its first
    // colon and compared byte for byte.
    const BasicCredentials credentials{"prometheus", "pa:ss wörd"};
    using metricstest::BasicAuthorization;
    struct Row {
        const char* what;
        std::string header;
        bool allowed;
    } rows[] = {
        {"right user and password", BasicAuthorization("prometheus", "pa:ss wörd"), true},
        {"the scheme name in any case", "basic " + BasicAuthorization("prometheus", "pa:ss wörd").substr(6), true},
        {"wrong password", BasicAuthorization("prometheus", "pa:ss word"), false},
        {"wrong user", BasicAuthorization("grafana", "pa:ss wörd"), false},
        {"password only as a prefix", BasicAuthorization("prometheus", "pa:ss"), false},
        {"nothing after the colon", BasicAuthorization("prometheus", ""), false},
        {"no colon at all", "Basic cHJvbWV0aGV1cw==", false},
        {"not base64", "Basic ***", false},
        {"another scheme", "Bearer " + BasicAuthorization("prometheus", "pa:ss wörd").substr(6), false},
        {"an empty header", "", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsAuthorized(row.header.c_str(), credentials), row.allowed) << row.what;
    // A missing header is refused when credentials are set.
    EXPECT_FALSE(IsAuthorized(nullptr, credentials)) << "no header";
    // Empty credentials let every request in, even one without a header.
    EXPECT_TRUE(IsAuthorized(nullptr, BasicCredentials{})) << "without credentials everyone may read";
}

TEST(MetricsAccess, TheSharedServersAccessCodeIsNoMetricsPassword) {
    std::string error;
    // The metrics password may not equal the shared server's access code, and the reason mentions
    // the access code.
    EXPECT_FALSE(IsAcceptableMetricsPassword("campus-code-7", "campus-code-7", &error));
    EXPECT_NE(error.find("access code"), std::string::npos);
    EXPECT_TRUE(IsAcceptableMetricsPassword("another", "campus-code-7", &error));
    // An empty access code means there is no shared server, so any password passes.
    EXPECT_TRUE(IsAcceptableMetricsPassword("anything", "", &error)) << "no shared server";
}
