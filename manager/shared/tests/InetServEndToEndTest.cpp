// The client against the reference server under "php -S", and against servers that are gone
// or never answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "common/EventLoop.h"
#include "manager/shared/InetServ.h"
#include "manager/shared/tests/CaptureHttpServer.h"
#include "common/tests/TempFolder.h"
#include "server/testing/PhpServer.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The code holds spaces, an ampersand and Hangul, so every request checks the encoding against the
// real server script.
const std::string kCode = "room 204 & \xED\x95\x9C";

// A loopback port on which nothing listens.
uint16_t ClosedPort() {
    // The zeroed address leaves the port at 0, so bind lets the kernel pick a free loopback port.
    // getsockname reads that port back, and closing the socket leaves it with no listener.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class InetServEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh reference server that accepts only kCode. On a failed start, its
        // log is printed.
        m_server = std::make_unique<testing::CPhpServer>(testing::CPhpServer::Options{{kCode}});
        ASSERT_TRUE(m_server->Start()) << m_server->Log();
    }

    // Downloads the name into the folder and runs the loop until the transfer ends.
    unsigned Download(CInetServ& serv, const std::string& name, const std::string& folder) {
        // last stays 0 until a message other than progress arrives, such as completion or failure.
        unsigned last = 0;
        InetFileNotify notify{&m_loop, [&](unsigned wParam, uint32_t) {
                                  if (wParam != kInetFileProgress) last = wParam;
                              }};
        // A download that does not start returns 0 at once, without running the loop.
        if (serv.DownloadFile(name, folder, notify) != 1) return 0;
        // If the 20 s wait runs out, last is still 0, and the caller sees 0 as well.
        m_loop.runUntil([&] { return last != 0; }, 20s);
        return last;
    }

    std::unique_ptr<testing::CPhpServer> m_server;
    TempFolder m_temp;
    CEventLoop m_loop;
};

TEST_F(InetServEndToEndTest, AGoodCodeConnectsAndABadOneDoesNot) {
    CInetServ serv;
    EXPECT_EQ(serv.ConnectServer(m_server->Host(), kCode), 1);
    EXPECT_TRUE(serv.IsConnected());
    // A wrong code fails and also drops the connection from the call before, so ListFiles is
    // refused locally.
    EXPECT_EQ(serv.ConnectServer(m_server->Host(), "room 205"), 0);
    EXPECT_FALSE(serv.IsConnected());
    std::vector<std::string> items;
    EXPECT_EQ(serv.ListFiles(items), kInetNotConnected);
}

TEST_F(InetServEndToEndTest, UploadListCheckDownloadAndDeleteRoundTrip) {
    CInetServ serv;
    ASSERT_EQ(serv.ConnectServer(m_server->Host(), kCode), 1);
    const std::string name = "plan & \xEA\xB0\x95\xEC\x9D\x98 1.xml";
    const std::string content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n</root>";
    // The file goes into up/ so that the upload reads it from there while the download writes to
    // down/, and the two copies stay apart.
    m_temp.write("up/" + name, content);

    std::string uploadStamp;
    ASSERT_EQ(serv.UploadFile(m_temp.path() + "/up/" + name, uploadStamp), kInetOk);
    EXPECT_FALSE(uploadStamp.empty());

    std::vector<std::string> items;
    ASSERT_EQ(serv.ListFiles(items), kInetOk);
    // One item for the single stored file, plus the empty item that follows the final line feed.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].substr(0, name.size() + 1), name + "|");
    // An item starts with the name and "|" and ends with "|" and the byte size. rfind takes the
    // last separator, so the middle field does not matter.
    EXPECT_EQ(items[0].substr(items[0].rfind('|')), "|" + std::to_string(content.size()));
    EXPECT_EQ(items[1], "");

    std::string checkStamp;
    ASSERT_EQ(serv.CheckFile("/" + name, checkStamp), kInetOk);
    // The upload's stamp equals the one a later check returns, which is what lets a client
    // recognise its own save.
    EXPECT_EQ(checkStamp, uploadStamp);

    ASSERT_EQ(Download(serv, "/" + name, m_temp.path() + "/down"), kInetFileComplete);
    EXPECT_EQ(TempFolder::read(m_temp.path() + "/down/" + name), content);

    EXPECT_EQ(serv.RemoveFile("/" + name), kInetOk);
    // After the delete, both check and delete get the server's refusal (0), not a bad reply.
    EXPECT_EQ(serv.CheckFile("/" + name, checkStamp), kInetRefused);
    EXPECT_EQ(serv.RemoveFile("/" + name), kInetRefused);
    // For a file that is gone, DownloadFile does not start. The copy downloaded earlier into down/
    // is neither removed nor overwritten.
    EXPECT_EQ(Download(serv, "/" + name, m_temp.path() + "/down"), 0u) << "a missing file does not start";
    EXPECT_EQ(TempFolder::read(m_temp.path() + "/down/" + name), content) << "the local copy is kept";
}

