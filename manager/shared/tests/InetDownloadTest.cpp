// The download worker: notices, the temporary name, the gate, cancellation and failures.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/EventLoop.h"
#include "manager/shared/InetFile.h"
#include "manager/shared/tests/CaptureHttpServer.h"
#include "common/tests/TempFolder.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using testing::CCaptureHttpServer;

// Upper bound for each runUntil wait, so a test whose notice never comes fails instead of hanging.
constexpr auto kWait = 20s;

// One notice as the callback received it: wParam is the kind (progress, complete, failed); lParam
// is the bytes written so far for progress, and the result word for completion.
struct Notice {
    unsigned wParam;
    uint32_t lParam;
};

// Each test owns an event loop, a temporary folder the downloads write into, and the notices
// delivered through that loop, in arrival order.
class InetDownloadTest : public ::testing::Test {
protected:
    // The callback is paired with m_loop, and notices reach m_notices only while a test runs that
    // loop with runUntil or runFor.
    InetFileNotify Notify() {
        return {&m_loop, [this](unsigned wParam, uint32_t lParam) { m_notices.push_back({wParam, lParam}); }};
    }
    std::string Url(const CCaptureHttpServer& server, const std::string& name) const {
        return "http://" + server.Host() + "/code/" + name;
    }
    bool Saw(unsigned wParam) const {
        for (const auto& notice : m_notices)
            if (notice.wParam == wParam) return true;
        return false;
    }
    bool WaitFor(unsigned wParam) {
        return m_loop.runUntil([&] { return Saw(wParam); }, kWait);
    }
    // Returns the lParam of the latest progress notice, or 0 before any; since progress only
    // rises, this is also the most written so far.
    uint32_t LastProgress() const {
        uint32_t last = 0;
        for (const auto& notice : m_notices)
            if (notice.wParam == kInetFileProgress) last = notice.lParam;
        return last;
    }
    std::string Read(const std::string& name) const { return TempFolder::read(m_temp.file(name)); }
    void Write(const std::string& name, const std::string& text) const { m_temp.write(name, text); }
    // Sorted so that comparing with an expected list does not depend on directory order.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A repeating a-to-z pattern, so a block written twice, dropped or out of place changes what
    // Read returns.
    static std::string Body(std::size_t size) {
        std::string body(size, '\0');
        for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
        return body;
    }
    // Starts downloading the body from a server that sends only its first 8192 bytes until
    // released, and runs the loop until those are written.
    void StartHeldDownload(CCaptureHttpServer& server, CInetFile& file, const std::string& body) {
        server.SetReply(HeadFor(body.size()) + body);
        // The hold point counts the head as well, so exactly the head plus the first 8192 body
        // bytes go out before ReleaseRest.
        server.HoldReplyAfter(HeadFor(body.size()).size() + 8192);
        ASSERT_EQ(file.StartDownload(Url(server, "plan.xml"), Notify(), m_temp.path()), 1);
        // Progress of 8192 means the first part is written, so the caller continues with the
        // download stopped mid-transfer.
        ASSERT_TRUE(m_loop.runUntil([&] { return LastProgress() == 8192; }, kWait));
    }
    // Sends an exact length and closes after the reply, so a body shorter than its length ends
    // with the server hanging up.
    static std::string HeadFor(std::size_t contentLength) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(contentLength) + "\r\nConnection: close\r\n\r\n";
    }

    CEventLoop m_loop;
    TempFolder m_temp;
    std::vector<Notice> m_notices;
};

