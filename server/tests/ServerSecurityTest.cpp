// The reference server keeps every request inside the folder of a known code.
#include <set>

#include "server/tests/ServerTestFixture.h"

namespace talvo::testing {
namespace {

// One refused case; sentence labels the case in failure traces.
struct NameRow {
    const char* sentence;
    const char* queryValue;  // as it appears in the query (already percent-encoded where needed)
};

// Each row names a file that lies outside the code's folder or could be made to.
const NameRow kUnsafeQueryNames[] = {
    {"a parent-folder name is refused", "..%2Fsecret.xml"},
    {"a parent-folder name sent unencoded is refused", "../secret.xml"},
    {"a name with a folder is refused", "a%2Fb.xml"},
    {"a backslash parent-folder name is refused", "..%5Csecret.xml"},
    {"fully encoded dots and slash are refused", "%2E%2E%2Fsecret.xml"},
    {"a doubly encoded parent-folder name is refused", "..%252Fsecret.xml"},
    {"a NUL inside the name is refused", "secret.xml%00.txt"},
    {"the parent folder itself is refused", ".."},
    {"the folder itself is refused", "."},
    {"an empty name is refused", ""},
    {"a hidden name is refused", ".htaccess"},
    {"a line break inside the name is refused", "a%0Ab.xml"},
    {"a name holding the list separator is refused", "a%7Cb.xml"},
};

class ServerSecurityTest : public ServerTest {
protected:
    // Plants files that an escaping request could read or delete: one in storage/ beside the code
    // folders, one in a sub-folder of kCode's folder, one in the other code's folder and one in
    // the temporary root. m_before records the tree after planting.
    void SetUp() override {
        ServerTest::SetUp();
        WriteFile(StoragePath("secret.xml"), "storage secret");
        WriteFile(StoragePath(kCode + "/a/b.xml"), "nested");
        WriteFile(StoragePath(kOtherCode + "/secret.xml"), "other code's secret");
        WriteFile(m_server->Root() + "/secret.xml", "root secret");
        m_before = Tree();
    }

    // Lists every path below the root except php.log, which php writes to on each request and
    // which would otherwise make the comparison fail.
    std::set<std::string> Tree() const {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_server->Root()))
            if (entry.path().filename() != "php.log") files.insert(entry.path().string());
        return files;
    }

    std::set<std::string> m_before;
};

// Each name is tried with both check and delete. The tree comparison at the end catches a delete
// that answered 0 but still removed a file.
TEST_F(ServerSecurityTest, CheckAndDeleteRefuseNamesThatCouldLeaveTheFolder) {
    for (const auto& row : kUnsafeQueryNames) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(Api("code=" + kCode + "&check_file=" + row.queryValue), "0\n");
        EXPECT_EQ(Api("code=" + kCode + "&delete_file=" + row.queryValue), "0\n");
    }
    EXPECT_EQ(Tree(), m_before) << "a refused delete removed something";
}

TEST_F(ServerSecurityTest, DownloadsServeOnlyFilesOfTheCodesOwnFolder) {
    const char* paths[] = {
        "/room-204/..%2Fsecret.xml",
        "/room-204/../secret.xml",
        "/room-204/%2E%2E%2Fsecret.xml",
        "/room-204/..%252Fsecret.xml",
        "/room-204/..%5Csecret.xml",
        "/room-204/a%2Fb.xml",
        "/room-204/secret.xml%00",
        "/..%2Fsecret.xml",
        "/../secret.xml",
        "/a%26b%20c%ED%95%9C/..%2F..%2Fsecret.xml",
        "/nobody/secret.xml",
        "/..%2Fconfig.ini",
        "/config.ini",
        "/codes.txt",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        // Paths are sent as written, so encoded and unencoded "..", an encoded NUL and double
        // encoding all reach the server unchanged.
        RawHttpReply reply = Get(path);
        EXPECT_EQ(reply.status, 404);
        // A refusal must not leak a secret's text or echo the code name back.
        EXPECT_EQ(reply.body.find("secret"), std::string::npos);
        EXPECT_EQ(reply.body.find("room-204"), std::string::npos);
    }
    // The control case: the other code's own file is served, so the 404s above come from refused
    // paths and not from downloads failing in general.
    EXPECT_EQ(Get("/a%26b%20c%ED%95%9C/secret.xml").body, "other code's secret");
}

