#include "manager/model/ProjectFileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/AtomicFile.h"
#include "common/FileRead.h"
#include "manager/model/ProjectReader.h"

namespace talvo {
namespace {

// Where the file system has no hard links the content is copied; a file too large to copy
// is not replaced at all.
constexpr std::size_t kMaxCopiedSize = 256u * 1024u * 1024u;

} // namespace

ProjectReadResult ReadProjectFile(const std::string& path, std::vector<MODELINFO>& models) {
    models.clear();
    std::string bytes;
    int error = 0;
    if (!ReadRegularFile(path, bytes, kMaxProjectFileSize, &error))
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
        if (!ReadRegularFile(path, bytes, kMaxCopiedSize, &error) ||
            !WriteFileAtomically(candidate, bytes, st.st_mode & 0777))
            return false;
        keptPath = candidate;
        return true;
    }
    return false;
}

} // namespace talvo
