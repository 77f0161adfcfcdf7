// Names and codes become URLs that reach the server intact and name one file only.
#include <gtest/gtest.h>

#include "manager/shared/InetUrl.h"

namespace talvo {
namespace {

// Each row is checked both ways: encoding the text gives the expected form, and decoding that form
// gives the text back.
TEST(InetUrl, PercentEncodingKeepsOnlyUnreservedCharacters) {
    struct Row {
        const char* sentence;
        std::string text;
        std::string encoded;
    };
    // Only letters, digits and -._~ stay as they are. Every other byte, including "/", "%", "+"
    // and NUL, becomes "%" followed by two upper-case hex digits.
    const Row rows[] = {
        {"letters, digits and -._~ stay", "Az09-._~", "Az09-._~"},
        {"an ampersand and a space are encoded", "a&b c", "a%26b%20c"},
        {"Hangul is encoded byte by byte in upper-case hex", "\xED\x95\x9C", "%ED%95%9C"},
        {"query and path characters are encoded", "/?#=+%", "%2F%3F%23%3D%2B%25"},
        {"a NUL byte is encoded", std::string("a\0b", 3), "a%00b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(PercentEncode(row.text), row.encoded);
        EXPECT_EQ(PercentDecode(row.encoded), row.text);
    }
    // A "%" without two hex digits after it is left as it is: "100%" ends too early, "%zz" has no
    // hex digits, and "%4" has only one.
    EXPECT_EQ(PercentDecode("100%"), "100%") << "a lone percent sign stays";
    EXPECT_EQ(PercentDecode("%zz%4"), "%zz%4");
}

TEST(InetUrl, TheFileNameRuleKeepsTheLastPartAndRefusesBackslashes) {
    struct Row {
        const char* sentence;
        const char* name;
        const char* fileName;
    };
    // Only the part after the last "/" is kept, so a trailing slash leaves an empty name. Any
    // backslash empties the result, so "..\\" cannot name a parent folder on the server.
    const Row rows[] = {
        {"a server path gives its name", "/plan.xml", "plan.xml"},
        {"a slash, a folder, a slash and a name gives the name alone", "/folder/plan.xml", "plan.xml"},
        {"a name without a slash stays whole", "plan.xml", "plan.xml"},
        {"a trailing slash leaves nothing", "/folder/", ""},
        {"a backslash anywhere leaves nothing", "/a\\plan.xml", ""},
        {"a backslash parent folder leaves nothing", "..\\plan.xml", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(ServerFileName(row.name), row.fileName);
    }
}

TEST(InetUrl, TheSixUrlsFollowTheirFormats) {
    std::string index = IndexUrl("files.example/talvo", "a&b");
    EXPECT_EQ(index, "http://files.example/talvo/index.php?code=a%26b");
    EXPECT_EQ(ListUrl(index), index + "&get_files");
    EXPECT_EQ(CheckUrl(index, "x y.xml"), index + "&check_file=x%20y.xml");
    EXPECT_EQ(DeleteUrl(index, "x&y.xml"), index + "&delete_file=x%26y.xml");
    // The download URL uses the encoded code as a folder under the host and base path, then the
    // encoded file name.
    EXPECT_EQ(DownloadUrl("files.example/talvo", "a&b", "x y.xml"), "http://files.example/talvo/a%26b/x%20y.xml");
}

TEST(InetUrl, TheHostSettingChoosesPlainHttpOrHttps) {
    struct Row {
        const char* sentence;
        const char* host;
        const char* index;  // "" when no request may be made
    };
    // The scheme is matched ignoring case and written out in lower case, and trailing slashes are
    // dropped. An unknown scheme, a scheme with no host name, and an empty setting all give an
    // empty URL.
    const Row rows[] = {
        {"a plain name keeps plain HTTP", "files.example", "http://files.example/index.php?code=c"},
        {"a name with a port and a base path keeps plain HTTP", "files.example:8080/talvo",
         "http://files.example:8080/talvo/index.php?code=c"},
        {"https:// reaches the server over HTTPS", "https://files.example", "https://files.example/index.php?code=c"},
        {"https:// with a port and a base path", "https://files.example:8443/talvo",
         "https://files.example:8443/talvo/index.php?code=c"},
        {"the scheme is matched ignoring case", "HTTPS://files.example", "https://files.example/index.php?code=c"},
        {"http:// may be written out", "http://files.example", "http://files.example/index.php?code=c"},
        {"slashes that end the setting are dropped", "https://files.example/talvo//",
         "https://files.example/talvo/index.php?code=c"},
        {"another scheme is never sent as HTTP", "ftp://files.example", ""},
        {"https:// without a name gives no URL", "https://", ""},
        {"a scheme followed by a path gives no URL", "https:///talvo", ""},
        {"an empty host gives no URL", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(IndexUrl(row.host, "c"), row.index);
        const std::string download = DownloadUrl(row.host, "c", "p.xml");
        // An empty expected index marks a host setting that may produce no URL at all.
        if (*row.index == '\0') {
            EXPECT_EQ(download, "");
            // ListUrl of an empty URL stays empty rather than becoming "&get_files" alone.
            EXPECT_EQ(ListUrl(IndexUrl(row.host, "c")), "") << "no query is added to a missing URL";
        } else {
            const std::string index = row.index;
            // The download URL shares the index URL's scheme, host and base path, which is
            // everything before "/index.php".
            EXPECT_EQ(download, index.substr(0, index.find("/index.php")) + "/c/p.xml");
        }
    }
}

TEST(InetUrl, TracedUrlsNeverShowTheAccessCode) {
    std::string code = "s3cr&t \xED\x95\x9C";
    // The code is covered encoded inside two URLs and raw in plain text. In each case the leading
    // "s3cr" must be gone and "****" present.
    for (const std::string& url : {IndexUrl("h", code), DownloadUrl("h", code, "p.xml"), "code " + code}) {
        std::string masked = MaskAccessCode(url, code);
        EXPECT_EQ(masked.find("s3cr"), std::string::npos) << masked;
        EXPECT_NE(masked.find("****"), std::string::npos) << masked;
    }
}

}  // namespace
}  // namespace talvo
