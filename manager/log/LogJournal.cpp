#include "manager/log/LogJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/AtomicFile.h"

namespace talvo {
namespace {

constexpr auto kFlushInterval = std::chrono::milliseconds(200);
// Room kept on the disk ahead of the journal's end, taken again when half of it is used: a
// workbook save that fills the disk (it writes a whole new copy) leaves the journal room for
// its next few thousand events.
constexpr off_t kReserveAhead = 256 * 1024;

// Writes the bytes to "<journal>.damaged" (or ".damaged.2", ... when taken); the name, or ""
// when it could not be written.
std::string KeepAside(const std::string& path, const std::string& bytes) {
    for (int n = 1; n <= 999; ++n) {
        std::string aside = CLogJournal::DamagedPathFor(path) + (n == 1 ? "" : "." + std::to_string(n));
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        return WriteFileAtomically(aside, bytes) ? aside : std::string();
    }
    errno = EEXIST;
    return std::string();
}

bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadWhole(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = ::pread(fd, buffer, sizeof(buffer), static_cast<off_t>(bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

CLogJournal::~CLogJournal() {
    Close(false);
}

JournalOpen CLogJournal::Open(const std::string& path, std::vector<JournalEntry>& entries) {
    Close(false);
    entries.clear();
    {
        std::lock_guard<std::mutex> lock(m_writeLock);
        m_keptAside.clear();
    }
    auto fail = [&](int fd, const std::string& why) {
        std::lock_guard<std::mutex> lock(m_writeLock);
        m_lastError = path + ": " + why;
        if (fd >= 0) ::close(fd);
        return JournalOpen::Failed;
    };
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return fail(fd, std::strerror(errno));
    // One writer per day file: a second program logging into the same folder keeps out.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        fail(fd, "in use by another program");
        return JournalOpen::InUse;
    }
    std::string bytes;
    if (!ReadWhole(fd, bytes)) return fail(fd, std::strerror(errno));
    std::string good;
    if (!ReadJournalEntries(bytes, entries, good)) {
        // Part of it could not be read: the journal as found is kept before its good entries
        // replace it, so that nothing is lost that someone could still recover by hand.
        std::string aside = KeepAside(path, bytes);
        if (aside.empty()) return fail(fd, std::string("cannot keep the damaged journal aside: ") + std::strerror(errno));
        std::lock_guard<std::mutex> lock(m_writeLock);
        m_keptAside = aside;
    }
    // New entries go after the good ones.
    bool ok = good == bytes || (::pwrite(fd, good.data(), good.size(), 0) == ssize_t(good.size()) &&
                                ::ftruncate(fd, static_cast<off_t>(good.size())) == 0);
    if (!ok || ::lseek(fd, static_cast<off_t>(good.size()), SEEK_SET) < 0 || ::fdatasync(fd) != 0)
        return fail(fd, std::strerror(errno));
    m_path = path;
    m_fd = fd;
    m_end = static_cast<off_t>(good.size());
    m_reservedEnd = 0;
    ReserveAhead();
    m_dirty = false;
    {
        std::lock_guard<std::mutex> lock(m_flushLock);
        m_stopFlushing = false;
    }
    m_flusher = std::thread([this] { FlushLoop(); });
    return JournalOpen::Opened;
}

bool CLogJournal::Append(uint64_t index, const LogRow& row) {
    const std::string entry = EncodeJournalEntry(index, row);

    std::lock_guard<std::mutex> lock(m_writeLock);
    if (m_fd < 0) return false;
    if (!WriteAll(m_fd, entry)) {
        m_lastError = m_path + ": " + std::strerror(errno);
        // Part of the entry may be there; the next one goes after it (reading passes over it).
        m_end = ::lseek(m_fd, 0, SEEK_CUR);
        return false;
    }
    m_end += static_cast<off_t>(entry.size());
    if (m_reservedEnd - m_end < kReserveAhead / 2) ReserveAhead();
    m_dirty = true;
    return true;
}

void CLogJournal::ReserveAhead() {
    // Without room (a full disk, a file system that cannot reserve) the journal goes on as far
    // as the disk lets it.
    if (::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, m_end, kReserveAhead) == 0) m_reservedEnd = m_end + kReserveAhead;
}

bool CLogJournal::Clear() {
    std::lock_guard<std::mutex> lock(m_writeLock);
    if (m_fd < 0) return false;
    bool ok = ::ftruncate(m_fd, static_cast<off_t>(JournalMark().size())) == 0 &&
              ::lseek(m_fd, static_cast<off_t>(JournalMark().size()), SEEK_SET) >= 0;
    if (!ok) m_lastError = m_path + ": " + std::strerror(errno);
    // Cutting the file gave back the room reserved beyond it.
    m_end = static_cast<off_t>(JournalMark().size());
    m_reservedEnd = 0;
    ReserveAhead();
    m_dirty = true;
    return ok;
}

bool CLogJournal::Rename(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_writeLock);
    if (m_fd < 0 || ::rename(m_path.c_str(), path.c_str()) != 0) return false;
    m_path = path;
    return true;
}

void CLogJournal::Close(bool remove) {
    {
        std::lock_guard<std::mutex> lock(m_flushLock);
        m_stopFlushing = true;
    }
    m_flushWake.notify_all();
    if (m_flusher.joinable()) m_flusher.join();
    if (m_fd < 0) return;
    if (remove) {
        ::unlink(m_path.c_str());
    } else {
        Flush();
        // The room reserved beyond the end is given back; the journal keeps what it holds.
        if (m_reservedEnd > m_end) {
            [[maybe_unused]] const int cut = ::ftruncate(m_fd, m_end);
        }
    }
    ::close(m_fd); // also releases the writer's lock
    m_fd = -1;
}

std::string CLogJournal::LastError() const {
    std::lock_guard<std::mutex> lock(m_writeLock);
    return m_lastError;
}

std::string CLogJournal::KeptAside() const {
    std::lock_guard<std::mutex> lock(m_writeLock);
    return m_keptAside;
}

void CLogJournal::FlushLoop() {
    std::unique_lock<std::mutex> lock(m_flushLock);
    while (!m_stopFlushing) {
        m_flushWake.wait_for(lock, kFlushInterval, [this] { return m_stopFlushing; });
        lock.unlock();
        Flush();
        lock.lock();
    }
}

// Runs beside appends without their lock: the descriptor stays open until the flusher has ended.
void CLogJournal::Flush() {
    if (m_dirty.exchange(false) && ::fdatasync(m_fd) != 0) m_dirty = true;
}

} // namespace talvo
