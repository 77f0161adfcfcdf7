#pragma once
// Serial devices a user may not open. On Debian the serial devices belong to the group
// "dialout"; a user outside it sees the port search fail on every port without knowing
// why, so the form names the devices, each with its own group, and the command that adds
// the user to the groups that grant access. A device only root may open needs the
// administrator instead: joining root is never suggested.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <utility>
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

struct DeniedDevice {
    std::string path;
    gid_t group = 0;          // the device's own group
    bool groupMayOpen = false; // joining that group would let the user open it
};

struct SerialAccessProblem {
    std::vector<DeniedDevice> devices; // present, but not to be opened by this user
    // Groups whose members may open the denied devices, in the order met; never the
    // administrator's group, which is no advice to give.
    std::vector<gid_t> groups;
    bool Empty() const { return devices.empty(); }
};

// The devices of a list of (path, file status) that the user may not open.
SerialAccessProblem DeniedDevices(const std::vector<std::pair<std::string, struct stat>>& devices,
                                  const SerialCredentials& who);
// Looks at each path that exists; devices the user may not open for reading and writing.
SerialAccessProblem FindDeniedDevices(const std::vector<std::string>& paths, const SerialCredentials& who);

// The message texts: "device (group), ..." and the groups to join, joined by separator.
std::string DeniedDeviceList(const SerialAccessProblem& problem);
std::string GroupList(const SerialAccessProblem& problem, const char* separator);

// Name of a group, or its number as text when it has no name.
std::string GroupName(gid_t gid);

} // namespace talvo
