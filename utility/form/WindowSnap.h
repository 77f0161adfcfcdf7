#pragma once
// Where a moved window lands: an edge that comes within a few pixels inside the work
// area's edge is pulled onto it, each of the four edges on its own; the size stays.
namespace talvo {

struct SnapRect {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

inline constexpr int kSnapDistance = 15;

SnapRect SnapToWorkArea(const SnapRect& window, const SnapRect& work, int distance = kSnapDistance);

} // namespace talvo
