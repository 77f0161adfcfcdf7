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
    int n = ::getgroups(0, nullptr);
    if (n > 0) {
        who.groups.resize(static_cast<size_t>(n));
        n = ::getgroups(n, who.groups.data());
        who.groups.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    if (const passwd* pw = ::getpwuid(who.uid)) who.userName = pw->pw_name;
    if (who.userName.empty()) who.userName = std::to_string(who.uid);
    return who;
}

bool MayReadWrite(const struct stat& st, const SerialCredentials& who) {
    if (who.uid == 0) return true;
    const mode_t rw = S_IRUSR | S_IWUSR;
    if (st.st_uid == who.uid) return (st.st_mode & rw) == rw;
    const bool inGroup =
        st.st_gid == who.gid || std::find(who.groups.begin(), who.groups.end(), st.st_gid) != who.groups.end();
    if (inGroup) return (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    return (st.st_mode & (S_IROTH | S_IWOTH)) == (S_IROTH | S_IWOTH);
}

SerialAccessProblem FindDeniedDevices(const std::vector<std::string>& paths, const SerialCredentials& who) {
    SerialAccessProblem problem;
    for (const std::string& path : paths) {
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0) continue;
        if (MayReadWrite(st, who)) continue;
        if (problem.devices.empty()) problem.group = GroupName(st.st_gid);
        problem.devices.push_back(path);
    }
    return problem;
}

std::string GroupName(gid_t gid) {
    if (const group* g = ::getgrgid(gid)) return g->gr_name;
    return std::to_string(gid);
}

} // namespace talvo
