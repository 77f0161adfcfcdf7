// Replies of the server become status values, stamps and list items.
#include <gtest/gtest.h>

#include "manager/shared/InetServ.h"
#include "manager/shared/tests/CaptureHttpServer.h"

namespace talvo {
namespace {

using testing::CCaptureHttpServer;

class InetReplyTest : public ::testing::Test {
protected:
    // Every test starts from a connected client, because SetUp fails the test unless the server's
    // default reply, a bare 1 line, makes ConnectServer return 1 for the code "code".
    void SetUp() override { ASSERT_EQ(m_serv.ConnectServer(m_server.Host(), "code"), 1); }

    CCaptureHttpServer m_server{CCaptureHttpServer::OkReply("1\n")};
    CInetServ m_serv;
};

TEST_F(InetReplyTest, CheckRepliesGiveTheirStatusAndStamp) {
    struct Row {
        const char* sentence;
        std::string httpReply;
        int status;
        std::string stamp;  // expected only when status is 1
    };
    // Each row sends one raw HTTP reply. The first body line decides the status, and it must be
    // exactly "1": a carriage return after it or a blank before it makes the reply unusable (-2),
    // while "0" is the refusal. The second line, without its line feed, is the stamp. With no
    // second line, the first line itself becomes the stamp. The HTML row's Content-Length of 44 is
    // the exact length of its body.
    const Row rows[] = {
        {"1 and a date line give 1 and that date as the stamp", CCaptureHttpServer::OkReply("1\n2024-05-02 10:11:12\n"),
         kInetOk, "2024-05-02 10:11:12"},
        {"a date line without its final line feed is the stamp as well",
         CCaptureHttpServer::OkReply("1\n2024-05-02 10:11:12"), kInetOk, "2024-05-02 10:11:12"},
        {"a bare 1 gives 1 and the stamp 1", CCaptureHttpServer::OkReply("1"), kInetOk, "1"},
        {"1 followed by a carriage return is not 1", CCaptureHttpServer::OkReply("1\r\n2024-05-02\r\n"), kInetBadReply,
         ""},
        {"0 is the server's refusal", CCaptureHttpServer::OkReply("0\n"), kInetRefused, ""},
        {"a blank before 1 is not 1", CCaptureHttpServer::OkReply(" 1\nx\n"), kInetBadReply, ""},
        {"an HTML error page gives -2",
         "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\nContent-Length: 44\r\n"
         "Connection: close\r\n\r\n<html><body><h1>Error 500</h1></body></html>",
         kInetBadReply, ""},
        {"an HTTP error whose body is 1 still counts as 1, the status code is not examined",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\nConnection: close\r\n\r\n1\n", kInetOk, ""},
        {"a connection closed without a reply gives -2", "", kInetBadReply, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        m_server.SetReply(row.httpReply);
        // The stamp starts as a sentinel so the loop can tell whether a failing check wrote to it.
        std::string stamp = "before";
        EXPECT_EQ(m_serv.CheckFile("/p.xml", stamp), row.status);
        // Rows whose expected stamp is empty, such as the 404 whose body is only "1\n", succeed
        // but leave the stamp unchecked.
        if (row.status == kInetOk && !row.stamp.empty()) {
            EXPECT_EQ(stamp, row.stamp);
        }
        if (row.status != kInetOk) {
            EXPECT_EQ(stamp, "before") << "a failed check leaves the stamp alone";
        }
    }
}

TEST_F(InetReplyTest, ListRepliesSplitIntoTrimmedItemsKeepingTheEmptyLastOne) {
    // Every body line after the leading 1 becomes one item, with blanks trimmed at both ends, so "
    // a.xml|...|12 " gives "a.xml|...|12". The space inside "b c.xml" stays, and the final line
    // feed leaves one empty item at the end.
    m_server.SetReply(CCaptureHttpServer::OkReply("1\n a.xml|2024-01-01 00:00:00|12 \nb c.xml|d|3\n"));
    std::vector<std::string> items;
    ASSERT_EQ(m_serv.ListFiles(items), kInetOk);
    EXPECT_EQ(items, (std::vector<std::string>{"a.xml|2024-01-01 00:00:00|12", "b c.xml|d|3", ""}));

    // items still holds the three items from the first call, so the size check shows that a
    // refused reply neither clears nor appends.
    m_server.SetReply(CCaptureHttpServer::OkReply("0\n"));
    EXPECT_EQ(m_serv.ListFiles(items), kInetRefused);
    EXPECT_EQ(items.size(), 3u) << "a refused list leaves the items alone";
}

TEST_F(InetReplyTest, RepliesThatAreNotUtf8AreDecodedWithReplacementCharacters) {
    // The two bytes after "stamp" are not valid UTF-8. Each one becomes its own replacement
    // character U+FFFD, which is the three bytes EF BF BD, so the expected stamp has two of them.
    m_server.SetReply(CCaptureHttpServer::OkReply("1\nstamp\xB0\xA1\n"));
    std::string stamp;
    ASSERT_EQ(m_serv.CheckFile("/p.xml", stamp), kInetOk);
    EXPECT_EQ(stamp, "stamp\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(InetReplyTest, ConnectionDependsOnTheConnectReplyOnly) {
    // A 200 reply whose body does not start with a 1 line fails the connect and also drops the
    // connection SetUp made.
    m_server.SetReply(CCaptureHttpServer::OkReply("<html>welcome</html>"));
    EXPECT_EQ(m_serv.ConnectServer(m_server.Host(), "code"), 0);
    EXPECT_FALSE(m_serv.IsConnected());
    m_server.SetReply(CCaptureHttpServer::OkReply("1\n"));
    EXPECT_EQ(m_serv.ConnectServer(m_server.Host(), "code"), 1);
    // After Disconnect, CheckFile returns kInetNotConnected without reaching the server.
    m_serv.Disconnect();
    std::string stamp;
    EXPECT_EQ(m_serv.CheckFile("/p.xml", stamp), kInetNotConnected);
}

}  // namespace
}  // namespace talvo
