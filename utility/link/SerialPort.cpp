#include "utility/link/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "utility/link/ByteOrder.h"
#include "utility/link/PortRegistry.h"

namespace talvo {

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest a write waits for the system to take its bytes.
constexpr milliseconds kWriteLimit{5000};

// A program with the right to override exclusive mode still sees it set: a terminal in
// exclusive mode belongs to someone else, whatever our rights. None when the port is ours.
std::optional<CSerialPort::OpenFailure> TakeExclusive(int fd) {
    using Failure = CSerialPort::OpenFailure;
    struct stat st {};
    int exclusive = 0;
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return Failure::Other;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? Failure::Busy : Failure::Other;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) != 0) return Failure::Other;
    if (exclusive != 0) return Failure::Busy;
    if (::ioctl(fd, TIOCEXCL) != 0) return Failure::Other;
    return std::nullopt;
}

CSerialPort::OpenFailure FailureOfOpen(int error) {
    using Failure = CSerialPort::OpenFailure;
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return Failure::Absent;
    case EACCES:
    case EPERM:
        return Failure::Denied;
    case EBUSY:
        return Failure::Busy; // a terminal left in exclusive mode by another program
    default:
        return Failure::Other;
    }
}

template <typename Fn> bool StartThread(std::thread& thread, Fn fn) {
    try {
        thread = std::thread(fn);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}
} // namespace

CSerialPort::CSerialPort() {
    m_receive.reset(kBufferMinimum);
    m_queue.reset(kBufferMinimum);
}

CSerialPort::~CSerialPort() {
    Close();
}

void CSerialPort::SetIdleCallback(IdleCallback callback, int periodMs) {
    m_idleCallback = callback;
    m_idlePeriodMs = periodMs;
}

int CSerialPort::Open(WindowHandle owner) {
    Close();
    if (owner) m_owner = std::move(owner);
    m_wait.Reset();
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0 || !StartThread(m_writer, [this] { WriterLoop(); }) ||
        !StartThread(m_timeout, [this] { TimeoutLoop(); })) {
        Close();
        return kNoWorkers;
    }
    m_openFailure = OpenFailure::None;
    std::string device = CPortRegistry::Instance().DevicePath(m_portNumber);
    int fd = device.empty() ? -1 : ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) m_openFailure = device.empty() ? OpenFailure::Absent : FailureOfOpen(errno);
    // Only a terminal that nobody else holds is a port we may use; it is then held both
    // ways, by the lock and in exclusive mode, so no other program opens it meanwhile.
    if (fd >= 0) {
        if (std::optional<OpenFailure> failure = TakeExclusive(fd)) {
            m_openFailure = *failure;
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        Close();
        return kCannotOpen;
    }
    m_fd = fd;
    ::tcflush(m_fd, TCIOFLUSH);
    if (!ApplySettings()) {
        Close();
        return kSettingsRefused;
    }
    m_direction = 0;
    m_transmitterIdle = true;
    m_rxDataSend.Rearm();
    m_open = true;
    if (!StartThread(m_reader, [this] { ReaderLoop(); })) {
        Close();
        return kNoReader;
    }
    return kOpened;
}

void CSerialPort::StopThreads() {
    m_open = false;
    // A reader waiting for the owner window to take its bytes is released first, so that a
    // Close() on the window's own thread never waits for a thread that waits for it.
    m_rxDataSend.Cancel();
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        ssize_t ignored = ::write(m_wakeFd, &one, sizeof(one));
        (void)ignored;
    }
    m_wait.Stop();
    for (std::thread* t : {&m_reader, &m_writer, &m_timeout})
        if (t->joinable()) t->join();
}

void CSerialPort::Close() {
    StopThreads();
    if (m_fd >= 0) {
        SetModemLine(m_fd, TIOCM_DTR, false);
        ::tcflush(m_fd, TCIOFLUSH);
        // A pseudo-terminal keeps its mode after the last close: give it back explicitly.
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    m_receive.reset(kBufferMinimum);
    m_queue.reset(kBufferMinimum);
}

bool CSerialPort::ApplySettings() {
    return m_fd >= 0 && ApplyLineSettings(m_fd, m_line);
}

int CSerialPort::SetDirection(int direction) {
    if (!m_rs485 || direction == m_direction || m_fd < 0) return 0;
    m_direction = direction;
    std::this_thread::sleep_for(milliseconds(5));
    // RTS on while receiving, off while transmitting.
    bool ok = SetModemLine(m_fd, TIOCM_RTS, direction == 0);
    std::this_thread::sleep_for(milliseconds(5));
    return ok ? 1 : 0;
}

int CSerialPort::Read(uint8_t* buffer) {
    int queued = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &queued) != 0 || queued <= 0) return 0;
    ssize_t n = ::read(m_fd, buffer, std::min<size_t>(static_cast<size_t>(queued), kReadChunk));
    return n > 0 ? static_cast<int>(n) : 0;
}

