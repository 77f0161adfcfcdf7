#pragma once
// The network link to a DUNVEL controller: opens a session with it, keeps it alive with
// keepalives, asks for its status bytes whenever none came for 10 s, and carries every
// DUNVEL frame inside a DMA message. Every message is one UDP datagram.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/WinSockWrapper.h"
#include "utility/link/MessageWindow.h"
#include "utility/link/ReplyWait.h"

namespace talvo {

class CDunvelSock : public CWinSockWrapper {
public:
    static constexpr uint32_t kQueueHeader = 12;
    static constexpr uint32_t kDefaultPort = 65535;
    static constexpr size_t kMaxAddressText = 255;
    static constexpr int kKeepaliveSeconds = 3;
    static constexpr int kStatusSeconds = 10;
    static constexpr int kReplyGraceMs = 1000; // the sender waits this much beyond a time-out
    static constexpr int kNoReplyGapMs = 100;
    static constexpr int kPollMs = 10;
    // Until the controller accepts the utility the connection request goes out again this
    // often: a controller that was off, unreachable or full is found once it can answer.
    static constexpr int kConnectRetrySeconds = 3;

    // Both run on the socket's receive thread.
    struct Callbacks {
        // A DUNVEL frame that a DMA message carried and that passed the frame check.
        std::function<void(std::vector<uint8_t> frame, uint8_t number)> frameAccepted;
        // The 8 status bytes of a status message.
        std::function<void(std::array<uint8_t, 8> status)> statusArrived;
    };

    // Finds the IPv4 address of a host name; it may wait for a name server.
    using HostResolver = std::function<std::optional<in_addr>(const std::string& host)>;

    explicit CDunvelSock(WindowHandle owner, Callbacks callbacks = {});
    ~CDunvelSock() override;

    // "host" or "host:port" (65535 without a colon). A dotted address sets the peer at once:
    // 1 when the link runs. A host name is looked up on a thread of its own, never on the
    // caller's; 1 then means the lookup started (it needs an owner window), and the owner
    // window gets RWM_DUNVEL__RESOLVED when the link runs or the name was not found.
    int StartLink(const std::string& address);
    // Replaces the system's name lookup for every link started later; null restores it.
    static void SetHostResolver(HostResolver resolver);
    // Says goodbye when the controller had accepted us, stops sending and closes the socket.
    // Messages still queued for an accepted controller (an edit written just before) go out
    // first, without waiting for their answers.
    void Disconnect();
    // Asks the controller to accept the utility, and again every few seconds until it does.
    int RequestConnection();
    // Wraps the frame in a DMA message and queues it awaiting the DMA reply.
    int TxD(const uint8_t* frame, uint32_t n, int timeoutMs);
    // Parses the message at the front: 0 wait for more, 1 drop one byte, or its length.
    int RxD(const uint8_t* p, uint32_t c);

    uint8_t SlotNumber() const { return m_slot.load(); }
    bool InSession() const { return m_session.load(); }
    const WindowHandle& OwnerWindow() const { return m_owner; }

protected:
    void OnDataReceived() override;
    // Only the controller's own datagrams reach the parser.
    bool OnPreReceive(const uint8_t* bytes, int length) override;

private:
    struct Lookup;
    // On the owner window's thread: the result of the name lookup that this link started.
    void OnHostResolved(std::optional<in_addr> address, uint32_t port);
    // From now on the lookup under way reaches neither this link nor its window.
    void CancelLookup();
    // Lets the sender run (true) or stop (false).
    void SetRunning(bool run);
    void Queue(const std::vector<uint8_t>& message, int timeoutMs, uint32_t awaited);
    // Sends a datagram unless the link is being destroyed.
    bool SendDatagram(const std::vector<uint8_t>& message);
    void SenderLoop();
    void WaitLoop();
    bool SendFrontEntry();
    void QueueKeepaliveAndStatus();
    void RetryConnection();
    // Sends every whole queued message at once (before a goodbye).
    void FlushQueue();
    void StopWorkers();

    WindowHandle m_owner;
    Callbacks m_callbacks;
    std::thread m_sender, m_waiter;
    std::atomic<uint8_t> m_slot{0};
    std::atomic<bool> m_session{false};
    std::atomic<int64_t> m_lastStatus;
    int64_t m_lastKeepalive; // sender thread only
    std::atomic<bool> m_connecting{false}; // a connection request is to be repeated
    std::atomic<int64_t> m_lastConnectionRequest;
    CSafeBuffer m_queue;

    CReplyWait m_wait; // pacing of the sender and the wait thread
    std::mutex m_runLock;
    std::condition_variable m_runChanged;
    bool m_run = false; // the link should send
    bool m_stopping = false;

    std::mutex m_sendLock; // one send or close of the socket at a time
    bool m_closing = false;
    std::string m_peerHost; // dotted address of the peer once set (under m_sendLock)
    uint32_t m_peerPort = 0;

    std::shared_ptr<Lookup> m_lookup; // the name lookup under way, owner window's thread only
};

} // namespace talvo
