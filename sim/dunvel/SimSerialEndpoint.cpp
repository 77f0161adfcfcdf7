/*
 * Plays the controller's serial line on a pseudo-terminal. A background thread reads bytes from
 * the master side and passes them to the request reader, or to the boot loader once the start
 * sequence has been seen, and writes the answers back paced to the set baud. Frames pushed from
 * other threads are queued under m_pushLock and sent when the eventfd wakes the thread. m_rxFree
 * and m_txFree track when each direction of the line is free, so an answer leaves only after its
 * request has fully arrived. Boot mode ends once no boot byte comes within the idle time.
 */
#include "sim/dunvel/SimSerialEndpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace talvo::sim {

namespace {
const uint8_t kNoise[] = {0x00, 0x55, 0xAA};
}

CSimSerialEndpoint::CSimSerialEndpoint(CSimController& controller, CSimBootLoader& bootLoader)
    : m_controller(controller), m_bootLoader(bootLoader) {}

CSimSerialEndpoint::~CSimSerialEndpoint() {
    Stop();
}

bool CSimSerialEndpoint::Start() {
    Stop();
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name, sizeof(name)) != 0) {
        Stop();
        return false;
    }
    m_devicePath = name;
    // The slave side is put into raw mode so the terminal neither translates nor echoes the bytes
    // exchanged through DevicePath.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    termios tio{};
    if (m_slave < 0 || m_wake < 0 || ::tcgetattr(m_slave, &tio) != 0) {
        Stop();
        return false;
    }
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_reader.Reset();
    m_bootMode = false;
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CSimSerialEndpoint::Stop() {
    m_running = false;
    Wake();
    if (m_thread.joinable()) m_thread.join();
    for (int* fd : {&m_master, &m_slave, &m_wake}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void CSimSerialEndpoint::Wake() {
    if (m_wake < 0) return;
    uint64_t one = 1;
    ssize_t ignored = ::write(m_wake, &one, sizeof(one));
    (void)ignored;
}

void CSimSerialEndpoint::Push(const std::vector<uint8_t>& bytes) {
    {
        std::lock_guard<std::mutex> guard(m_pushLock);
        m_pushed.push_back(bytes);
    }
    Wake();
}

CSimSerialEndpoint::Clock::duration CSimSerialEndpoint::ByteTime() const {
    int baud = m_baud.load();
    if (baud <= 0) return Clock::duration::zero();
    // A byte takes ten bit times. At 9600 baud, 10,000,000,000 / 9600 is about 1,041,666 ns, so
    // roughly 1.04 ms per byte.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL / baud));
}

void CSimSerialEndpoint::WriteRaw(const uint8_t* bytes, size_t n) {
    size_t done = 0;
    while (done < n && m_running) {
        ssize_t r = ::write(m_master, bytes + done, n - done);
        if (r > 0) {
            done += static_cast<size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            // Nobody drains the line (the utility is away and its buffer is full): the rest is lost.
            if (r < 0 && errno == EAGAIN) {
                pollfd p{m_master, POLLOUT, 0};
                // Waits up to 200 ms for room on the line, then gives up on the rest.
                if (::poll(&p, 1, 200) > 0) continue;
            }
            return;
        }
    }
}

void CSimSerialEndpoint::Send(const std::vector<uint8_t>& reply, bool atOnce) {
    std::vector<uint8_t> bytes;
    // With garbage on, the noise bytes go before every reply and are paced like the reply itself.
    if (m_garbage) bytes.assign(std::begin(kNoise), std::end(kNoise));
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    const auto byteTime = ByteTime();
    // A new answer cannot start before the previous one has left the line.
    auto start = std::max(Clock::now(), m_txFree);
    // Boot loader answers always go out in one write. Other answers do so only when pacing and
    // splitting are both off.
    if (atOnce || (byteTime == Clock::duration::zero() && !m_split)) {
        // Several bytes in one write: they arrive together once the last one has crossed the line.
        m_txFree = start + byteTime * static_cast<int>(bytes.size());
        std::this_thread::sleep_until(m_txFree);
        WriteRaw(bytes.data(), bytes.size());
        return;
    }
    for (size_t i = 0; i < bytes.size() && m_running; ++i) {
        // A byte is handed over when its last bit would have arrived.
        auto due = byteTime == Clock::duration::zero() ? Clock::now() + std::chrono::milliseconds(1)
                                                       : start + byteTime * static_cast<int>(i + 1);
        std::this_thread::sleep_until(due);
        WriteRaw(&bytes[i], 1);
        m_txFree = due;
    }
}

void CSimSerialEndpoint::TakeByte(uint8_t byte, Clock::time_point readAt) {
    // The byte arrives once the line has carried it after the bytes before it.
    const auto byteTime = ByteTime();
    // Bytes read together arrive one byte time apart: three bytes read at time t, at 1 ms per
    // byte, arrive at t+1, t+2 and t+3 ms.
    m_rxFree = std::max(m_rxFree, readAt) + byteTime;
    const auto arrived = m_rxFree;
    if (m_bootMode) {
        // Each boot byte resets the idle countdown that Run checks.
        m_lastBootByte = Clock::now();
        std::vector<uint8_t> answer = m_bootLoader.Feed(byte);
        if (!answer.empty()) {
            std::this_thread::sleep_until(arrived);
            Send(answer, true);
        }
        return;
    }
    std::vector<uint8_t> frame;
    switch (m_reader.Feed(byte, &frame)) {
    case CSimRequestReader::Event::StartSequence: {
        m_bootMode = true;
        m_lastBootByte = Clock::now();
        std::vector<uint8_t> ready = m_bootLoader.Enter();
        // The ready answer waits until the last byte of the start sequence would have crossed the
        // line.
        std::this_thread::sleep_until(arrived);
        if (!ready.empty()) Send(ready, true);
        break;
    }
    case CSimRequestReader::Event::Frame:
        std::this_thread::sleep_until(arrived);
        for (const auto& reply : m_controller.HandleFrame(frame.data(), frame.size()))
            Send(reply, false);
        break;
    case CSimRequestReader::Event::None:
        break;
    }
}

void CSimSerialEndpoint::Run() {
    uint8_t chunk[4096];
    while (m_running) {
        int timeout = -1;
        if (m_bootMode) {
            // The poll timeout is the time left before the boot idle limit, plus one millisecond,
            // so that the check after poll finds the limit has passed.
            auto left = m_lastBootByte + std::chrono::milliseconds(m_bootIdleMs.load()) - Clock::now();
            timeout = static_cast<int>(
                std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
        }
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_master, POLLIN, 0}};
        int r = ::poll(fds, 2, timeout);
        if (!m_running) break;
        if (fds[0].revents) {
            uint64_t value;
            ssize_t ignored = ::read(m_wake, &value, sizeof(value));
            (void)ignored;
            std::vector<std::vector<uint8_t>> pushed;
            {
                std::lock_guard<std::mutex> guard(m_pushLock);
                // The queue is swapped out under the lock, so Push is not blocked while these
                // frames are paced out.
                pushed.swap(m_pushed);
            }
            for (const auto& bytes : pushed)
                Send(bytes, false);
        }
        if (r > 0 && (fds[1].revents & POLLIN)) {
            ssize_t n = ::read(m_master, chunk, sizeof(chunk));
            auto readAt = Clock::now();
            for (ssize_t i = 0; i < n && m_running; ++i)
                TakeByte(chunk[i], readAt);
        }
        // Leaving boot mode clears the reader so that frame parsing starts fresh, then calls the
        // boot-exit callback if one is set.
        if (m_bootMode && Clock::now() - m_lastBootByte >= std::chrono::milliseconds(m_bootIdleMs.load())) {
            m_bootMode = false;
            m_reader.Reset();
            if (m_onBootExit) m_onBootExit();
        }
    }
}

} // namespace talvo::sim