int CSerialPort::Write(const uint8_t* bytes, int n) {
    if (!m_open || m_fd < 0 || bytes == nullptr || n <= 0) return 0;
    std::lock_guard<std::mutex> guard(m_writeLock);
    SetDirection(1);
    m_transmitterIdle = false;
    int written = 0;
    auto deadline = Clock::now() + kWriteLimit;
    while (written < n) {
        ssize_t r = ::write(m_fd, bytes + written, static_cast<size_t>(n - written));
        if (r > 0) {
            written += static_cast<int>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN) break; // the device is gone or failed: report what went out
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd fds[2] = {{m_fd, POLLOUT, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left)) <= 0 || fds[1].revents) break;
    }
    if (m_rs485) ::tcdrain(m_fd);
    SetDirection(0);
    m_transmitterIdle = true;
    return written;
}

int CSerialPort::Enqueue(const uint8_t* bytes, int n, int timeoutMs, uint32_t awaitedNumber) {
    if (!m_open || bytes == nullptr || n <= 0) return 0;
    std::vector<uint8_t> entry(kEntryHeader + static_cast<size_t>(n), 0);
    // Baud 0 keeps the current line settings; 8 data bits, one stop bit, no parity.
    entry[4] = 8;
    PutLe32(&entry[8], static_cast<uint32_t>(n));
    PutLe32(&entry[12], static_cast<uint32_t>(std::max(timeoutMs, 0)));
    PutLe32(&entry[16], awaitedNumber);
    std::memcpy(&entry[kEntryHeader], bytes, static_cast<size_t>(n));
    return m_queue.append(entry.data(), static_cast<uint32_t>(entry.size())) ? 1 : 0;
}

void CSerialPort::SignalReply(uint32_t number) {
    m_wait.Signal(number);
}

uint32_t CSerialPort::AwaitedNumber() const {
    return m_wait.Awaited();
}

void CSerialPort::ReaderLoop() {
    uint8_t chunk[kReadChunk];
    bool lineLost = false;
    while (m_open) {
        // A line that hung up (a removed adapter, a closed pseudo-terminal) is only waited on
        // for the close, instead of spinning on its endless hang-up events.
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_fd, POLLIN, 0}};
        int r = ::poll(fds, lineLost ? 1 : 2, -1);
        if (!m_open || fds[0].revents) break;
        if (r < 0) continue;
        int n = Read(chunk);
        if (n > 0) {
            m_receive.append(chunk, static_cast<uint32_t>(n));
            if (m_owner)
                m_rxDataSend.Send(m_owner, RWM_SERIALPORT__RXDATA, static_cast<uintptr_t>(m_portNumber),
                                  static_cast<intptr_t>(m_receive.size()));
        } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            lineLost = true;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
}

bool CSerialPort::SendFrontEntry() {
    uint8_t header[kEntryHeader];
    std::vector<uint8_t> frame;
    {
        auto lock = m_queue.lock();
        uint32_t size = m_queue.size();
        if (size <= kEntryHeader) return false;
        std::memcpy(header, m_queue.data(), kEntryHeader);
        uint32_t n = GetLe32(&header[8]);
        if (size < kEntryHeader + n) return false; // the rest of the entry is not in yet
        frame.assign(m_queue.data() + kEntryHeader, m_queue.data() + kEntryHeader + n);
        m_queue.consume(kEntryHeader + n);
    }
    const int timeoutMs = static_cast<int>(GetLe32(&header[12]));
    const SerialLineSettings remembered = m_line;
    Clock::time_point sentAt;
    {
        std::lock_guard<std::mutex> guard(m_portLock);
        m_wait.Arm(timeoutMs, GetLe32(&header[16]));
        const uint32_t baud = GetLe32(&header[0]);
        SerialLineSettings entryLine{baud, header[4], header[5], header[6], m_line.flowFlags};
        if (baud != 0 && !(entryLine == m_line)) {
            m_line = entryLine;
            ApplySettings();
        }
        Write(frame.data(), static_cast<int>(frame.size()));
        sentAt = Clock::now();
    }
    // The next frame goes when the reply is in or its time has run out, never sooner than
    // 100 ms after this one.
    m_wait.WaitDone(milliseconds(std::max(timeoutMs, kMinFrameGapMs)));
    auto earliest = sentAt + milliseconds(kMinFrameGapMs);
    if (Clock::now() < earliest) m_wait.Pause(std::chrono::duration_cast<milliseconds>(earliest - Clock::now()));
    if (!(m_line == remembered)) {
        std::lock_guard<std::mutex> guard(m_portLock);
        m_line = remembered;
        ApplySettings();
    }
    return true;
}

void CSerialPort::WriterLoop() {
    int idleMs = 0;
    for (;;) {
        if (SendFrontEntry()) {
            idleMs = 0;
        } else if (m_idleCallback) {
            idleMs += m_pollMs;
            if (idleMs >= m_idlePeriodMs) {
                idleMs = 0;
                m_idleCallback(this);
            }
        }
        if (!m_wait.Pause(milliseconds(m_pollMs.load()))) return;
    }
}

void CSerialPort::TimeoutLoop() {
    for (;;) {
        std::optional<uint32_t> missing = m_wait.WaitForReply();
        if (!missing) return;
        if (*missing > 0 && m_owner)
            m_owner->PostMessage(RWM_SERIALPORT__RXTIMEOUT, static_cast<uintptr_t>(m_portNumber),
                                 static_cast<intptr_t>(*missing));
        m_wait.MarkDone();
        if (!m_wait.Pause(milliseconds(1))) return;
    }
}

} // namespace talvo
