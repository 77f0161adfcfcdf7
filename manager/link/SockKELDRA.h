#pragma once
// One site's UDP link to its KELDRA controller: a send queue, the reply awaited for the message
// last sent, the keepalive and status schedule, and the parsing of incoming frames, which keeps
// the controller's records and notifies the owner.
// The link owns no thread: it runs in short turns on the shared link engine, which reads its
// socket and keeps its due times with those of every other link. Each notice is handed to the
// owner's dispatcher together with the link's state at that moment, and while the owner
// handles it the link's getters (on that thread) show that state, so the owner sees every
// change in order even when the link has moved on since.
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Dispatcher.h"
#include "common/WinSockWrapper.h"
#include "manager/link/ErrorWatchSettings.h"
#include "manager/link/HostLookup.h"
#include "manager/link/KeldraAddress.h"
#include "manager/link/KeldraProtocol.h"
#include "manager/link/KeldraSendQueue.h"
#include "manager/link/LinkEngine.h"
#include "manager/link/LinkHealth.h"
#include "manager/link/NoticeChannel.h"

class CSockKELDRA : public CWinSockWrapper, private talvo::keldra::CLinkEngine::IClient {
public:
    using StatusRecord = talvo::keldra::StatusRecord;
    using SystemTypeBytes = std::array<uint8_t, talvo::keldra::kSystemTypeBytes>;
    using Clock = std::chrono::steady_clock;

    // Keepalive every 3 s, a status request after 10 s without status, lost after the fifth miss.
    static constexpr std::chrono::milliseconds kKeepaliveInterval{3000};
    static constexpr int64_t kStatusIntervalSeconds = 10;
    static constexpr int kMissesBeforeLost = 4;
    // Pause between two messages, and the wait after a message that awaits no reply.
    static constexpr std::chrono::milliseconds kMessageGap{10};
    static constexpr std::chrono::milliseconds kNoReplyWait{100};
    static constexpr size_t kMaxRecentEvents = 40;

    // What the link looked like when it raised a notice.
    struct Snapshot {
        StatusRecord previous{};
        StatusRecord current{};
        SystemTypeBytes systemType{};
        uint32_t version = 0;
        uint8_t slotNumber = 0;
        bool connected = false;
        bool failureReported = false;
        int localFailure = 0;
    };

    // Notices go to the handler on the dispatcher's thread. Without an engine the link runs on
    // the process's shared one.
    CSockKELDRA(talvo::IDispatcher& dispatcher, talvo::keldra::CNoticeChannel::Handler onNotice,
                const talvo::keldra::IErrorWatchSettings& errorWatch,
                std::shared_ptr<talvo::keldra::CLinkEngine> engine = nullptr);
    // Construct and destroy on the dispatcher's thread; a notice still on its way is dropped.
    ~CSockKELDRA() override;

    // How long a host name's lookup may take before the name counts as not found.
    static constexpr std::chrono::milliseconds kNameLookupTimeout{5000};

    using CWinSockWrapper::Connect;
    // Closes the link, splits the address, opens the socket, sets the peer and lets the link
    // send. False for an empty host, a port above 65535 or an address that does not resolve;
    // nothing is sent then, and GetAddressProblem says which of these it was.
    // A host name (not a dotted IPv4 address) is looked up off this thread first: the call
    // starts the lookup and returns false at once; when the answer comes, the lookup-done
    // handler runs and the next Connect to that address uses it (a name that was not found,
    // or not within kNameLookupTimeout, is HostNotFound).
    bool Connect(const std::string& address);
    // Runs on this thread when a lookup started by Connect has its answer.
    void SetLookupDone(std::function<void()> done) { m_lookupDone = std::move(done); }
    // Whether a host name is being looked up for Connect.
    bool LookingUp() const { return m_lookup.Running(); }
    // Why the last Connect failed (None after a success or another kind of failure).
    // User-interface thread.
    talvo::keldra::AddressProblem GetAddressProblem() const { return m_addressProblem; }
    // Sends the disconnect message when connected, stops sending, empties the queue, forgets
    // the controller's records and closes the socket. Keepalive misses and the
    // failure-reported flag are kept.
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
    // The error with which this computer could not open the socket or send the last message
    // (no free local UDP port, no descriptor left, no buffer); 0 when the last one went out.
    int GetLocalFailure() const;
    // True for the errors that mean this computer, not the controller, is short of something.
    static bool IsLocalResourceError(int error);
    uint32_t GetQueuedBytes() const { return m_queue.GetSize(); }
    // The link's health now, from the traffic so far (any thread). localDay: LocalDayToday(),
    // taken once by a caller that asks many links.
    talvo::keldra::LinkHealthFigures GetHealth(int localDay) const;
    talvo::keldra::LinkHealthFigures GetHealth() const { return GetHealth(talvo::keldra::LocalDayToday()); }
    // Time and text pairs, newest first; user-interface thread only.
    std::vector<std::string>& RecentEvents() { return m_recentEvents; }

private:
    // Where the sending stands: waiting for a reply, waiting after a message that awaits
    // none, or free to send once the gap after the last message has passed.
    enum class Phase { Ready, AwaitReply, NoReplyWait };
    struct NoticeTarget;
    struct HandedNotice;

