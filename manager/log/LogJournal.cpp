#include "manager/log/LogJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "manager/log/Crc32.h"
#include "manager/log/LittleEndian.h"

namespace talvo {
namespace {

const std::string kMagic("TLVJRNL1", 8);
constexpr std::size_t kEntryHead = 8; // payload length and CRC
constexpr uint32_t kMaxPayload = 16u << 20;
constexpr auto kFlushInterval = std::chrono::milliseconds(200);

std::string EncodePayload(uint64_t index, const LogRow& row) {
    std::string p;
    PutU64(p, index);
    for (const std::string& cell : row) {
        PutU32(p, static_cast<uint32_t>(cell.size()));
        p.append(cell);
    }
    return p;
}

bool DecodePayload(const std::string& p, JournalEntry& entry) {
    if (p.size() < 8) return false;
    entry.index = GetU64(p, 0);
    std::size_t pos = 8;
    for (std::string& cell : entry.row) {
        if (pos + 4 > p.size()) return false;
        uint32_t length = GetU32(p, pos);
        pos += 4;
        if (length > p.size() - pos) return false;
        cell.assign(p, pos, length);
        pos += length;
    }
    return pos == p.size();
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
    std::size_t valid = 0;
    if (bytes.size() >= kMagic.size() && bytes.compare(0, kMagic.size(), kMagic) == 0) {
        valid = kMagic.size();
        while (valid + kEntryHead <= bytes.size()) {
            uint32_t length = GetU32(bytes, valid);
            uint32_t crc = GetU32(bytes, valid + 4);
            if (length > kMaxPayload || length > bytes.size() - valid - kEntryHead) break;
            std::string payload = bytes.substr(valid + kEntryHead, length);
            JournalEntry entry;
            if (Crc32(payload.data(), payload.size()) != crc || !DecodePayload(payload, entry)) break;
            entries.push_back(std::move(entry));
            valid += kEntryHead + length;
        }
    }
    // Whatever follows the last whole entry was torn by a crash; new entries go after the good ones.
    bool ok = true;
    if (valid == 0) {
        ok = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, kMagic.data(), kMagic.size(), 0) == ssize_t(kMagic.size());
        valid = kMagic.size();
    } else if (valid < bytes.size()) {
        ok = ::ftruncate(fd, static_cast<off_t>(valid)) == 0;
    }
    if (!ok || ::lseek(fd, static_cast<off_t>(valid), SEEK_SET) < 0 || ::fdatasync(fd) != 0)
        return fail(fd, std::strerror(errno));
    m_path = path;
    m_fd = fd;
    m_dirty = false;
    {
        std::lock_guard<std::mutex> lock(m_flushLock);
        m_stopFlushing = false;
    }
    m_flusher = std::thread([this] { FlushLoop(); });
    return JournalOpen::Opened;
}

bool CLogJournal::Append(uint64_t index, const LogRow& row) {
    std::string payload = EncodePayload(index, row);
    std::string entry;
    entry.reserve(kEntryHead + payload.size());
    PutU32(entry, static_cast<uint32_t>(payload.size()));
    PutU32(entry, Crc32(payload.data(), payload.size()));
    entry.append(payload);

    std::lock_guard<std::mutex> lock(m_writeLock);
    if (m_fd < 0) return false;
    if (!WriteAll(m_fd, entry)) {
        m_lastError = m_path + ": " + std::strerror(errno);
        return false;
    }
    m_dirty = true;
    return true;
}

bool CLogJournal::Clear() {
    std::lock_guard<std::mutex> lock(m_writeLock);
    if (m_fd < 0) return false;
    bool ok = ::ftruncate(m_fd, static_cast<off_t>(kMagic.size())) == 0 &&
              ::lseek(m_fd, static_cast<off_t>(kMagic.size()), SEEK_SET) >= 0;
    if (!ok) m_lastError = m_path + ": " + std::strerror(errno);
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
    }
    ::close(m_fd); // also releases the writer's lock
    m_fd = -1;
}

std::string CLogJournal::LastError() const {
    std::lock_guard<std::mutex> lock(m_writeLock);
    return m_lastError;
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
