/*
 * Checks the serial port and the port registry against pseudo-terminals. Each port test builds a
 * PortFixture, which registers the fixture's pty as the only device of the process-wide registry,
 * points the port at it and records every message the port posts to a window on the fixture's
 * event loop. Tests drive the port from this thread, then either read the far end through CPtyPeer
 * or run the loop until the expected notice arrives. Exclusive-mode checks open the device from
 * outside the port, through a child that drops its rights when the test runs as root. The registry
 * test builds its own fake sysfs and dev folders of symlinks.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "common/EventLoop.h"
#include "utility/link/DunvelFrame.h"
#include "utility/link/PortRegistry.h"
#include "utility/link/SerialPort.h"
#include "utility/link/tests/PtyPeer.h"
#include "utility/link/tests/TempFolder.h"

using namespace talvo;
using namespace talvo::testkit;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {
// Only the named devices are ports in this test (no sysfs ports of the machine).
int UseOnly(const CTempFolder& empty, const std::vector<std::string>& devices, const std::string& device) {
    // Pointing the system folder at an empty temp folder keeps every real tty of the machine out
    // of the list, so only the configured devices get numbers; this changes the process-wide
    // registry, and each later fixture overwrites it in turn.
    CPortRegistry::Instance().SetSystemFolders(empty.Path(), "/dev");
    CPortRegistry::Instance().SetConfiguredDevices(devices);
    return CPortRegistry::Instance().NumberOf(device);
}

// Members are built in declaration order: the peer exists before the constructor asks for its
// path, and the loop exists before the window made on it. Destruction runs in reverse, so the port
// goes before the window it posts to and before the pty it holds.
struct PortFixture {
    CTempFolder folder;
    CPtyPeer peer;
    CEventLoop loop;
    std::vector<std::pair<MessageId, std::pair<uintptr_t, intptr_t>>> messages;
    // Each posted message is kept with its id and both parameters, so tests can check counts and
    // the values of the first or last notice.
    WindowHandle window = CMessageWindow::Create(loop, [this](MessageId m, uintptr_t w, intptr_t l) {
        messages.push_back({m, {w, l}});
    });
    CSerialPort port;
    int number = 0;

    // Number, owner window and writer poll interval are all set before any Open; tests that change
    // the number or line settings do so on this same port object.
    PortFixture() {
        number = UseOnly(folder, {peer.Path()}, peer.Path());
        port.SetPortNumber(number);
        port.SetOwnerWindow(window);
        port.SetWriterPollInterval(10);
    }
    int Count(MessageId id) const {
        int n = 0;
        for (const auto& m : messages)
            n += m.first == id;
        return n;
    }
};

// Opens the device as another, unprivileged program would (the superuser may override a
// terminal's exclusive mode, so a root test opens it from a child that gave up its rights):
// 0 when it opened, otherwise the error.
int OpenAsAnotherProgram(const std::string& device) {
    // Without root, a plain open answers directly: 0 on success, else the errno of the failed
    // open.
    if (::geteuid() != 0) {
        int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        int error = fd >= 0 ? 0 : errno;
        if (fd >= 0) ::close(fd);
        return error;
    }
    // The child below runs without the owner's rights, so the device is first made readable and
    // writable for everyone.
    if (::chmod(device.c_str(), 0666) != 0) return errno;
    pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, because after setuid to a non-root id the process can no
        // longer change its group; exit code 255 marks a failed drop.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
        int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    // The child's errno comes back as its exit status, which keeps only the low 8 bits; -1 means
    // fork or wait failed or the child did not exit normally.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int ExclusiveMode(int fd) {
    int exclusive = -1;
    // TIOCGEXCL stores 1 or 0; -1 here means the ioctl itself failed.
    return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 ? exclusive : -1;
}

double CpuSeconds() {
    timespec ts{};
    // Process CPU time counts every thread, so a reader thread spinning in the background shows up
    // in this figure.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
} // namespace

TEST(SerialPort, OpenReportsWhyAPortCannotBeUsed) {
    PortFixture f;
    ASSERT_TRUE(f.peer.Ok());
    struct Row {
        const char* name;
        int number;
        uint32_t baud;
        bool busy;
        int result;
    } rows[] = {
        {"a free device opens", f.number, 9600, false, CSerialPort::kOpened},
        {"a number without a device cannot be opened", 250, 9600, false, CSerialPort::kCannotOpen},
        {"a device held by another program cannot be opened", f.number, 9600, true, CSerialPort::kCannotOpen},
        {"a baud rate the line cannot take is refused", f.number, 12345, false, CSerialPort::kSettingsRefused},
    };
    // Each row reuses the same port and closes it at the end, so the next row starts closed; the
    // holder is released only after that close.
    for (const Row& row : rows) {
        int holder = -1;
        if (row.busy) {
            holder = ::open(f.peer.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            // The holder takes an exclusive flock on the device, and the row expects Open to fail
            // while that lock is held.
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        f.port.SetPortNumber(row.number);
        f.port.SetLineSettings(SerialLineSettings{row.baud, 8, 0, 0, 0});
        // A refused rate must give kSettingsRefused, distinct from kCannotOpen, and leave the port
        // closed, as the IsOpen check below demands.
        EXPECT_EQ(f.port.Open(), row.result) << row.name;
        EXPECT_EQ(f.port.IsOpen(), row.result == CSerialPort::kOpened) << row.name;
        f.port.Close();
        if (holder >= 0) ::close(holder);
    }
}

TEST(SerialPort, AnOpenPortIsHeldExclusivelyUntilItCloses) {
    PortFixture f;
    ASSERT_TRUE(f.peer.Ok());
    // The watcher is opened before the port, so exclusive mode set later does not shut it out, and
    // it can query the mode through ExclusiveMode throughout.
    int watcher = ::open(f.peer.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_EQ(ExclusiveMode(watcher), 0);
    ASSERT_EQ(OpenAsAnotherProgram(f.peer.Path()), 0) << "a free device opens for anyone";

    ASSERT_EQ(f.port.Open(), CSerialPort::kOpened);
    EXPECT_EQ(ExclusiveMode(watcher), 1) << "the open port is in exclusive mode";
    // EBUSY is what open returns for a tty in exclusive mode to a process without override rights.
    EXPECT_EQ(OpenAsAnotherProgram(f.peer.Path()), EBUSY) << "another program cannot open the held port";
    f.port.Close();
    EXPECT_EQ(ExclusiveMode(watcher), 0) << "closing gives the exclusive mode back";
    EXPECT_EQ(OpenAsAnotherProgram(f.peer.Path()), 0) << "the closed port opens for others again";

    // Another program holds the device in exclusive mode: the port is refused, whatever our rights.
    ASSERT_EQ(::ioctl(watcher, TIOCEXCL), 0);
    // Here the watcher itself set exclusive mode; the port's open must fail even when the test
    // runs as root.
    EXPECT_EQ(f.port.Open(), CSerialPort::kCannotOpen);
    EXPECT_FALSE(f.port.IsOpen());
    ASSERT_EQ(::ioctl(watcher, TIOCNXCL), 0);
    EXPECT_EQ(f.port.Open(), CSerialPort::kOpened) << "once the other program let go";
    f.port.Close();
    ::close(watcher);
}

TEST(SerialPort, QueuedFramesGoOutInOrderAtLeast100msApart) {
    PortFixture f;
    ASSERT_EQ(f.port.Open(), 1);
    const Bytes frame = BuildReadAllRequest();
    auto queuedAt = Clock::now();
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(f.port.Enqueue(frame.data(), static_cast<int>(frame.size()), 0, 0), 1);
    // Four 6-byte frames make 24 bytes; the 10 s limit only bounds a failing run.
    Bytes all = f.peer.Read(4 * frame.size(), 10s);
    auto lastAt = Clock::now();
    ASSERT_EQ(all.size(), 4 * frame.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Bytes(all.begin() + 6 * i, all.begin() + 6 * (i + 1)), frame);
    EXPECT_GE(lastAt - queuedAt, 300ms) << "three pauses of at least 100 ms lie between four frames";
    f.port.Close();
    // After Close, Enqueue returns 0 instead of queueing.
    EXPECT_EQ(f.port.Enqueue(frame.data(), 6, 0, 0), 0) << "a closed port queues nothing";
}

TEST(SerialPort, AnUnansweredFrameIsReportedOnceAndAnAnsweredOneNever) {
    PortFixture f;
    ASSERT_EQ(f.port.Open(), 1);
    const Bytes frame = BuildReadAllRequest();
    // The third argument, 300, is the wait for an answer, and the fourth names the awaited
    // command.
    ASSERT_EQ(f.port.Enqueue(frame.data(), 6, 300, DEF_DUNVEL_CMD_READALL), 1);
    ASSERT_EQ(f.peer.Read(6, 10s).size(), 6u);
    // The timeout notice carries the port number as its first parameter and the awaited command as
    // its second, as the last message shows below.
    EXPECT_TRUE(f.loop.runUntil([&] { return f.Count(RWM_SERIALPORT__RXTIMEOUT) == 1; }, 10s));
    EXPECT_EQ(f.messages.back().second.first, static_cast<uintptr_t>(f.number));
    EXPECT_EQ(f.messages.back().second.second, DEF_DUNVEL_CMD_READALL);

    ASSERT_EQ(f.port.Enqueue(frame.data(), 6, 300, DEF_DUNVEL_CMD_READALL), 1);
    ASSERT_EQ(f.peer.Read(6, 10s).size(), 6u);
    // SignalReply with the awaited command ends the wait, which AwaitedNumber dropping to 0
    // confirms.
    f.port.SignalReply(DEF_DUNVEL_CMD_READALL);
    EXPECT_EQ(f.port.AwaitedNumber(), 0u);
    // 700 ms is more than twice the 300 given at enqueue, so a timeout still armed would have
    // posted by now.
    f.loop.runFor(700ms);
    EXPECT_EQ(f.Count(RWM_SERIALPORT__RXTIMEOUT), 1) << "the answered frame was not reported";
}

TEST(SerialPort, ReceivedBytesReachTheOwnerWithPortAndCount) {
    PortFixture f;
    ASSERT_EQ(f.port.Open(), 1);
    f.peer.Write({1, 2, 3});
    // The bytes may arrive over more than one read, so the loop runs until all 3 are in the
    // receive buffer, and the count parameter is only checked to be at least 1.
    EXPECT_TRUE(f.loop.runUntil(
        [&] { return f.Count(RWM_SERIALPORT__RXDATA) > 0 && f.port.ReceiveBuffer().size() == 3; }, 10s));
    EXPECT_EQ(f.messages.front().second.first, static_cast<uintptr_t>(f.number));
    EXPECT_GE(f.messages.back().second.second, 1);
}

TEST(SerialPort, CloseOnTheWindowThreadNeverWaitsForAReaderWaitingForIt) {
    PortFixture f;
    ASSERT_EQ(f.port.Open(), 1);
    f.peer.Write({0xAA});
    // The window's thread (this one) does not run its loop: the reader stays blocked in its send.
    auto deadline = Clock::now() + 10s;
    // The buffer is polled without running the loop; a byte in it shows the reader has read, and
    // 20 ms more lets it reach the notice it cannot deliver.
    while (f.port.ReceiveBuffer().size() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    // Close runs on the window's thread while the reader waits for that thread; the test would
    // hang here if Close waited for the reader.
    f.port.Close();
    EXPECT_FALSE(f.port.IsOpen());
    // Running the loop now would deliver any notice still queued, and none may arrive.
    f.loop.runFor(20ms);
    EXPECT_EQ(f.Count(RWM_SERIALPORT__RXDATA), 0) << "the cancelled notice never arrives";
    EXPECT_EQ(f.port.Open(), 1) << "the port opens again";
}

TEST(SerialPort, AVanishedDeviceIsNeitherSpunOnNorWrittenTo) {
    PortFixture f;
    ASSERT_EQ(f.port.Open(), 1);
    // Closing both pty ends hangs up the line the port holds open.
    f.peer.Close();
    // The pause lets the reader meet the hang-up before CPU time is sampled.
    std::this_thread::sleep_for(50ms);
    double before = CpuSeconds();
    std::this_thread::sleep_for(300ms);
    // 0.15 s of CPU over 300 ms of wall time would mean the reader was busy half the time.
    EXPECT_LT(CpuSeconds() - before, 0.15) << "the reader waits instead of spinning on the hang-up";
    const Bytes frame = BuildReadAllRequest();
    // With the device gone, Write returns fewer bytes than asked.
    EXPECT_LT(f.port.Write(frame.data(), 6), 6);
    f.port.Close();
}

TEST(PortRegistry, ListsDevicesWithADriverInNaturalOrderUnderStableNumbers) {
    CTempFolder sysfs, dev;
    CPtyPeer ptys[4];
    // Fakes one sysfs tty: a folder with optional device/driver subfolders and an optional type
    // file, plus, when pty is at least 0, a symlink in the dev folder to that pty.
    auto makeTty = [&](const std::string& name, const char* type, bool driver, int pty) {
        std::string folder = sysfs.Path() + "/" + name;
        ::mkdir(folder.c_str(), 0755);
        if (driver) {
            ::mkdir((folder + "/device").c_str(), 0755);
            ::mkdir((folder + "/device/driver").c_str(), 0755);
        }
        if (type) std::ofstream(folder + "/type") << type << "\n";
        if (pty >= 0) {
            ASSERT_EQ(::symlink(ptys[pty].Path().c_str(), (dev.Path() + "/" + name).c_str()), 0);
        }
    };
    // ttyS3 has type 0, tty1 no driver and ttyUSB0 no node, and the asserts below list none of
    // them.
    makeTty("ttyS10", "4", true, 0);
    makeTty("ttyS2", "4", true, 1);
    makeTty("ttyS3", "0", true, 2);        // a UART slot without hardware
    makeTty("tty1", nullptr, false, 3);    // a virtual console
    makeTty("ttyUSB0", nullptr, true, -1); // no device node

    CPortRegistry registry;
    registry.SetSystemFolders(sysfs.Path(), dev.Path());
    // The nonexistent configured path is skipped; ptys[3] is listed after the system ports.
    registry.SetConfiguredDevices({"/nonexistent/ttyX", ptys[3].Path()});
    std::vector<uint8_t> numbers;
    EXPECT_EQ(registry.Enumerate(numbers), 3);
    // Natural order sorts ttyS2 before ttyS10 by number, not text, giving ttyS2 number 1, ttyS10
    // number 2 and the configured pty number 3.
    EXPECT_EQ(numbers, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(registry.DevicePath(1), ptys[1].Path()) << "ttyS2 comes before ttyS10";
    EXPECT_EQ(registry.DevicePath(2), ptys[0].Path());
    EXPECT_EQ(registry.DevicePath(3), ptys[3].Path()) << "configured devices follow the system's";

    // Closing ptys[1] leaves ttyS2's symlink dangling, so its device no longer exists.
    ptys[1].Close();
    EXPECT_EQ(registry.Enumerate(numbers), 2);
    EXPECT_EQ(numbers, (std::vector<uint8_t>{2, 3})) << "a vanished device is no longer listed";
    ::setenv(CPortRegistry::kEnvironmentVariable, (std::string("/nowhere:") + ptys[2].Path()).c_str(), 1);
    // The environment variable adds colon-separated paths; /nowhere is skipped and ptys[2] gets 4,
    // not the freed 1.
    EXPECT_EQ(registry.Enumerate(numbers), 3);
    ::unsetenv(CPortRegistry::kEnvironmentVariable);
    EXPECT_EQ(numbers, (std::vector<uint8_t>{2, 3, 4})) << "the vanished device keeps its number";
    EXPECT_EQ(registry.DevicePath(4), ptys[2].Path());

    // A system folder that cannot be read makes Enumerate return -1 rather than an empty list.
    registry.SetSystemFolders(sysfs.Path() + "/missing", dev.Path());
    EXPECT_EQ(registry.Enumerate(numbers), -1) << "an unreadable system list is reported";
}
