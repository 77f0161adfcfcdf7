/*
 * Implements the replace-by-rename write: the bytes go to a uniquely named temporary file beside
 * the target, which is flushed, closed and renamed over the target, and then the folder is
 * flushed. The temporary name joins the process id and a process-wide counter, and O_EXCL stops
 * two writers from ever sharing one.
 */
#include "common/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace talvo {
namespace {

// "a.txt" gives ".", "/a" gives "/", and "x/y/z" gives "x/y".
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates a temporary file beside the target that no other writer can share.
int CreateTemporary(const std::string& path, mode_t permissions, std::string& tempPath) {
    // The atomic counter gives threads of one process distinct names, and the pid separates
    // processes. An existing name fails with EEXIST and the next counter value is tried, up to 100
    // times; any other open error returns at once.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof(suffix), ".tmp.%ld.%u", static_cast<long>(::getpid()), counter.fetch_add(1));
        tempPath = path + suffix;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Loops over partial writes and retries on EINTR; a zero return counts as failure so the loop
// cannot spin.
bool WriteAll(int fd, const unsigned char* p, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; failure here does not undo the replacement.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t size, mode_t permissions) {
    // An empty path or one ending in '/' names no file; null bytes are accepted only when size is
    // 0.
    if (path.empty() || path.back() == '/' || (bytes == nullptr && size > 0)) return false;
    std::string tempPath;
    int fd = CreateTemporary(path, permissions, tempPath);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(bytes), size) && ::fsync(fd) == 0;
    // close always runs, even after a failed write, and a failing close also fails the write.
    ok = (::close(fd) == 0) && ok;
    // The rename stays within one folder, so the target is swapped in one step.
    if (ok) ok = ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t permissions) {
    return WriteFileAtomically(path, bytes.data(), bytes.size(), permissions);
}

}  // namespace talvo