    Clock::time_point OnReadable(Clock::time_point now) override;
    Clock::time_point OnTurn(Clock::time_point now) override;

    // Engine thread, m_lock held.
    Clock::time_point Step(Clock::time_point now);
    bool SendNextRecord();
    Clock::time_point QueueDueRequests(Clock::time_point now);
    void HandleFrame(const uint8_t* frame, const talvo::keldra::CheckedFrame& checked);
    void OnConnectionReply(const uint8_t* frame);
    void OnStatusReply(const uint8_t* frame);
    void ReportMissingReply(uint8_t code);
    void Raise(talvo::keldra::KeldraMessage message, int code, int argument, std::vector<uint8_t> bytes = {});

    // m_lock held.
    void QueueLocked(const std::vector<uint8_t>& message, uint32_t replyTimeoutMs, uint8_t replyCode);
    bool QueueStatusRequestLocked();
    void SendDirectLocked(const std::vector<uint8_t>& message);
    // Writes a frame that goes out to the debug trace.
    static void TraceSent(const std::vector<uint8_t>& message);
    static int64_t SecondsSinceStart(Clock::time_point t);

    // The state handed with the notice being handled on this thread, or null.
    Snapshot* Handling() const;
    void Deliver(const HandedNotice& handed, NoticeTarget& target);

    talvo::IDispatcher& m_dispatcher;
    const talvo::keldra::IErrorWatchSettings& m_errorWatch;
    std::shared_ptr<talvo::keldra::CLinkEngine> m_engine;
    talvo::keldra::CLinkEngine::Handle m_handle = 0;
    std::shared_ptr<NoticeTarget> m_target;
    talvo::keldra::CKeldraSendQueue m_queue;

    // Everything below, the socket's open, send and close included; shared by the
    // user-interface thread and the engine thread.
    mutable std::mutex m_lock;
    uint8_t m_slotNumber = 0;
    bool m_connected = false;
    bool m_failureReported = false;
    int m_localFailure = 0;
    uint32_t m_version = 0;
    StatusRecord m_previous{};
    StatusRecord m_current{};
    SystemTypeBytes m_systemType{};
    int64_t m_lastStatusTime = 0; // whole seconds since system start
    bool m_linkUp = false;
    bool m_statusOutstanding = false; // a status request is queued or awaits its reply
    bool m_statusAfterWrite = false;  // a write was answered while a request was outstanding
    Phase m_phase = Phase::Ready;
    Clock::time_point m_phaseUntil{}; // end of the reply wait, of the no-reply wait, or of the gap
    uint8_t m_awaitedCode = 0;        // cleared when the reply comes
    uint8_t m_sentCode = 0;           // the request whose reply the current wait is for
    Clock::time_point m_lastKeepalive = Clock::time_point::min();
    talvo::keldra::CLinkHealth m_health;

    talvo::keldra::AddressProblem m_addressProblem = talvo::keldra::AddressProblem::None;
    // The name lookup for Connect, and its answer until a Connect uses it (user-interface thread).
    struct NameAnswer {
        std::string host;
        bool found = false;
        in_addr address{};
    };
    talvo::keldra::CHostLookup m_lookup{m_dispatcher};
    std::string m_lookingUp;
    std::optional<NameAnswer> m_nameAnswer;
    std::function<void()> m_lookupDone;
    std::atomic<int> m_keepaliveMisses{0};
    std::vector<std::string> m_recentEvents;

    // The notice being handled: set and read only on the thread that handles it.
    std::atomic<std::thread::id> m_handlingOn{};
    Snapshot* m_handling = nullptr;
};
