/*
 * Reads a whole regular file into a string under a size cap. An owning descriptor wrapper closes
 * the file on every return path. fstat rejects files that are not regular or are already too large
 * before any read, and ReadAll checks the cap again while reading, in case the file grew.
 */
#include "common/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// Reads to the end; false when more than limit bytes arrive (a file that grew meanwhile).
bool ReadAll(int fd, std::string& out, std::size_t limit) {
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // The cap is checked before appending. With limit 100 and 90 bytes held, a 20-byte chunk
        // fails rather than growing the content to 110.
        if (out.size() + static_cast<std::size_t>(n) > limit) return false;
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::string& bytes, std::size_t limit, int* error) {
    bytes.clear();
    int ignored = 0;
    int& err = error ? *error : ignored;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        err = errno;
        return false;
    }
    // From here every early return reports EIO, not whatever errno the failing call left.
    err = EIO;
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > limit)
        return false;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    if (!ReadAll(fd.get(), bytes, limit)) {
        bytes.clear();
        return false;
    }
    err = 0;
    return true;
}

}  // namespace talvo
