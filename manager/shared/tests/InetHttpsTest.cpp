// The client over HTTPS against Debian's Apache with mod_php serving the reference server from
// the packaged Apache example, with a certificate authority made for the run: the campus's
// authority given as CAFILE verifies the server; every certificate, redirect or plain-HTTP
// peer that is not the server asked for is refused with its reason and nothing is sent in
// clear instead; the example's upload limits hold and a body over them is reported.
#include <gtest/gtest.h>

#include "common/EventLoop.h"
#include "common/tests/TempFolder.h"
#include "manager/shared/InetServ.h"
#include "server/testing/ApacheServer.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;

const std::string kCode = "campus-7Qk2vX9p";

// Beside the example's virtual host on 127.0.0.1: the same server under a certificate for
// another name on 127.0.0.2, and a plain-HTTP host on 127.0.0.3 that redirects every request
// to 127.0.0.2 (another host, and from plain HTTP to HTTPS).
const char kTestHosts[] = R"(Listen 127.0.0.2:@PORT@
Listen 127.0.0.3:@PORT@
<VirtualHost 127.0.0.2:@PORT@>
    ServerName files.example.org
    SSLEngine on
    SSLCertificateFile @TLS@/other.pem
    SSLCertificateKeyFile @TLS@/other.key
</VirtualHost>
<VirtualHost 127.0.0.3:@PORT@>
    ServerName redirect.example.org
    Redirect permanent / https://127.0.0.2:@PORT@/
</VirtualHost>
)";

class InetHttpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string missing = testing::CApacheServer::Missing();
        if (!missing.empty()) {
            s_skip = missing;
            return;
        }
        s_server = new testing::CApacheServer(testing::CApacheServer::Options{{kCode}, 8 << 20, kTestHosts});
        std::string error;
        if (!s_server->Start(&error)) s_startError = error;
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        if (!s_skip.empty()) GTEST_SKIP() << s_skip;
        ASSERT_TRUE(s_startError.empty()) << s_startError;
    }

    static std::string At(const char* address) {
        return std::string("https://") + address + ":" + std::to_string(s_server->Port());
    }
    // A client that trusts the run's authority.
    static std::unique_ptr<CInetServ> TrustingClient() {
        auto serv = std::make_unique<CInetServ>();
        serv->SetCaFile(s_server->CaFile());
        return serv;
    }

    static inline testing::CApacheServer* s_server = nullptr;
    static inline std::string s_skip;
    static inline std::string s_startError;
    TempFolder m_temp;
    CEventLoop m_loop;
};

TEST_F(InetHttpsTest, TheCampusAuthorityVerifiesTheServerAndEveryRequestWorks) {
    auto serv = TrustingClient();
    ASSERT_EQ(serv->ConnectServer(s_server->Host(), kCode), 1) << serv->LastExchange().failure;
    EXPECT_TRUE(serv->LastExchange().failure.empty());

    const std::string content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n</root>\n";
    std::string stamp;
    ASSERT_EQ(serv->UploadContent("campus.xml", content, stamp), kInetOk) << serv->LastExchange().failure;
    std::vector<std::string> items;
    ASSERT_EQ(serv->ListFiles(items), kInetOk);
    EXPECT_EQ(items[0].substr(0, 11), "campus.xml|");
    std::string checked;
    ASSERT_EQ(serv->CheckFile("/campus.xml", checked), kInetOk);
    EXPECT_EQ(checked, stamp);

    unsigned last = 0;
    InetFileNotify notify{&m_loop, [&](unsigned wParam, uint32_t) {
                              if (wParam != kInetFileProgress) last = wParam;
                          }};
    ASSERT_EQ(serv->DownloadFile("/campus.xml", m_temp.path() + "/down", notify), 1);
    ASSERT_TRUE(m_loop.runUntil([&] { return last != 0; }, 20s));
    EXPECT_EQ(last, kInetFileComplete);
    EXPECT_EQ(TempFolder::read(m_temp.path() + "/down/campus.xml"), content);
    EXPECT_EQ(serv->RemoveFile("/campus.xml"), kInetOk);
}

