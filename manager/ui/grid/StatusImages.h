#pragma once
// The 16x16 pictures of the status grid and the error pane, drawn here rather than loaded:
// the grid's strip of 18 (squares for the link, circles for power and errors, arrows for the
// motors) and the pane's five (tab, group, site down, site in error, check mark).
#include <QIcon>
#include <QPixmap>

namespace talvo::ui {

inline constexpr int kImageSize = 16;

// The grid image at a strip index (see StatusImage); a null icon for -1 or an unused index.
const QIcon& StatusIcon(int index);
// The whole strip, 18 images side by side, for the screenshots and tests.
QPixmap StatusImageStrip();
// The link-health column's quality picture (see LinkQuality): three bars, of which the good
// ones are coloured; a null icon for kQualityNone.
const QIcon& LinkQualityIcon(int quality);
// The error pane image at an index (see ErrorPaneImage); a null icon outside 0 to 4.
const QIcon& PaneIcon(int index);

} // namespace talvo::ui
