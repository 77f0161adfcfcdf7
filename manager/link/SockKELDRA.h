#pragma once
// One site's UDP link to its KELDRA controller: a send queue drained by a send thread, a reply
// watchdog thread that reports missing replies, and the socket's receive thread that checks
// incoming frames, keeps the controller's records and notifies the owner.
// Idle threads sleep on condition variables until the next message is due, so a quiet link
// costs nothing between its keepalives.
#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Dispatcher.h"
#include "common/WinSockWrapper.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/link/KeldraSendQueue.h"
#include "manager/link/NoticeChannel.h"
#include "manager/link/WakeToken.h"

class CSockKELDRA : public CWinSockWrapper {
public:
    using StatusRecord = talvo::keldra::StatusRecord;
    using SystemTypeBytes = std::array<uint8_t, talvo::keldra::kSystemTypeBytes>;

    // Keepalive every 3 s, a status request after 10 s without status, lost after the fifth miss.
    static constexpr std::chrono::milliseconds kKeepaliveInterval{3000};
    static constexpr int64_t kStatusIntervalSeconds = 10;
    static constexpr int kMissesBeforeLost = 4;
    // Pause between two messages, and the wait after a message that awaits no reply.
    static constexpr std::chrono::milliseconds kMessageGap{10};
    static constexpr std::chrono::milliseconds kNoReplyWait{100};
    static constexpr std::chrono::milliseconds kSendDoneGrace{1000};
    static constexpr size_t kMaxRecentEvents = 40;

    // Notices go to the handler on the dispatcher's thread.
    CSockKELDRA(talvo::IDispatcher& dispatcher, talvo::keldra::CNoticeChannel::Handler onNotice,
                const talvo::keldra::IErrorWatchSettings& errorWatch);
    ~CSockKELDRA() override;

    using CWinSockWrapper::Connect;
    // Closes the link, splits the address, opens the socket, sets the peer, starts the send and
    // watchdog threads the first time, and lets the send thread run. False for an empty host,
    // a port above 65535 or an address that does not resolve; nothing is sent then.
    bool Connect(const std::string& address);
    // Sends the disconnect message when connected, stops the send thread at its next turn,
    // empties the queue, forgets the controller's records and closes the socket. Keepalive
    // misses and the failure-reported flag are kept.
    void Close();
    // Sends the disconnect message directly (not queued) when connected.
    void SendDisconnectIfConnected();

    void QueueConnectionRequest();
    // Queues a status request unless one is already queued or awaiting its reply.
    void QueueStatusRequest();
    void QueueMemoryWrite(uint32_t address, uint8_t data);

    bool IsConnected() const;
    uint8_t GetSlotNumber() const;
    uint32_t GetVersion() const;
    SystemTypeBytes GetSystemType() const;
    StatusRecord GetPreviousRecord() const;
    StatusRecord GetCurrentRecord() const;
    // Byte 0 of the previous and current records doubles as the link marker.
    void SetLinkMarkers(uint8_t previous, uint8_t current);
    // Stores a changed motor control byte in the current record (commands build on it).
    void SetMotorControl(uint8_t value);
    int GetKeepaliveMisses() const { return m_keepaliveMisses.load(); }
    bool GetFailureReported() const;
    uint32_t GetQueuedBytes() const { return m_queue.GetSize(); }
    // Time and text pairs, newest first; user-interface thread only.
    std::vector<std::string>& RecentEvents() { return m_recentEvents; }

protected:
    void OnDataReceived() override;

private:
    using Clock = std::chrono::steady_clock;

    void HandleFrame(const uint8_t* frame, const talvo::keldra::CheckedFrame& checked);
    void OnConnectionReply(const uint8_t* frame);
    void OnStatusReply(const uint8_t* frame);
    void ReportMissingReply(uint8_t code);
    void SendNotice(talvo::keldra::KeldraMessage message, int code, int argument, std::vector<uint8_t> bytes = {});

    void Queue(const std::vector<uint8_t>& message, uint32_t replyTimeoutMs, uint8_t replyCode);
    // A status request is no longer queued or awaiting its reply.
    void EndStatusRequest();
    void SendDirect(const std::vector<uint8_t>& message);
    // Writes a frame that goes out to the debug trace.
    static void TraceSent(const std::vector<uint8_t>& message);
    void WakeSendThread();

    bool StartThreads();
    void StopThreads();
    void SendThread();
    void WatchdogThread();
    void SendNextRecord();
    // Queues the keepalive and status request when due; returns when the next one is due.
    Clock::time_point QueueDueRequests(Clock::time_point now);
    // Sleeps until the deadline, a queued message, a change of the link or the stop.
    void IdleUntil(Clock::time_point deadline);
    // Waits on the token until woken() holds (checked under m_sync) or the deadline passes;
    // returns woken()'s last value.
    bool Await(talvo::keldra::CWakeToken& token, const std::function<bool()>& woken, Clock::time_point deadline);

    static int64_t SecondsSinceStart(Clock::time_point t);

    talvo::keldra::CNoticeChannel m_notices;
    const talvo::keldra::IErrorWatchSettings& m_errorWatch;
    talvo::keldra::CKeldraSendQueue m_queue;

    // Serialises the socket's open, connect, send and close between the user-interface
    // thread and the send thread.
    std::mutex m_socketLock;

    // The controller as last reported; shared by the receive thread and the other threads.
    mutable std::mutex m_stateLock;
    uint8_t m_slotNumber = 0;
    bool m_connected = false;
    bool m_failureReported = false;
    uint32_t m_version = 0;
    StatusRecord m_previous{};
    StatusRecord m_current{};
    SystemTypeBytes m_systemType{};
    int64_t m_lastStatusTime = 0; // whole seconds since system start

    std::atomic<int> m_keepaliveMisses{0};
    std::vector<std::string> m_recentEvents;

    // The four events of the link (link up, send done, await reply, reply received) and the
    // reply being awaited, guarded by m_sync. The send thread sleeps on m_sendWake, the
    // watchdog on m_watchWake; both are notified after the lock is released.
    std::mutex m_sync;
    talvo::keldra::CWakeToken m_sendWake;
    talvo::keldra::CWakeToken m_watchWake;
    bool m_stopping = false;
    bool m_linkUp = false;
    bool m_sendDone = false;
    bool m_awaitSet = false;
    bool m_replyReceived = false;
    bool m_wakeRequested = false;
    bool m_statusOutstanding = false; // a status request is queued or awaits its reply
    uint8_t m_awaitedCode = 0;
    uint8_t m_missingCode = 0; // the request whose reply did not come, for the watchdog
    Clock::time_point m_lastKeepalive = Clock::time_point::min();

    bool m_threadsStarted = false;
    std::thread m_sendThread;
    std::thread m_watchdogThread;
};
