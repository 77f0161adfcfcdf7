#pragma once
// How many site links this process can open: every link holds a socket, and the system lets a
// process keep only so many descriptors open. A project larger than that is told at once with
// the number of sites that cannot be monitored, instead of rows that look like dead rooms.
#include <cstddef>

namespace talvo::keldra {

// Descriptors kept for everything but the links: the event log and its journal, project and
// settings files, the shared server's connections, the window system, the engine's own.
inline constexpr std::size_t kReservedDescriptors = 64;

struct DescriptorRoom {
    std::size_t limit = 0; // the most this process may have open (after raising the soft limit)
    std::size_t open = 0;  // open now
};

// The process's limit (raised to the hard limit first, as the link engine does) and what is open.
DescriptorRoom CurrentDescriptorRoom();

// The sites of a project of siteCount sites that get no link, with the room given.
std::size_t SitesBeyondRoom(std::size_t siteCount, const DescriptorRoom& room);

} // namespace talvo::keldra