// Upload names travel raw in the part header, so "../" and a backslash reach the server undecoded.
// The nullptr row stands for a name of 256 bytes, one above the limit in its sentence.
TEST_F(ServerSecurityTest, UploadsRefuseNamesThatCouldLeaveTheFolderOrRunAsScripts) {
    const NameRow rows[] = {
        {"a parent-folder name is refused", "../escaped.xml"},
        {"a name with a folder is refused", "a/escaped.xml"},
        {"a backslash parent-folder name is refused", "..\\escaped.xml"},
        {"an absolute name is refused", "/tmp/escaped.xml"},
        {"a hidden name is refused", ".escaped.xml"},
        {"a script name is refused", "escaped.php"},
        {"a script name with a second extension is refused", "escaped.php.xml"},
        {"an encoded parent-folder name is refused", "..%2Fescaped.xml"},
        {"a name longer than 255 bytes is refused", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        std::string name = row.queryValue ? row.queryValue : std::string(256, 'n');
        // Besides answering 0, nothing may be written, which the tree comparison below checks.
        EXPECT_EQ(Upload(kCode, name, "payload"), "0\n");
    }
    EXPECT_EQ(Tree(), m_before) << "a refused upload wrote something";
}

TEST_F(ServerSecurityTest, UnknownCodesAreRefusedForEveryRequest) {
    // Near misses of room-204: a shorter code, a longer one, a different case, and an encoded NUL
    // or line feed appended. Each must be refused for every kind of request and leave the tree
    // unchanged.
    const char* codes[] = {"nobody", "room-20", "room-2044", "ROOM-204", "..", "room-204%00", "room-204%0A"};
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        std::string query = std::string("code=") + code;
        EXPECT_EQ(Api(query), "0\n");
        EXPECT_EQ(Api(query + "&get_files"), "0\n");
        EXPECT_EQ(Api(query + "&check_file=secret.xml"), "0\n");
        EXPECT_EQ(Api(query + "&delete_file=secret.xml"), "0\n");
        EXPECT_EQ(Upload(code, "new.xml", "payload"), "0\n");
    }
    EXPECT_EQ(Tree(), m_before);
}

TEST_F(ServerSecurityTest, OversizedUploadsAreRefusedAndNotStored) {
    // The limit is inclusive: kMaxUpload + 1 bytes (65537) is refused, while exactly kMaxUpload
    // (65536) is accepted.
    EXPECT_EQ(Upload(kCode, "big.xml", std::string(kMaxUpload + 1, 'x')), "0\n");
    EXPECT_FALSE(std::filesystem::exists(StoragePath(kCode + "/big.xml")));
    EXPECT_EQ(Tree(), m_before);
    EXPECT_EQ(Upload(kCode, "big.xml", std::string(kMaxUpload, 'x')).substr(0, 2), "1\n") << "the limit itself passes";
}

TEST_F(ServerSecurityTest, ABodyThatIsNeitherConnectNorUploadIsRefused) {
    // The delimiter is "--" plus the shared boundary, written out, so this part is framed like a
    // real upload but uses a different field name.
    std::string otherField = "\r\n-----------------------------7d13a23b368\r\nContent-Disposition: form-data; "
                             "name=\"other_file\"; filename=\"x.xml\"\r\n\r\n" +
                             std::string(2000, 'x') + ClosingBody();
    EXPECT_EQ(Api("code=" + kCode, otherField), "0\n");
    // A body that is not multipart at all is refused even with a valid code.
    EXPECT_EQ(Api("code=" + kCode, std::string(5000, 'x')), "0\n");
}

}  // namespace
}  // namespace talvo::testing
