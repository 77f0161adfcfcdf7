// The shared-server client against a loopback server that misbehaves: a reply of a gibibyte, a
// reply that drips one byte a second, lists that are malformed or enormous, names with control
// characters, redirects. The manager gives up within its time-outs, keeps its memory bounded
// (a reply is held up to 16 MiB, a download is written to disk up to 16 MiB, a list holds at
// most 10,000 names), tells the operator why, and its user-interface thread goes on.
//
// The stall figure: the requests run on the request queue's worker as in the window; a 10 ms
// timer on the manager's loop notes how late it fires. The goal is under 100 ms; the test fails
// only over 2 s, which a machine that is merely busy does not reach on its own.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/EventLoop.h"
#include "common/tests/TempFolder.h"
#include "manager/shared/InetServ.h"
#include "manager/shared/SharedProjectStore.h"
#include "manager/shared/tests/CaptureHttpServer.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::CCaptureHttpServer;

constexpr uint64_t kGiB = 1ull << 30;
constexpr long kMemoryBoundKiB = 64 * 1024;  // 16 MiB of reply, with room for the rest
constexpr auto kStallLimit = 2000ms;

long PeakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string Head(const std::string& statusAndHeaders) { return "HTTP/1.1 " + statusAndHeaders + "\r\n\r\n"; }

// One manager's shared-server side with the product's time-outs, its requests on the worker.
class HostileServer : public ::testing::Test {
protected:
    void SetUp() override {
        m_memoryBefore = PeakResidentKiB();
        ASSERT_EQ(m_serv.ConnectServer(m_server.Host(), "code"), 1);
        m_store.SetReachListener([this](bool reachable, const std::string& failure) {
            if (!reachable) m_told.push_back(failure);
        });
        m_stallTimer = m_loop.startTimer(10ms, true, [this] {
            const Clock::time_point now = Clock::now();
            if (m_lastTick != Clock::time_point()) m_longestStall = std::max(m_longestStall, now - m_lastTick - 10ms);
            m_lastTick = now;
        });
    }

    void TearDown() override {
        m_loop.stopTimer(m_stallTimer);
        const long grown = PeakResidentKiB() - m_memoryBefore;
        const auto stall = std::chrono::duration_cast<std::chrono::milliseconds>(m_longestStall);
        std::printf("%s: peak memory grew by %ld KiB, longest stall of the manager's loop %lld ms\n",
                    ::testing::UnitTest::GetInstance()->current_test_info()->name(), grown,
                    static_cast<long long>(stall.count()));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // Sanitizers keep freed memory back to find late uses, so their figure says nothing.
        EXPECT_LT(grown, kMemoryBoundKiB);
#endif
        EXPECT_LT(m_longestStall, kStallLimit);
    }

