#pragma once
// Pictures of the status grid, its context menu, the error pane and the log pane for a demo
// campus of simulated rooms: connected rooms with every power, motor and error state, a room
// that never answers and one that refuses the manager, so every image of the grid shows.
#include <string>
#include <vector>

namespace talvo::ui {

// Writes the PNG files into folder (which must exist) in the current language, their names
// ending with suffix ("-English.png"); returns the files written, or an empty list when the
// simulated rooms could not start.
std::vector<std::string> WriteGridShots(const std::string& folder, const std::string& suffix);

} // namespace talvo::ui
