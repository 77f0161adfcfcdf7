#include "manager/model/ProjectFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/AtomicFile.h"
#include "manager/model/ProjectReader.h"

namespace talvo {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool ReadAll(int fd, std::string& out, std::size_t limit) {
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (out.size() + static_cast<std::size_t>(n) > limit) return false;
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const char* p, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the bytes into a new file that must not exist yet; used where the file system
// has no hard links.
bool CopyToNewFile(const std::string& from, const std::string& to, int& error) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EIO;
        return false;
    }
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
    if (out.get() < 0) {
        error = errno;
        return false;
    }
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(in.get(), chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && ::fsync(out.get()) == 0) return true;
        if (n <= 0 || !WriteAll(out.get(), chunk, static_cast<std::size_t>(n))) break;
    }
    ::unlink(to.c_str());
    error = EIO;
    return false;
}

}  // namespace

ProjectReadResult ReadProjectFile(const std::string& path, std::vector<MODELINFO>& models) {
    models.clear();
    // Non-blocking, so that a pipe or device in the project's place cannot hold the manager.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT || errno == ENOTDIR ? ProjectReadResult::Missing : ProjectReadResult::Unreadable;
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxProjectFileSize)
        return ProjectReadResult::Unreadable;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    if (!ReadAll(fd.get(), bytes, kMaxProjectFileSize)) return ProjectReadResult::Unreadable;
    return ReadProjectXml(bytes.data(), bytes.size(), models) ? ProjectReadResult::Read : ProjectReadResult::Unreadable;
}

bool WriteProjectFile(const std::string& path, const std::string& bytes) {
    struct stat st{};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0644;
    return WriteFileAtomically(path, bytes, mode);
}

bool KeepUnreadableFile(const std::string& path, std::string& keptPath) {
    keptPath.clear();
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    for (int n = 1; n <= 100; ++n) {
        const std::string candidate = path + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
        // A second name for the same content needs no read access and copies nothing.
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            keptPath = candidate;
            return true;
        }
        int error = errno;
        if (error != EEXIST) {
            if (CopyToNewFile(path, candidate, error)) {
                keptPath = candidate;
                return true;
            }
        }
        if (error != EEXIST) return false;
    }
    return false;
}

}  // namespace talvo