    // Lists through the store as the file dialog does; the seconds it took.
    double List(int& status, std::vector<std::string>& names) {
        bool done = false;
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(m_store.ListFiles([&](int s, std::vector<std::string> n) {
            status = s;
            names = std::move(n);
            done = true;
        }));
        EXPECT_TRUE(m_loop.runUntil([&] { return done; }, 60s)) << "the list never ended";
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Downloads "/p.xml" as opening a shared project does; the last notice (0: the server did
    // not send the file) and the seconds it took.
    double Download(unsigned& last) {
        last = 0;
        const Clock::time_point start = Clock::now();
        InetFileNotify notify{&m_loop, [&](unsigned wParam, uint32_t) {
                                  if (wParam != kInetFileProgress) last = wParam;
                              }};
        if (m_serv.DownloadFile("/p.xml", m_folder.path(), notify) == 1) {
            EXPECT_TRUE(m_loop.runUntil([&] { return last != 0; }, 60s)) << "the download never ended";
        }
        m_serv.Transfer().CancelDownload();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    bool Told(const std::string& part) const {
        return std::any_of(m_told.begin(), m_told.end(),
                           [&](const std::string& failure) { return failure.find(part) != std::string::npos; });
    }

    std::vector<std::string> FilesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
            names.push_back(entry.path().filename().string() + " (" + std::to_string(entry.file_size()) + " bytes)");
        return names;
    }

    CCaptureHttpServer m_server{CCaptureHttpServer::OkReply("1\n")};
    TempFolder m_folder;
    CEventLoop m_loop;
    CInetServ m_serv;  // the product's time-outs
    CSharedProjectStore m_store{m_loop, m_serv, true};
    std::vector<std::string> m_told;
    long m_memoryBefore = 0;
    TimerId m_stallTimer = 0;
    Clock::time_point m_lastTick;
    Clock::duration m_longestStall{};
};

TEST_F(HostileServer, AGibibyteReplyIsCutOffAtSixteenMebibytesAndTold) {
    m_server.SetReply(Head("200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(kGiB)) +
                      "1\nplan.xml|d|1\n");
    m_server.SetFillerAfterReply(kGiB);
    int status = 0;
    std::vector<std::string> names;
    const double seconds = List(status, names);
    EXPECT_EQ(status, kInetBadReply);
    EXPECT_TRUE(Told("too long")) << "the operator hears why the list is empty";
    EXPECT_LT(m_server.FillerSent(), 64ull << 20) << "the client stopped reading";
    std::printf("a list reply of 1 GiB: given up after %.1f s, %llu MiB read\n", seconds,
                static_cast<unsigned long long>(m_server.FillerSent() >> 20));
}

TEST_F(HostileServer, AGibibyteDownloadIsRefusedAtSixteenMebibytesAndNothingIsStored) {
    struct Case {
        const char* what;
        std::string head;
    } cases[] = {
        {"announced by its length", Head("200 OK\r\nContent-Length: " + std::to_string(kGiB))},
        {"without a length, until the server hangs up", Head("200 OK\r\nConnection: close")},
    };
    for (const Case& c : cases) {
        m_server.SetReply(c.head);
        m_server.SetFillerAfterReply(kGiB);
        const uint64_t sentBefore = m_server.FillerSent();
        unsigned last = 0;
        const double seconds = Download(last);
        EXPECT_NE(last, kInetFileComplete) << c.what;
        if (last == 0) {
            EXPECT_NE(m_serv.LastExchange().failure.find("larger than a project file"), std::string::npos)
                << c.what << ": " << m_serv.LastExchange().failure;
        }
        EXPECT_LT(m_server.FillerSent() - sentBefore, 64ull << 20) << c.what;
        EXPECT_TRUE(FilesLeft().empty()) << c.what << ": " << ::testing::PrintToString(FilesLeft());
        std::printf("a download of 1 GiB %s: given up after %.1f s, %llu MiB sent\n", c.what, seconds,
                    static_cast<unsigned long long>((m_server.FillerSent() - sentBefore) >> 20));
    }
}

TEST_F(HostileServer, AReplyThatDripsOneByteASecondIsGivenUpWithinTheTimeOuts) {
    m_server.SetReply(CCaptureHttpServer::OkReply("1\nplan.xml|2026-12-14|1234\n"));
    m_server.SetBytePause(1000ms);
    int status = 0;
    std::vector<std::string> names;
    const double listSeconds = List(status, names);
    EXPECT_EQ(status, kInetBadReply);
    EXPECT_LT(listSeconds, 15.0) << "the request time-out is 10 s";
    EXPECT_FALSE(m_told.empty()) << "the operator hears that the server does not answer";

    unsigned last = 0;
    const double downloadSeconds = Download(last);
    EXPECT_NE(last, kInetFileComplete);
    EXPECT_LT(downloadSeconds, 25.0) << "a download slower than 1 KiB/s over the 10 s idle time is given up";
    EXPECT_TRUE(FilesLeft().empty()) << ::testing::PrintToString(FilesLeft());
    std::printf("one byte a second: list given up after %.1f s, download after %.1f s\n", listSeconds,
                downloadSeconds);
}

TEST_F(HostileServer, EnormousAndMalformedListsNeverFillMemoryOrTheDialog) {
    auto files = [](int count) {
        std::string body = "1\n";
        for (int i = 1; i < count; ++i)
            body += "f" + std::to_string(i) + ".xml|d|1\n";
        return CCaptureHttpServer::OkReply(body + "last.xml|d|1");
    };
    constexpr uint64_t kLines = (16u << 20) - 64;
    struct Case {
        const char* what;
        std::string reply;
        uint64_t lineFeedsAfter;
        int status;
        std::size_t names;
        const char* told; // nullptr: nothing to tell
    } cases[] = {
        {"sixteen million empty lines",
         Head("200 OK\r\nContent-Length: " + std::to_string(kLines + 2)) + "1\n", kLines, kInetBadReply, 0,
         "more than 10000 files"},
        {"two hundred thousand files", files(200000), 0, kInetBadReply, 0, "more than 10000 files"},
        {"ten thousand files, the most a list may hold", files(10000), 0, kInetOk, 10000, nullptr},
        {"lines of binary noise and broken UTF-8",
         CCaptureHttpServer::OkReply("1\n\xff\xfe|\x80|\x01\n|||\n\xc3|d|1\nok.xml|d|12\n"), 0, kInetOk, 5, nullptr},
        {"a status line of noise", CCaptureHttpServer::OkReply("\x89PNG\r\n\x1a\n"), 0, kInetBadReply, 0,
         "not the shared server's"},
    };
    for (const Case& c : cases) {
        m_server.SetReply(c.reply);
        m_server.SetFillerAfterReply(c.lineFeedsAfter, '\n');
        int status = 0;
        std::vector<std::string> names;
        List(status, names);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(names.size(), c.names) << c.what;
        // The same failure twice in a row is told once; what became of each list is kept.
        if (c.told) {
            EXPECT_NE(m_store.LastExchange().failure.find(c.told), std::string::npos) << c.what;
        }
    }
    EXPECT_TRUE(Told("more than 10000 files")) << ::testing::PrintToString(m_told);
}

TEST_F(HostileServer, RedirectsAreNotFollowedAndTheirAddressIsToldWithoutControlCharacters) {
    const std::string location = "http://127.0.0.1:1/\x1b[2J\x07/index.php";
    m_server.SetReply(Head("302 Found\r\nLocation: " + location + "\r\nContent-Length: 0"));
    int status = 0;
    std::vector<std::string> names;
    List(status, names);
    EXPECT_EQ(status, kInetBadReply);
    ASSERT_TRUE(Told("redirect")) << ::testing::PrintToString(m_told);
    for (const std::string& failure : m_told)
        EXPECT_FALSE(HasControlCharacter(failure)) << ::testing::PrintToString(failure);

    unsigned last = 0;
    Download(last);
    EXPECT_EQ(last, 0u) << "the redirect's page is not the file";
    EXPECT_NE(m_serv.LastExchange().failure.find("redirect"), std::string::npos) << m_serv.LastExchange().failure;
    EXPECT_FALSE(HasControlCharacter(m_serv.LastExchange().failure)) << m_serv.LastExchange().failure;
    EXPECT_TRUE(FilesLeft().empty()) << ::testing::PrintToString(FilesLeft());
}

}  // namespace
}  // namespace talvo
