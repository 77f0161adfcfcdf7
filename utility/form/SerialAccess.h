#pragma once
// Serial devices a user may not open. On Debian the serial devices belong to the group
// "dialout"; a user outside it sees the port search fail on every port without knowing
// why, so the form names the devices, the group and the command that adds the user.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace talvo {

struct SerialCredentials {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups; // supplementary groups
    std::string userName;
};

// The running process's user and groups.
SerialCredentials CurrentSerialCredentials();

// Whether the mode bits let this user read and write the file (root always may).
bool MayReadWrite(const struct stat& st, const SerialCredentials& who);

struct SerialAccessProblem {
    std::vector<std::string> devices; // present, but not to be opened by this user
    std::string group;                // the group that would grant access (of the first device)
    bool Empty() const { return devices.empty(); }
};

// Looks at each path that exists; devices the user may not open for reading and writing.
SerialAccessProblem FindDeniedDevices(const std::vector<std::string>& paths, const SerialCredentials& who);

// Name of a group, or its number as text when it has no name.
std::string GroupName(gid_t gid);

} // namespace talvo
