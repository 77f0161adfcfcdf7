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

// The whole content of a regular file, at most limit bytes; opened without blocking, so
// that a pipe or device in the file's place cannot hold the manager.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& out, int& error) {
    out.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        error = errno;
        return false;
    }
    error = EIO;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > limit)
        return false;
    out.reserve(static_cast<std::size_t>(st.st_size));
    return ReadAll(fd.get(), out, limit);
}

// Where the file system has no hard links the content is copied; a file too large to copy
// is not replaced at all.
constexpr std::size_t kMaxCopiedSize = 256u * 1024u * 1024u;

} // namespace

ProjectReadResult ReadProjectFile(const std::string& path, std::vector<MODELINFO>& models) {
    models.clear();
    std::string bytes;
    int error = 0;
    if (!ReadWholeFile(path, kMaxProjectFileSize, bytes, error))
        return error == ENOENT || error == ENOTDIR ? ProjectReadResult::Missing : ProjectReadResult::Unreadable;
    return ReadProjectXml(bytes.data(), bytes.size(), models) ? ProjectReadResult::Read : ProjectReadResult::Unreadable;
}

bool WriteProjectFile(const std::string& path, const std::string& bytes) {
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0644;
    return WriteFileAtomically(path, bytes, mode);
}

bool KeepUnreadableFile(const std::string& path, std::string& keptPath) {
    keptPath.clear();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    for (int n = 1; n <= 100; ++n) {
        const std::string candidate = path + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
        // A second name for the same content needs no read access and copies nothing.
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            keptPath = candidate;
            return true;
        }
        if (errno == EEXIST) continue;
        struct stat taken {};
        if (::lstat(candidate.c_str(), &taken) == 0) continue;
        std::string bytes;
        int error = 0;
        if (!ReadWholeFile(path, kMaxCopiedSize, bytes, error) ||
            !WriteFileAtomically(candidate, bytes, st.st_mode & 0777))
            return false;
        keptPath = candidate;
        return true;
    }
    return false;
}

} // namespace talvo
