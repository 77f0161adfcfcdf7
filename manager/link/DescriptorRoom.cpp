/*
 * Works out how many more sites can get a link. It reads the soft descriptor limit after the link
 * engine has raised it and counts the entries of /proc/self/fd. SitesBeyondRoom then takes those
 * and the reserved descriptors away from the limit.
 */
#include "manager/link/DescriptorRoom.h"

#include <dirent.h>
#include <sys/resource.h>

#include "manager/link/LinkEngine.h"

namespace talvo::keldra {

DescriptorRoom CurrentDescriptorRoom() {
    CLinkEngine::RaiseDescriptorLimit();
    DescriptorRoom room;
    rlimit limit{};
    // If getrlimit fails, the room stays at limit 0, so SitesBeyondRoom counts every site as
    // beyond room.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return room;
    room.limit = limit.rlim_cur == RLIM_INFINITY ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(limit.rlim_cur);
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.') ++room.open;
        ::closedir(fds);
        --room.open; // the listing's own
    }
    return room;
}

std::size_t SitesBeyondRoom(std::size_t siteCount, const DescriptorRoom& room) {
    const std::size_t taken = room.open + kReservedDescriptors;
    // Example: limit 1024 and 20 open gives 84 taken and 940 free, so a 1000-site project leaves
    // 60 sites without a link.
    const std::size_t free = room.limit > taken ? room.limit - taken : 0;
    return siteCount > free ? siteCount - free : 0;
}

} // namespace talvo::keldra
