/*
 * Exercises CWinSockWrapper over UDP on loopback against LoopbackPeer test peers. RecordingSocket
 * overrides the two hooks the receive thread calls, counting them under a mutex and signalling a
 * condition variable so the test thread can wait for arrivals with a timeout. The expected order
 * is CreateUdp, Connect, then Send; the first send starts the receive thread, and replies reach
 * OnPreReceive, which can take a datagram, before they are appended to the buffer and
 * OnDataReceived fires. The tests cover errors for calls out of order, filtering by sender, reuse
 * after Close, shutdown under load and a limit on open descriptors.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/WinSockWrapper.h"
#include "common/tests/LoopbackPeer.h"

using namespace std::chrono_literals;

namespace {

// Records the notifications of the receive thread; optionally takes datagrams before the buffer.
class RecordingSocket : public CWinSockWrapper {
public:
    // The receive thread calls the overrides, which use members of this subclass; those are
    // destroyed before the base destructor runs, so the thread must be stopped here first.
    ~RecordingSocket() override { StopReceiving(); }

    // Counts datagrams seen by OnPreReceive, taken or not; returns false if fewer than count
    // arrive within the timeout.
    bool waitForDatagrams(int count, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return m_preReceived >= count; });
    }
    std::string buffered() {
        // The receive thread appends to the buffer, so the lock from Lock() is held while GetData
        // and GetSize are copied together.
        auto lock = Lock();
        return std::string(reinterpret_cast<const char*>(GetData()), GetSize());
    }
    std::string lastPreReceived() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lastPre;
    }
    int dataReceivedCalls() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_dataReceived;
    }
    // OnDataReceived runs after the append, so this waits until the bytes are buffered.
    bool waitForBufferedDatagrams(int count, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return m_dataReceived >= count; });
    }

    // Atomic because the test thread sets it while the receive thread reads it in OnPreReceive.
    std::atomic<bool> takeDatagrams{false};

protected:
    // Returning true takes the datagram: it is then neither buffered nor reported to
    // OnDataReceived, as the test of taken datagrams checks.
    bool OnPreReceive(const uint8_t* bytes, int length) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lastPre.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        ++m_preReceived;
        m_changed.notify_all();
        return takeDatagrams.load();
    }
    void OnDataReceived() override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_dataReceived;
        m_changed.notify_all();
    }

private:
    // Guards the counters and the last datagram below, which the receive thread writes and the
    // test thread reads.
    std::mutex m_lock;
    // Notified after every change so that both wait functions re-check their conditions.
    std::condition_variable m_changed;
    int m_preReceived = 0;
    std::string m_lastPre;
    int m_dataReceived = 0;
};

// Passes the string's size as the int length the wrapper's Send takes.
int Send(CWinSockWrapper& s, const std::string& bytes) { return s.Send(static_cast<int>(bytes.size()), bytes.data()); }

// Opens the socket towards the peer and sends it a datagram, which starts the receive thread;
// the peer then knows the socket's address (lastSender).
::testing::AssertionResult StartTalking(RecordingSocket& s, LoopbackPeer& peer) {
    // Returning an AssertionResult lets ASSERT_TRUE report which step failed.
    if (!s.CreateUdp() || !s.Connect("127.0.0.1", peer.port())) return ::testing::AssertionFailure() << "no socket";
    if (Send(s, "ping") != 4) return ::testing::AssertionFailure() << "nothing sent";
    if (peer.receive() != "ping") return ::testing::AssertionFailure() << "the peer heard nothing";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(WinSockWrapper, RefusesOperationsOutOfTurnWithItsOwnErrorCodes) {
    CWinSockWrapper s;
    const char byte = 1;
    EXPECT_EQ(s.GetMode(), CWinSockWrapper::kModeStream);
    EXPECT_EQ(s.GetState(), CWinSockWrapper::kStateNone);

    // Without a socket, Connect reports kErrNotSocket while Send reports kErrNotConnected.
    EXPECT_FALSE(s.Connect("127.0.0.1", 5000)) << "connect without a socket";
    EXPECT_EQ(s.GetLastError(), CWinSockWrapper::kErrNotSocket);
    EXPECT_EQ(s.Send(1, &byte), -1) << "send without a socket";
    EXPECT_EQ(s.GetLastError(), CWinSockWrapper::kErrNotConnected);

    ASSERT_TRUE(s.CreateUdp());
    EXPECT_EQ(s.GetMode(), CWinSockWrapper::kModeDatagram);
    EXPECT_EQ(s.GetState(), CWinSockWrapper::kStateOpen);
    EXPECT_FALSE(s.CreateUdp()) << "a second socket";
    EXPECT_EQ(s.GetLastError(), CWinSockWrapper::kErrAccess);

    EXPECT_EQ(s.Send(1, &byte), -1) << "send before connect";
    EXPECT_EQ(s.GetLastError(), CWinSockWrapper::kErrNotConnected);

    // The port is checked before any use; the error is kErrInvalid and the state stays kStateOpen.
    EXPECT_FALSE(s.Connect("127.0.0.1", 70000)) << "port above 65535";
    EXPECT_EQ(s.GetLastError(), CWinSockWrapper::kErrInvalid);
    EXPECT_EQ(s.GetState(), CWinSockWrapper::kStateOpen) << "a refused connect leaves the state";

    // Succeeds with nothing listening on port 9, and the state becomes kStatePeerSet.
    ASSERT_TRUE(s.Connect("127.0.0.1", 9));
    EXPECT_EQ(s.GetState(), CWinSockWrapper::kStatePeerSet);
    EXPECT_TRUE(s.GetDataFlag());
    // Zero length and a null pointer are both refused with kErrFault.
    EXPECT_EQ(s.Send(0, &byte), -1) << "no bytes";
    EXPECT_EQ(s.GetLastError(), CWinSockWrapper::kErrFault);
    EXPECT_EQ(s.Send(1, nullptr), -1) << "null bytes";
    EXPECT_EQ(s.GetLastError(), CWinSockWrapper::kErrFault);
    EXPECT_EQ(s.GetReceiveThreadStarts(), 0) << "nothing was sent, so no receive thread";
}

TEST(WinSockWrapper, TheFirstSendStartsExactlyOneReceiveThreadAndRepliesReachTheBuffer) {
    LoopbackPeer peer;
    RecordingSocket s;
    ASSERT_TRUE(s.CreateUdp());
    ASSERT_TRUE(s.Connect("127.0.0.1", peer.port()));
    // Before the first send no receive thread runs.
    EXPECT_EQ(s.GetReceiveLoopState(), CWinSockWrapper::kLoopStopped);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Send(s, "ping"), 4);
    EXPECT_EQ(s.GetReceiveThreadStarts(), 1);
    EXPECT_EQ(s.GetReceiveLoopState(), CWinSockWrapper::kLoopRunning);

    ASSERT_EQ(peer.receive(), "ping");
    ASSERT_TRUE(peer.reply("status-1"));
    ASSERT_TRUE(s.waitForDatagrams(1));
    EXPECT_EQ(s.lastPreReceived(), "status-1");
    // OnPreReceive fires before the append, so the buffer is read only after OnDataReceived has
    // been counted; reading it earlier could find it empty.
    ASSERT_TRUE(s.waitForBufferedDatagrams(1));
    EXPECT_EQ(s.dataReceivedCalls(), 1);
    EXPECT_EQ(s.buffered(), "status-1");
    // sin_port is in network byte order, hence ntohs.
    EXPECT_EQ(ntohs(s.GetSourceAddress().sin_port), peer.port());
}

TEST(WinSockWrapper, ADatagramTakenByOnPreReceiveIsNotBuffered) {
    LoopbackPeer peer;
    RecordingSocket s;
    s.takeDatagrams = true;
    ASSERT_TRUE(s.CreateUdp());
    ASSERT_TRUE(s.Connect("localhost", peer.port())) << "names are resolved too";
    ASSERT_EQ(Send(s, "hello"), 5);
    ASSERT_TRUE(peer.receive());
    ASSERT_TRUE(peer.reply("taken"));
    ASSERT_TRUE(s.waitForDatagrams(1));
    EXPECT_EQ(s.lastPreReceived(), "taken");
    // A taken datagram leaves the buffer empty and does not trigger OnDataReceived.
    EXPECT_EQ(s.buffered(), "");
    EXPECT_EQ(s.dataReceivedCalls(), 0);
}

TEST(WinSockWrapper, AfterCloseTheSameObjectCreatesConnectsAndSendsAgain) {
    LoopbackPeer peer;
    RecordingSocket s;
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(s.CreateUdp()) << "round " << round;
        ASSERT_TRUE(s.Connect("127.0.0.1", peer.port()));
        ASSERT_EQ(Send(s, "round"), 5);
        ASSERT_EQ(peer.receive(), "round");
        ASSERT_TRUE(peer.reply("back"));
        // The subclass's counters are not reset by Close, so round n waits for a cumulative total
        // of n datagrams.
        ASSERT_TRUE(s.waitForDatagrams(round));
        EXPECT_EQ(s.GetReceiveThreadStarts(), round);
        s.Close();
        EXPECT_EQ(s.GetState(), CWinSockWrapper::kStateNone);
        EXPECT_FALSE(s.GetDataFlag());
        // Close returns the object to its initial state: no socket, no data flag and no last
        // error.
        EXPECT_EQ(s.GetLastError(), 0);
    }
}

TEST(WinSockWrapper, DestructionJoinsTheReceiveThreadWhileDataIsArriving) {
    LoopbackPeer peer;
    std::atomic<bool> flooding{true};
    std::atomic<int> sent{0};
    for (int round = 0; round < 5; ++round) {
        auto s = std::make_unique<RecordingSocket>();
        ASSERT_TRUE(s->CreateUdp());
        ASSERT_TRUE(s->Connect("127.0.0.1", peer.port()));
        ASSERT_EQ(Send(*s, "start"), 5);
        ASSERT_TRUE(peer.receive());
        // Reset each round because the previous round cleared it to end its flood thread.
        flooding = true;
        std::thread flood([&] {
            while (flooding) {
                if (peer.reply(std::string(512, 'x'))) ++sent;
            }
        });
        // Ten arrivals show the receive thread is busy with the flood before destruction starts.
        ASSERT_TRUE(s->waitForDatagrams(10));
        s.reset();  // must return: closes the socket, then joins the thread
        // The flood stops only after the socket is gone, so destruction happens while datagrams
        // are still coming in.
        flooding = false;
        flood.join();
    }
    EXPECT_GT(sent.load(), 0);
}

TEST(WinSockWrapper, DatagramsFromAnyoneButThePeerAreDropped) {
    LoopbackPeer peer;
    LoopbackPeer stranger;
    RecordingSocket s;
    ASSERT_TRUE(StartTalking(s, peer));
    // The stranger learns the link's port and sends first; the peer's reply follows.
    ASSERT_TRUE(stranger.sendTo(peer.lastSender(), "forged"));
    ASSERT_TRUE(peer.reply("genuine"));
    ASSERT_TRUE(s.waitForBufferedDatagrams(1));
    // The forged datagram is dropped before OnPreReceive, since the last one seen there is the
    // peer's.
    EXPECT_EQ(s.lastPreReceived(), "genuine");
    EXPECT_EQ(s.buffered(), "genuine");
    EXPECT_EQ(ntohs(s.GetSourceAddress().sin_port), peer.port());
}

TEST(WinSockWrapper, EmptyDatagramsFromThePeerOrAnyoneElseLeaveTheLinkReceiving) {
    LoopbackPeer peer;
    LoopbackPeer stranger;
    RecordingSocket s;
    ASSERT_TRUE(StartTalking(s, peer));
    sockaddr_in link = peer.lastSender();
    ASSERT_TRUE(stranger.sendTo(link, ""));
    ASSERT_TRUE(stranger.sendTo(link, "forged"));
    ASSERT_TRUE(peer.reply(""));
    ASSERT_TRUE(peer.reply("genuine"));
    // Empty datagrams from either sender must not stop the receive loop or change the link's
    // state.
    ASSERT_TRUE(s.waitForBufferedDatagrams(1)) << "the peer's datagram after the empty ones must arrive";
    EXPECT_EQ(s.buffered(), "genuine");
    EXPECT_EQ(s.GetReceiveLoopState(), CWinSockWrapper::kLoopRunning);
    EXPECT_EQ(s.GetState(), CWinSockWrapper::kStatePeerSet);
    EXPECT_TRUE(s.GetDataFlag());

    // Sending still works, and the next reply still arrives on the same receive thread.
    ASSERT_EQ(Send(s, "again"), 5);
    ASSERT_EQ(peer.receive(), "again");
    ASSERT_TRUE(peer.reply("second"));
    ASSERT_TRUE(s.waitForBufferedDatagrams(2));
    EXPECT_EQ(s.buffered(), "genuinesecond");
    // The second reply is appended after the first, and no second receive thread was started.
    EXPECT_EQ(s.GetReceiveThreadStarts(), 1);
}

TEST(WinSockWrapper, SocketsLeaveTheKeptDescriptorsFreeForTheRestOfTheProgram) {
    // A soft limit a little above what is open now; restored at the end.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The descriptor number returned is the lowest free one, an estimate of how many are already
    // open.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ::close(probe);
    rlimit low = saved;
    // Leaves about 40 free descriptors; with 16 kept, about 24 sockets fit, and the test asks for
    // at least 20.
    low.rlim_cur = static_cast<rlim_t>(probe) + 40;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    constexpr std::size_t kKept = 16;
    // A setting shared by every wrapper, hence the reset to 0 further down.
    CWinSockWrapper::KeepDescriptorsFree(kKept);

    std::vector<std::unique_ptr<CWinSockWrapper>> sockets;
    int lastError = 0;
    // Makes sockets until CreateUdp fails, capped at 100 in case the limit has no effect.
    while (sockets.size() < 100) {
        auto socket = std::make_unique<CWinSockWrapper>();
        if (!socket->CreateUdp()) {
            lastError = socket->GetLastError();
            break;
        }
        sockets.push_back(std::move(socket));
    }
    // Every kept descriptor can still be opened by the program's files.
    std::vector<int> files;
    for (std::size_t i = 0; i < kKept; ++i)
        if (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0) files.push_back(fd);
    // The counts are taken and every change is undone before the checks, so other tests in this
    // process get the normal limit back.
    const std::size_t filesOpened = files.size();
    const std::size_t socketsMade = sockets.size();
    for (int fd : files) ::close(fd);
    sockets.clear();
    CWinSockWrapper::KeepDescriptorsFree(0);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    // Running into the kept room must fail with EMFILE, just as a full descriptor table would.
    EXPECT_EQ(lastError, EMFILE) << "a socket beyond the room fails as a full table does";
    EXPECT_GE(socketsMade, 20u) << "sockets are made up to the kept descriptors";
    EXPECT_EQ(filesOpened, kKept);
}
