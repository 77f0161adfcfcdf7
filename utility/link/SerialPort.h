#pragma once
// One open serial port: a reader thread that collects received bytes and hands them to the
// owner window, a writer thread that sends queued frames one at a time and waits for each
// one's reply, and a time-out thread that reports a reply that did not come.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "utility/link/CommBuff.h"
#include "utility/link/MessageWindow.h"
#include "utility/link/ReplyWait.h"
#include "utility/link/SerialLine.h"

namespace talvo {

class CSerialPort {
public:
    enum OpenResult : int { kOpened = 1, kCannotOpen = -1, kSettingsRefused = -2, kNoReader = -3, kNoWorkers = -4 };
    // Why the last Open could not open the device (kCannotOpen).
    enum class OpenFailure { None, Absent, Denied, Busy, Other };
    static constexpr uint32_t kEntryHeader = 20; // send queue entry header
    static constexpr uint32_t kReadChunk = 1024; // most bytes one read takes
    static constexpr uint32_t kBufferMinimum = 8192;
    static constexpr int kMinFrameGapMs = 100; // the writer never sends the next frame sooner
    static constexpr int kDefaultPollMs = 100;

    using IdleCallback = void (*)(CSerialPort* port);

    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the device of the port number with the current line settings; null keeps the
    // current owner window. Closes first; on any failure everything is closed again.
    int Open(WindowHandle owner = nullptr);
    // Stops every thread of the port and closes the device; the buffers are emptied.
    void Close();
    bool ApplySettings();
    // RS-485 direction: 0 receive, 1 transmit; 0 when switching is off or nothing changes.
    int SetDirection(int direction);
    // Reads what the device holds, at most 1024 bytes.
    int Read(uint8_t* buffer);
    // Writes at once and waits until the system has taken the bytes; 0 when not open.
    int Write(const uint8_t* bytes, int n);
    // Queues a frame for the writer thread; 1, or 0 when the port is not open.
    int Enqueue(const uint8_t* bytes, int n, int timeoutMs, uint32_t awaitedNumber);

    // Ends the writer's wait when number is the awaited one (the frame parser calls this).
    void SignalReply(uint32_t number);
    uint32_t AwaitedNumber() const;

    bool IsOpen() const { return m_open.load(); }
    OpenFailure LastOpenFailure() const { return m_openFailure; }
    int PortNumber() const { return m_portNumber; }
    void SetPortNumber(int number) { m_portNumber = number; }
    const SerialLineSettings& LineSettings() const { return m_line; }
    void SetLineSettings(const SerialLineSettings& line) { m_line = line; }
    void SetRs485Switching(bool on) { m_rs485 = on; }
    void SetWriterPollInterval(int ms) { m_pollMs = ms; }
    void SetIdleCallback(IdleCallback callback, int periodMs);
    const WindowHandle& OwnerWindow() const { return m_owner; }
    // While the port is closed: the window that receives the port's messages.
    void SetOwnerWindow(WindowHandle owner) {
        if (!IsOpen()) m_owner = std::move(owner);
    }

    COMMBUFF& ReceiveBuffer() { return m_receive; }
    COMMBUFF& SendQueue() { return m_queue; }

private:
    void ReaderLoop();
    void WriterLoop();
    void TimeoutLoop();
    // Sends the front queue entry when it is whole; false when there was none.
    bool SendFrontEntry();
    void StopThreads();

    std::thread m_writer, m_timeout, m_reader;
    IdleCallback m_idleCallback = nullptr;
    int m_idlePeriodMs = 0;
    int m_portNumber = 1;
    SerialLineSettings m_line;
    COMMBUFF m_receive;
    COMMBUFF m_queue;

    CReplyWait m_wait; // pacing of the writer and the time-out thread

    std::mutex m_portLock;  // held by the writer while it changes the line and writes
    std::mutex m_writeLock; // one write on the line at a time
    std::atomic<int> m_pollMs{kDefaultPollMs};
    WindowHandle m_owner;
    CCancellableSend m_rxDataSend;
    int m_fd = -1;
    int m_wakeFd = -1; // readable once the port closes; wakes the reader and a waiting write
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_transmitterIdle{true};
    bool m_rs485 = false;
    int m_direction = 0;
    OpenFailure m_openFailure = OpenFailure::None;
};

} // namespace talvo
