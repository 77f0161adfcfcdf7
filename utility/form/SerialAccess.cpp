/*
 * Works out which serial device files a user may not open for reading and writing, and turns them
 * into the form's message text. FindDeniedDevices stats each existing path and hands the results
 * to DeniedDevices. DeniedDevices filters them through MayReadWrite and collects the groups worth
 * joining. DeniedDeviceList and GroupList then format the result with GroupName.
 */
#include "utility/form/SerialAccess.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace talvo {

SerialCredentials CurrentSerialCredentials() {
    SerialCredentials who;
    who.uid = ::geteuid();
    who.gid = ::getegid();
    // A first call with no buffer returns the count. The second call fills the list and may return
    // fewer, or -1 on failure, so the list is resized to that result (empty on failure).
    int n = ::getgroups(0, nullptr);
    if (n > 0) {
        who.groups.resize(static_cast<size_t>(n));
        n = ::getgroups(n, who.groups.data());
        who.groups.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    if (const passwd* pw = ::getpwuid(who.uid)) who.userName = pw->pw_name;
    // A user without a password entry is named by the uid number instead.
    if (who.userName.empty()) who.userName = std::to_string(who.uid);
    return who;
}

bool MayReadWrite(const struct stat& st, const SerialCredentials& who) {
    if (who.uid == 0) return true;
    const mode_t rw = S_IRUSR | S_IWUSR;
    // Only the first matching class counts: an owner is judged by the owner bits alone, even when
    // the group or other bits would allow access.
    if (st.st_uid == who.uid) return (st.st_mode & rw) == rw;
    const bool inGroup =
        st.st_gid == who.gid || std::find(who.groups.begin(), who.groups.end(), st.st_gid) != who.groups.end();
    if (inGroup) return (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    return (st.st_mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH);
}

SerialAccessProblem DeniedDevices(const std::vector<std::pair<std::string, struct stat>>& devices,
                                  const SerialCredentials& who) {
    SerialAccessProblem problem;
    for (const auto& [path, st] : devices) {
        if (MayReadWrite(st, who)) continue;
        const mode_t groupRw = S_IRGRP | S_IWGRP;
        // Group 0 is excluded so joining root is never suggested, and the group must have both the
        // read and write bits.
        const bool groupMayOpen = st.st_gid != 0 && (st.st_mode & groupRw) == groupRw;
        problem.devices.push_back({path, st.st_gid, groupMayOpen});
        if (groupMayOpen && std::find(problem.groups.begin(), problem.groups.end(), st.st_gid) == problem.groups.end())
            problem.groups.push_back(st.st_gid);
    }
    return problem;
}

SerialAccessProblem FindDeniedDevices(const std::vector<std::string>& paths, const SerialCredentials& who) {
    std::vector<std::pair<std::string, struct stat>> present;
    for (const std::string& path : paths) {
        struct stat st {};
        // Empty paths and paths that stat cannot reach are skipped without a report.
        if (!path.empty() && ::stat(path.c_str(), &st) == 0) present.emplace_back(path, st);
    }
    return DeniedDevices(present, who);
}

std::string DeniedDeviceList(const SerialAccessProblem& problem) {
    std::string text;
    for (const DeniedDevice& device : problem.devices)
        text += (text.empty() ? "" : ", ") + device.path + " (" + GroupName(device.group) + ")";
    return text;
}

std::string GroupList(const SerialAccessProblem& problem, const char* separator) {
    std::string text;
    for (gid_t group : problem.groups)
        text += (text.empty() ? "" : separator) + GroupName(group);
    return text;
}

std::string GroupName(gid_t gid) {
    if (const group* g = ::getgrgid(gid)) return g->gr_name;
    return std::to_string(gid);
}

} // namespace talvo