TEST_F(InetHttpsTest, EveryPeerThatIsNotTheVerifiedServerIsRefusedWithItsReason) {
    struct Row {
        const char* sentence;
        std::string host;
        std::string caFile;
        std::string reason;  // a part of the failure text
    };
    const Row rows[] = {
        {"a certificate the system's store does not know", s_server->Host(), "",
         "SSL certificate problem: unable to get local issuer certificate"},
        {"a certificate for another name", At("127.0.0.2"), s_server->CaFile(),
         "no alternative certificate subject name matches target host name '127.0.0.2'"},
        {"a certificate authority file that cannot be read", s_server->Host(), m_temp.path() + "/no-such-ca.pem",
         m_temp.path() + "/no-such-ca.pem"},
        {"a plain-HTTP server given as https://", At("127.0.0.3"), s_server->CaFile(), "wrong version number"},
        {"a redirect to another host over another scheme",
         "127.0.0.3:" + std::to_string(s_server->Port()), s_server->CaFile(),
         "redirects (HTTP 301) to https://127.0.0.2:" + std::to_string(s_server->Port()) + "/index.php?code=****"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sentence);
        CInetServ serv;
        serv.SetCaFile(row.caFile);
        EXPECT_EQ(serv.ConnectServer(row.host, kCode), 0);
        EXPECT_FALSE(serv.IsConnected());
        const InetExchange& exchange = serv.LastExchange();
        EXPECT_NE(exchange.failure.find(row.reason), std::string::npos) << exchange.failure;
        EXPECT_EQ(exchange.failure.find(kCode), std::string::npos) << "the reason never shows the code";
        EXPECT_FALSE(ServerAnswers(exchange));
    }
    // Nothing went to the host the redirect named, and no request was read in clear from a
    // client that asked for HTTPS. Apache logs a request after answering it.
    EXPECT_TRUE(s_server->WaitForAccessLog("127.0.0.3 127.0.0.1 POST ", 10s));
    EXPECT_TRUE(s_server->WaitForAccessLog("127.0.0.3 127.0.0.1 \\x16", 10s)) << "the TLS greeting sent to plain HTTP";
    const std::string log = s_server->AccessLog();
    EXPECT_EQ(log.find("127.0.0.2 127.0.0.1 POST"), std::string::npos) << log;
    std::size_t plainPosts = 0;
    for (std::size_t at = log.find("127.0.0.3 127.0.0.1 POST "); at != std::string::npos;
         at = log.find("127.0.0.3 127.0.0.1 POST ", at + 1))
        ++plainPosts;
    EXPECT_EQ(plainPosts, 1u) << "only the row that asked for plain HTTP sent a request in clear\n" << log;
}

TEST_F(InetHttpsTest, TheExamplesLimitsTakeTheLargestProjectAndABodyOverThemIsRefusedAsTooLarge) {
    auto serv = TrustingClient();
    ASSERT_EQ(serv->ConnectServer(s_server->Host(), kCode), 1) << serv->LastExchange().failure;
    // Debian's PHP takes 2 MiB; the example raises it to the server's 8 MiB.
    std::string stamp;
    EXPECT_EQ(serv->UploadContent("largest.xml", std::string(8 << 20, 'x'), stamp), kInetOk)
        << serv->LastExchange().failure;
    // A little over the limit reaches the script, which refuses it.
    EXPECT_EQ(serv->UploadContent("over.xml", std::string((8 << 20) + 4096, 'x'), stamp), kInetRefused);
    // Far over it, Apache refuses the request from its length.
    EXPECT_EQ(serv->UploadContent("far-over.xml", std::string(12 << 20, 'x'), stamp), kInetRefused);
    EXPECT_EQ(serv->LastExchange().httpStatus, 413);
    EXPECT_NE(serv->LastExchange().failure.find("HTTP 413"), std::string::npos) << serv->LastExchange().failure;
    EXPECT_TRUE(ServerAnswers(serv->LastExchange())) << "a refusal is an answer, not an outage";
    std::vector<std::string> items;
    ASSERT_EQ(serv->ListFiles(items), kInetOk);
    ASSERT_EQ(items.size(), 2u) << "only the largest project was stored";
    EXPECT_EQ(items[0].substr(0, 12), "largest.xml|");
}

}  // namespace
}  // namespace talvo