TEST_F(InetDownloadTest, ProgressThenOneCompletionArriveAndTheWholeFileAppearsUnderItsName) {
    std::string body = Body(20000);
    CCaptureHttpServer server(CCaptureHttpServer::OkReply(body));
    CInetFile file;
    ASSERT_EQ(file.StartDownload(Url(server, "plan.xml"), Notify(), m_temp.path()), 1);
    ASSERT_TRUE(WaitFor(kInetFileComplete));
    // Keeps the loop running after completion, so any notice queued behind it would arrive and
    // fail the checks below.
    m_loop.runFor(50ms);

    ASSERT_GE(m_notices.size(), 2u);
    EXPECT_EQ(m_notices.back().wParam, kInetFileComplete);
    EXPECT_EQ(m_notices.back().lParam, 0u) << "the result word";
    uint32_t previous = 0;
    // Every notice but the last must be progress, rising strictly by at most 4096 bytes; 20000
    // bytes therefore take at least five notices.
    for (std::size_t i = 0; i + 1 < m_notices.size(); ++i) {
        EXPECT_EQ(m_notices[i].wParam, kInetFileProgress);
        EXPECT_GT(m_notices[i].lParam, previous);
        EXPECT_LE(m_notices[i].lParam - previous, 4096u) << "blocks of at most 4096 bytes";
        previous = m_notices[i].lParam;
    }
    EXPECT_EQ(previous, 20000u);
    EXPECT_EQ(Read("plan.xml"), body);
    EXPECT_EQ(Files(), std::vector<std::string>{"plan.xml"}) << "no temporary file is left";
}

TEST_F(InetDownloadTest, TheFileKeepsItsOldContentUntilTheNewOneIsComplete) {
    Write("plan.xml", "old content");
    std::string body = Body(16384);
    CCaptureHttpServer server("");
    CInetFile file;
    ASSERT_NO_FATAL_FAILURE(StartHeldDownload(server, file, body));
    // After 8192 bytes the target still holds its old text, so the partial download is written
    // under another name.
    EXPECT_EQ(Read("plan.xml"), "old content");
    server.ReleaseRest();
    ASSERT_TRUE(WaitFor(kInetFileComplete));
    EXPECT_EQ(Read("plan.xml"), body);
}

TEST_F(InetDownloadTest, AnErrorPageIsNeverStoredAsTheFile) {
    Write("plan.xml", "old content");
    CCaptureHttpServer server(
        "HTTP/1.1 404 Not Found\r\nContent-Length: 22\r\nConnection: close\r\n\r\n<html>not found</html>");
    CInetFile file;
    // A 404 makes StartDownload return 0, delivers no notices and writes no file.
    EXPECT_EQ(file.StartDownload(Url(server, "plan.xml"), Notify(), m_temp.path()), 0);
    m_loop.runFor(50ms);
    EXPECT_TRUE(m_notices.empty());
    EXPECT_EQ(Read("plan.xml"), "old content");
    EXPECT_EQ(Files(), std::vector<std::string>{"plan.xml"});
}

TEST_F(InetDownloadTest, ATransferThatBreaksOffReportsFailureAndKeepsTheOldFile) {
    Write("plan.xml", "old content");
    // The head announces 100000 bytes but only 5000 follow before the server closes, which must
    // end in a failure notice.
    CCaptureHttpServer server(HeadFor(100000) + Body(5000));
    CInetFile file;
    ASSERT_EQ(file.StartDownload(Url(server, "plan.xml"), Notify(), m_temp.path()), 1);
    ASSERT_TRUE(WaitFor(kInetFileFailed));
    m_loop.runFor(50ms);
    EXPECT_FALSE(Saw(kInetFileComplete)) << "a broken transfer must not look complete";
    EXPECT_EQ(Read("plan.xml"), "old content");
    EXPECT_EQ(Files(), std::vector<std::string>{"plan.xml"});
}

TEST_F(InetDownloadTest, HoldingTheGateStopsTheWorkerBetweenBlocks) {
    std::string body = Body(65536);
    CCaptureHttpServer server("");
    CInetFile file;
    ASSERT_NO_FATAL_FAILURE(StartHeldDownload(server, file, body));
    // The gate closes once the first 8192 bytes are in, then the rest is released; 300 ms later
    // progress must still be 8192.
    file.SetGate(false);
    server.ReleaseRest();
    m_loop.runFor(300ms);
    EXPECT_EQ(LastProgress(), 8192u) << "no block passes a closed gate";
    EXPECT_FALSE(Saw(kInetFileComplete));
    file.SetGate(true);
    ASSERT_TRUE(WaitFor(kInetFileComplete));
    EXPECT_EQ(Read("plan.xml"), body);
}