TEST_F(InetServEndToEndTest, AChangeUploadedByOneClientChangesTheStampTheOtherSees) {
    CInetServ first;
    CInetServ second;
    ASSERT_EQ(first.ConnectServer(m_server->Host(), kCode), 1);
    ASSERT_EQ(second.ConnectServer(m_server->Host(), kCode), 1);
    std::string path = m_temp.write("shared.xml", "<root>one</root>");
    std::string stamp1;
    ASSERT_EQ(first.UploadFile(path, stamp1), kInetOk);
    std::string seen1;
    // The second client sees exactly the stamp the first got from its upload.
    ASSERT_EQ(second.CheckFile("/shared.xml", seen1), kInetOk);
    EXPECT_EQ(seen1, stamp1);

    std::string stamp2;
    m_temp.write("shared.xml", "<root>two</root>");
    // The same local path is uploaded again after its content was rewritten, and the stamp the
    // other client sees has to change.
    ASSERT_EQ(first.UploadFile(path, stamp2), kInetOk);
    std::string seen2;
    ASSERT_EQ(second.CheckFile("/shared.xml", seen2), kInetOk);
    EXPECT_NE(seen2, seen1);
    ASSERT_EQ(Download(second, "/shared.xml", m_temp.path() + "/second"), kInetFileComplete);
    EXPECT_EQ(TempFolder::read(m_temp.path() + "/second/shared.xml"), "<root>two</root>");
}

TEST_F(InetServEndToEndTest, AServerThatIsGoneGivesMinusTwoAndKeepsTheLocalCopy) {
    CInetServ serv;
    ASSERT_EQ(serv.ConnectServer(m_server->Host(), kCode), 1);
    m_temp.write("plan.xml", "local copy");
    // Stopping the server leaves the client marked connected, so each request below reaches the
    // socket and fails there.
    m_server->Stop();

    std::string stamp = "old stamp";
    // An unreachable server gives kInetBadReply and leaves the stamp as it was.
    EXPECT_EQ(serv.CheckFile("/plan.xml", stamp), kInetBadReply);
    EXPECT_EQ(stamp, "old stamp");
    EXPECT_EQ(serv.UploadFile(m_temp.path() + "/plan.xml", stamp), kInetBadReply);
    // The download targets the folder holding plan.xml; it fails to start and the local copy
    // survives.
    EXPECT_EQ(Download(serv, "/plan.xml", m_temp.path()), 0u);
    EXPECT_EQ(TempFolder::read(m_temp.path() + "/plan.xml"), "local copy");

    // Connecting to a port with no listener returns 0.
    EXPECT_EQ(serv.ConnectServer("127.0.0.1:" + std::to_string(ClosedPort()), kCode), 0);
}

// A server that accepts connections but never answers ends each exchange after the idle
// time-out; the figures are printed, the bound checked is generous.
TEST(InetServSilentServer, ASilentServerGivesMinusTwoWithinTheTimeOut) {
    // The empty reply and NeverAccept mode make each exchange end only through a time-out.
    testing::CCaptureHttpServer silent("", testing::CCaptureHttpServer::Mode::NeverAccept);
    TempFolder temp;
    temp.write("plan.xml", "local copy");
    // All three limits are set to a few seconds so the test finishes quickly; the printed figures
    // show where the client actually gave up.
    InetTimeouts timeouts;
    timeouts.connect = 2000ms;
    timeouts.idle = 2s;
    timeouts.request = 4000ms;
    CEventLoop loop;
    CInetServ serv(timeouts);

    auto started = Clock::now();
    EXPECT_EQ(serv.ConnectServer(silent.Host(), kCode), 0);
    auto connectTook = Clock::now() - started;

    started = Clock::now();
    // DownloadFile waits for the server's answer before returning, so a silent server makes it
    // return 0 instead of starting a transfer.
    EXPECT_EQ(serv.DownloadFile("/plan.xml", temp.path(), {&loop, [](unsigned, uint32_t) {}}), 0);
    auto downloadTook = Clock::now() - started;
    EXPECT_EQ(TempFolder::read(temp.path() + "/plan.xml"), "local copy");

    // Turns any duration into whole milliseconds for printf.
    auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    std::printf("silent server: connect gave up after %lld ms, download after %lld ms (idle time-out 2 s)\n",
                static_cast<long long>(ms(connectTook)), static_cast<long long>(ms(downloadTook)));
    // The bounds are far above the configured time-outs, so a slow machine still passes while a
    // hang still fails.
    EXPECT_LT(connectTook, 30s);
    EXPECT_LT(downloadTook, 30s);
}

TEST(InetServSilentServer, TheDefaultTimeOutsEndAnExchangeWithASilentServer) {
    testing::CCaptureHttpServer silent("", testing::CCaptureHttpServer::Mode::NeverAccept);
    CInetServ serv;
    auto started = Clock::now();
    EXPECT_EQ(serv.ConnectServer(silent.Host(), kCode), 0);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    std::printf("silent server with the default time-outs: gave up after %lld ms\n",
                static_cast<long long>(took.count()));
    // Default time-outs: the bound only requires that the exchange does end.
    EXPECT_LT(took, 60s);
}

}  // namespace
}  // namespace talvo
