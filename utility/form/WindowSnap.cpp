#include "utility/form/WindowSnap.h"

namespace talvo {

namespace {
// An edge lies inside the work area and close enough to its edge to be pulled onto it.
bool Within(int gap, int distance) {
    return gap >= 0 && gap < distance;
}
} // namespace

SnapRect SnapToWorkArea(const SnapRect& window, const SnapRect& work, int distance) {
    int dx = 0, dy = 0;
    if (Within(work.right - window.right, distance)) dx = work.right - window.right;
    if (Within(window.left - work.left, distance)) dx = work.left - window.left;
    if (Within(work.bottom - window.bottom, distance)) dy = work.bottom - window.bottom;
    if (Within(window.top - work.top, distance)) dy = work.top - window.top;
    return SnapRect{window.left + dx, window.top + dy, window.right + dx, window.bottom + dy};
}

} // namespace talvo
