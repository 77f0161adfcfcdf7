// The bytes the client puts on the wire for each of its six requests.
#include <gtest/gtest.h>

#include <functional>

#include "common/EventLoop.h"
#include "manager/shared/InetServ.h"
#include "manager/shared/tests/CaptureHttpServer.h"
#include "common/tests/TempFolder.h"

namespace talvo {
namespace {

using testing::CCaptureHttpServer;

// "&", a space and Hangul in both the access code and the file name.
const std::string kCode = "a&b c\xED\x95\x9C";
// This is kCode as the client must encode it: the ampersand becomes %26, the space %20, and each
// of the three Hangul bytes its own upper-case %XX.
const std::string kCodeEncoded = "a%26b%20c%ED%95%9C";
const std::string kName = "plan & \xED\x95\x9C b.xml";
// kName encoded the same way; the dot and the letters stay, being unreserved.
const std::string kNameEncoded = "plan%20%26%20%ED%95%9C%20b.xml";
const std::string kBoundary = "---------------------------7d13a23b368";
// kClosing is "\r\n--", then the boundary (27 dashes plus 11 characters, 38 in all), then
// "--\r\n": 2 + 2 + 38 + 2 + 2 = 46 bytes, the figure the connect test asserts.
const std::string kClosing = "\r\n-----------------------------7d13a23b368--\r\n";

// Builds the exact header block every POST of the client must carry, header for header and in this
// order, ending with the blank line. length is the body size written into Content-Length.
std::string PostHead(const std::string& target, const std::string& host, std::size_t length) {
    return "POST " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nAccept: text/*\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
           "\r\nUser-Agent: InetFileClass\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

class InetRequestBytesTest : public ::testing::Test {
protected:
    // ConnectServer returns an int, so ASSERT_TRUE passes for any non-zero result; the other
    // fixtures compare with 1.
    void SetUp() override { ASSERT_TRUE(m_serv.ConnectServer(m_server.Host(), kCode)); }

    // Returns an empty string when nothing was captured, so the comparisons fail instead of
    // throwing.
    std::string LastRequest() {
        auto requests = m_server.Requests();
        return requests.empty() ? std::string() : requests.back();
    }
    // The target every POST goes to. The code travels encoded in the query, and each action adds
    // its own parameter after it.
    std::string Index() const { return "/index.php?code=" + kCodeEncoded; }

    CEventLoop m_loop;  // outlives the client, whose download worker posts to it
    CCaptureHttpServer m_server{CCaptureHttpServer::OkReply("1\nstamp\n")};
    CInetServ m_serv;
    TempFolder m_temp;
};

TEST_F(InetRequestBytesTest, ConnectPostsTheClosingDelimiterToTheIndexScript) {
    // A connect carries no form field, so its body is the closing delimiter alone and
    // Content-Length equals kClosing.size().
    EXPECT_EQ(m_server.Requests().at(0), PostHead(Index(), m_server.Host(), kClosing.size()) + kClosing);
    EXPECT_EQ(kClosing.size(), 46u);
}

TEST_F(InetRequestBytesTest, ListCheckAndDeleteAddTheirQueryToTheIndexUrl) {
    struct Row {
        const char* sentence;
        std::function<int()> request;
        std::string target;
    };
    std::vector<std::string> items;
    std::string stamp;
    // Each lambda makes one request, and each request is expected to use the same empty multipart
    // body as the connect, with only the query part of the target changing. The last row shows
    // that a folder in the server path is dropped, so the target is the same as for the plain
    // name.
    const Row rows[] = {
        {"list asks for get_files", [&] { return m_serv.ListFiles(items); }, Index() + "&get_files"},
        {"check sends the encoded name", [&] { return m_serv.CheckFile("/" + kName, stamp); },
         Index() + "&check_file=" + kNameEncoded},
        {"delete sends the encoded name", [&] { return m_serv.RemoveFile("/" + kName); },
         Index() + "&delete_file=" + kNameEncoded},
        {"check of a path asks for its last part only", [&] { return m_serv.CheckFile("/folder/" + kName, stamp); },
         Index() + "&check_file=" + kNameEncoded},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(row.request(), kInetOk);
        EXPECT_EQ(LastRequest(), PostHead(row.target, m_server.Host(), kClosing.size()) + kClosing);
    }
}

TEST_F(InetRequestBytesTest, UploadSendsTheFileAsTheUploadField) {
    // The explicit length keeps the embedded NUL and the bytes after it, which a plain C-string
    // constructor would cut off. The CR LF and the 0xFF byte check that the file goes out byte for
    // byte.
    std::string content("<root>\r\n\0\xFF</root>", 18);
    std::string path = m_temp.write(kName, content);
    std::string stamp;
    ASSERT_EQ(m_serv.UploadFile(path, stamp), kInetOk);
    EXPECT_EQ(stamp, "stamp");
    // An upload body is one opening delimiter, then the part headers naming the field upload_file
    // with the file's name unencoded, then the raw content and kClosing.
    std::string body = "\r\n--" + kBoundary +
                       "\r\nContent-Disposition: form-data; name=\"upload_file\"; filename=\"" + kName +
                       "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + kClosing;
    EXPECT_EQ(LastRequest(), PostHead(Index(), m_server.Host(), body.size()) + body);
}

TEST_F(InetRequestBytesTest, ALargeUploadIsSentWithoutWaitingForContinue) {
    // 300000 bytes is large, yet it is still expected in a single request carrying no Expect
    // header.
    std::string content(300000, 'x');
    std::string path = m_temp.write("big.xml", content);
    std::string stamp;
    ASSERT_EQ(m_serv.UploadFile(path, stamp), kInetOk);
    std::string body = "\r\n--" + kBoundary +
                       "\r\nContent-Disposition: form-data; name=\"upload_file\"; filename=\"big.xml\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n" +
                       content + kClosing;
    EXPECT_EQ(LastRequest().find("Expect:"), std::string::npos);
    // Header block and body are compared as one string. EXPECT_TRUE is used so that a failure does
    // not print the whole 300000-byte request.
    EXPECT_TRUE(LastRequest() == PostHead(Index(), m_server.Host(), body.size()) + body);
}

TEST_F(InetRequestBytesTest, AnUploadLargerThanTheServerTakesAsksBeforeSendingItsBody) {
    // The server may refuse such a body from its length; asked first, it answers with its
    // status instead of resetting the connection under a body it does not read.
    std::string content(8u << 20, 'x');
    std::string stamp;
    // UploadContent sends a buffer under the given name without reading a local file. 8u << 20 is
    // 8388608 bytes.
    ASSERT_EQ(m_serv.UploadContent("huge.xml", content, stamp), kInetOk);
    const std::string request = LastRequest();
    // headEnd is where the blank line starts. Taking substr up to headEnd + 2 keeps the last
    // header's CR LF, so the search pattern, framed by CR LF on both sides, also matches when
    // Expect is the final header.
    const std::size_t headEnd = request.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    EXPECT_NE(request.substr(0, headEnd + 2).find("\r\nExpect: 100-continue\r\n"), std::string::npos);
    const std::string body = "\r\n--" + kBoundary +
                             "\r\nContent-Disposition: form-data; name=\"upload_file\"; filename=\"huge.xml\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n" +
                             content + kClosing;
    // headEnd + 4 skips the blank line. What follows in the captured request must be the complete
    // body, sent after the server answered the Expect header.
    EXPECT_TRUE(request.substr(headEnd + 4) == body) << "the whole body follows the answer";
}

TEST_F(InetRequestBytesTest, DownloadGetsTheFileFromTheCodesFolder) {
    // The notification runs on m_loop, and only the completion message sets the flag; progress
    // messages leave it false.
    bool complete = false;
    m_server.SetReply(CCaptureHttpServer::OkReply("<root/>"));
    // DownloadFile returns 1 once the transfer has started. The file is written in the background,
    // and the notify pair names the loop that receives the messages.
    ASSERT_EQ(m_serv.DownloadFile("/" + kName, m_temp.path(),
                                  {&m_loop, [&](unsigned wParam, uint32_t) { complete |= wParam == kInetFileComplete; }}),
              1);
    ASSERT_TRUE(m_loop.runUntil([&] { return complete; }, std::chrono::seconds(20)));
    EXPECT_EQ(LastRequest(), "GET /" + kCodeEncoded + "/" + kNameEncoded + " HTTP/1.1\r\nHost: " + m_server.Host() +
                                 "\r\nAccept: */*\r\nUser-Agent: InetFileClass\r\nCache-Control: no-cache\r\n"
                                 "Pragma: no-cache\r\n\r\n");
    EXPECT_EQ(TempFolder::read(m_temp.file(kName)), "<root/>");
}

TEST_F(InetRequestBytesTest, AHostWithABasePathAndCredentialsKeepsThePathAndDropsTheCredentials) {
    // A base path after the host prefixes every target. The credentials before "@" appear nowhere
    // in the request, and Host carries only the host and its port.
    ASSERT_EQ(m_serv.ConnectServer("user:secret@" + m_server.Host() + "/talvo/shared", kCode), 1);
    EXPECT_EQ(LastRequest(), PostHead("/talvo/shared" + Index(), m_server.Host(), kClosing.size()) + kClosing);
}

// There is no fixture here, so the client starts unconnected.
TEST(InetRequestsNotSent, EmptyHostOrCodeOrBadNamesSendNothing) {
    CCaptureHttpServer server(CCaptureHttpServer::OkReply("1\n"));
    CInetServ serv;
    // An empty host or an empty code returns 0 before any request is made.
    EXPECT_EQ(serv.ConnectServer("", "code"), 0);
    EXPECT_EQ(serv.ConnectServer(server.Host(), ""), 0);
    EXPECT_FALSE(serv.IsConnected());
    std::vector<std::string> items;
    std::string stamp;
    EXPECT_EQ(serv.ListFiles(items), kInetNotConnected);
    EXPECT_EQ(serv.CheckFile("/a.xml", stamp), kInetNotConnected);
    EXPECT_EQ(serv.RemoveFile("/a.xml"), kInetNotConnected);
    // Not being connected is reported before the local file is even looked at.
    EXPECT_EQ(serv.UploadFile("/nonexistent", stamp), kInetNotConnected);
    ASSERT_EQ(serv.ConnectServer(server.Host(), "code"), 1);
    // A backslash, or a trailing slash, leaves no file name, so kInetNoFileName comes back before
    // anything is sent.
    EXPECT_EQ(serv.CheckFile("/a\\b.xml", stamp), kInetNoFileName);
    EXPECT_EQ(serv.RemoveFile("/folder/"), kInetNoFileName);
    EXPECT_EQ(serv.UploadFile("/nonexistent/file.xml", stamp), kInetBadReply) << "a missing file sends nothing";
    // Only the one successful connect reached the server; none of the refused calls sent a byte.
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace talvo
