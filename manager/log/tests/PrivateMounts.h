#pragma once
// File systems of the test's own: a new mount namespace in which a small tmpfs stands for a
// disk that fills up, and a read-only bind mount for a folder that can no longer be written.
// Needs the right to create namespaces (root in the usual test run); callers skip without it.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace talvo::test {

// Moves the calling process into a mount namespace of its own, so that nothing mounted here is
// seen outside. Call it before any thread starts. False, with why, when that is not allowed.
inline bool EnterPrivateMounts(std::string& why) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("no mount namespace of the test's own: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// A tmpfs of the given size on the folder.
inline bool MountSmallDisk(const std::string& folder, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    return ::mount("talvo-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// The folder as it is, but read-only from now on for every path that names it; descriptors
// opened before still write.
inline bool MakeFolderReadOnly(const std::string& folder) {
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

inline bool MakeFolderWritableAgain(const std::string& folder) {
    return ::umount(folder.c_str()) == 0;
}

} // namespace talvo::test
