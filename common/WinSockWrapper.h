#pragma once
// One IPv4 UDP socket to one peer, with a receive thread that buffers what arrives from that
// peer (datagrams from any other address or port are dropped).
// Owners derive from it and override the notifications, which run on the receive thread.
#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/SafeBuffer.h"

// Looks the host up by name (it may wait for a name server) and takes its first IPv4
// address: 0, or the lookup's error code. The lookup of talvo::ResolveIpv4 (HostResolver.h).
int ResolveIpv4(const std::string& host, in_addr* address);

class CWinSockWrapper : public CSafeBuffer {
public:
    // Error codes the wrapper sets itself (other codes are the system's errno values).
    enum : int {
        kErrAccess = 10013,        // a socket already exists
        kErrFault = 10014,         // no data or bad length
        kErrInvalid = 10022,       // port above 65535
        kErrNotSocket = 10038,     // no socket
        kErrIsConnected = 10056,   // already connected
        kErrNotConnected = 10057,  // not connected
    };
    enum Mode : int { kModeStream = 1, kModeDatagram = 2 };
    // Sockets leave this many of the process's descriptors free for its files, log and
    // transfers: a socket that would take one of them fails with EMFILE instead (0: none kept).
    static void KeepDescriptorsFree(std::size_t count);
    enum State : int { kStateNone = 0, kStateClosing = 1, kStateOpen = 2, kStatePeerSet = 3, kStateListening = 4 };
    enum LoopState : int { kLoopStopped = 0, kLoopEnding = 1, kLoopRunning = 2 };

    CWinSockWrapper();
    ~CWinSockWrapper() override;

    bool CreateUdp();
    bool Connect(const std::string& host, uint32_t port);
    // Bytes sent, 0 while a datagram link has no data flag, or -1 on failure.
    int Send(int length, const void* bytes);
    void Close();

    int GetLastError() const { return m_lastError.load(); }
    int GetState() const { return m_state.load(); }
    int GetMode() const { return m_mode; }
    bool GetDataFlag() const { return m_dataFlag.load(); }
    int GetReceiveLoopState() const;
    // Number of receive threads started over the object's life (for tests and diagnostics).
    int GetReceiveThreadStarts() const { return m_threadStarts.load(); }
    sockaddr_in GetPeerAddress() const;
    // Sender of the last datagram; meaningful inside OnPreReceive/OnDataReceived.
    sockaddr_in GetSourceAddress() const;

protected:
    // Called on the receive thread after new bytes were appended to the buffer.
    virtual void OnDataReceived() {}
    // Called on the receive thread with each datagram; true means handled, not buffered.
    virtual bool OnPreReceive(const uint8_t* /*bytes*/, int /*length*/) { return false; }
    // Called on the receive thread when its loop ended on its own while the socket was in use.
    virtual void OnClosed(int /*kind*/) {}

    // Derived destructors call this first so that no notification reaches a half-destroyed owner.
    // It joins the receive threads: a notification that blocks on the caller's thread
    // (a dispatcher send to the loop that is destroying the owner) must be cut short first.
    void StopReceiving();

    // For owners that read the socket themselves, from one loop over many sockets: Send no
    // longer starts a receive thread, and ReceiveFromPeer takes the next waiting datagram.
    void ReceiveWithoutThread() { m_ownerReceives = true; }
    // Takes one waiting datagram without blocking: its length, 0 for a datagram to ignore
    // (empty, or not from the peer), -1 when nothing more is waiting or the socket failed.
    int ReceiveFromPeer(uint8_t* buffer, int size);
    int GetSocketHandle() const { return m_socket.load(); }

private:
    bool IsFromPeer(const sockaddr_in& from) const;  // caller holds m_threadLock

    struct ReceiveContext;
    void ReceiveLoop(std::shared_ptr<ReceiveContext> ctx);
    void ReapFinishedThreads();

    std::atomic<int> m_socket{-1};
    int m_mode = kModeStream;
    std::atomic<int> m_state{kStateNone};
    sockaddr_in m_peer{};
    sockaddr_in m_source{};
    std::atomic<bool> m_dataFlag{false};
    std::atomic<int> m_lastError{0};
    std::atomic<int> m_receiveSize{0};  // read by a receive thread as it starts, while the owner may open the next socket
    std::atomic<int> m_threadStarts{0};
    bool m_ownerReceives = false;

    mutable std::mutex m_threadLock;  // guards the contexts below and the peer/source addresses
    std::shared_ptr<ReceiveContext> m_current;
    std::vector<std::shared_ptr<ReceiveContext>> m_retired;
};