TEST_F(InetDownloadTest, ANewDownloadCancelsTheRunningOneAndDropsItsNotices) {
    CCaptureHttpServer stalled(HeadFor(100000) + Body(100000));
    // This server stalls after 8192 body bytes, so the first download is still running when the
    // second starts.
    stalled.HoldReplyAfter(HeadFor(100000).size() + 8192);
    CCaptureHttpServer second(CCaptureHttpServer::OkReply("<root/>"));
    CInetFile file;
    ASSERT_EQ(file.StartDownload(Url(stalled, "first.xml"), Notify(), m_temp.path()), 1);
    // The first download's progress notices are still queued, not yet delivered.
    ASSERT_EQ(file.StartDownload(Url(second, "second.xml"), Notify(), m_temp.path()), 1);
    ASSERT_TRUE(WaitFor(kInetFileComplete));
    m_loop.runFor(50ms);
    // The second body "<root/>" is 7 bytes and completion carries 0, so any larger lParam comes
    // from the cancelled download.
    for (const auto& notice : m_notices) EXPECT_LE(notice.lParam, 7u) << "a notice of the cancelled download";
    EXPECT_EQ(Files(), std::vector<std::string>{"second.xml"});
    EXPECT_EQ(Read("second.xml"), "<root/>");
}

TEST_F(InetDownloadTest, DestroyingTheTransferObjectStopsAWorkerHeldAtTheGate) {
    CCaptureHttpServer server("");
    {
        CInetFile file;
        ASSERT_NO_FATAL_FAILURE(StartHeldDownload(server, file, Body(65536)));
        file.SetGate(false);
        server.ReleaseRest();
    }
    std::size_t seen = m_notices.size();
    m_loop.runFor(100ms);
    EXPECT_EQ(m_notices.size(), seen) << "nothing is delivered after the transfer object is gone";
    EXPECT_TRUE(Files().empty()) << "the partial file is removed";
}

TEST_F(InetDownloadTest, UrlsAndFoldersThatCannotBeUsedAreRefusedBeforeAnyTransfer) {
    CCaptureHttpServer server(CCaptureHttpServer::OkReply("x"));
    CInetFile file;
    // The tests expect -2 for an address with no host, and 0 for names that would leave the folder
    // or name nothing.
    EXPECT_EQ(file.StartDownload("http:///code/plan.xml", Notify(), m_temp.path()), -2) << "no host";
    EXPECT_EQ(file.StartDownload(Url(server, ".."), Notify(), m_temp.path()), 0) << "a parent-folder name";
    EXPECT_EQ(file.StartDownload(Url(server, "%2E%2E"), Notify(), m_temp.path()), 0) << "an encoded parent folder";
    EXPECT_EQ(file.StartDownload(Url(server, "a%2Fb.xml"), Notify(), m_temp.path()), 0) << "an encoded slash";
    EXPECT_EQ(file.StartDownload(Url(server, ""), Notify(), m_temp.path()), 0) << "no name";
    // None of the refused downloads may have sent a request.
    EXPECT_TRUE(server.Requests().empty());

    Write("blocker", "a file where a folder should be");
    // "blocker" is a file, so the folder beneath it cannot be made; StartDownload returns 0 and
    // records why.
    EXPECT_EQ(file.StartDownload(Url(server, "plan.xml"), Notify(), m_temp.path() + "/blocker/temp"), 0);
    EXPECT_FALSE(file.LastFileError().empty());
}

TEST_F(InetDownloadTest, WithoutANotifyTargetTheDownloadStillCompletes) {
    CCaptureHttpServer server(CCaptureHttpServer::OkReply("<root/>"));
    CInetFile file;
    ASSERT_EQ(file.StartDownload(Url(server, "plan.xml"), InetFileNotify{}, m_temp.path()), 1);
    // With no notify target no notice wakes the loop, so this empty timer lets runUntil check
    // IsDownloading again.
    TimerId tick = m_loop.startTimer(5ms, true, [] {});  // wakes the loop to look again
    ASSERT_TRUE(m_loop.runUntil([&] { return !file.IsDownloading(); }, kWait));
    m_loop.stopTimer(tick);
    EXPECT_EQ(Read("plan.xml"), "<root/>");
}

}  // namespace
}  // namespace talvo
