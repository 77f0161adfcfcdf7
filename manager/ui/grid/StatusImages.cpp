/*
 * Draws the status grid's and error pane's 16x16 pictures with QPainter at first use instead of
 * loading them from files. Each small helper paints one shape onto a transparent pixmap. MakeStrip
 * places those shapes at fixed strip indices. The three lookup functions build their arrays once,
 * in function-local statics, and return one shared null icon for any index out of range.
 * StatusImageStrip paints every strip icon side by side on white for screenshots and tests.
 */
#include "manager/ui/grid/StatusImages.h"

#include <QPainter>
#include <array>
#include <initializer_list>

#include "manager/grid/ErrorTree.h"
#include "manager/grid/GridCells.h"
#include "manager/grid/LinkHealthCells.h"

namespace talvo::ui {

namespace {

const QColor kGrey(150, 150, 150);
const QColor kDarkGrey(100, 100, 100);
const QColor kGreen(40, 170, 60);
const QColor kDarkGreen(20, 110, 35);
const QColor kRed(215, 45, 40);
const QColor kDarkRed(140, 20, 20);
const QColor kBlue(40, 90, 190);
const QColor kAmber(225, 160, 30);

// The transparent start lets the row's own background show around each shape.
QPixmap Blank() {
    QPixmap pixmap(kImageSize, kImageSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A pen outline reaches one pixel past a QRect's width and height, hence the -1. With inset 2 the
// square covers pixels 2 to 13. With inset 4 it covers pixels 4 to 11, the smaller "stopped"
// square.
QPixmap Square(const QColor& fill, const QColor& edge, int inset = 2) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(edge);
    p.setBrush(fill);
    p.drawRect(QRect(inset, inset, kImageSize - 2 * inset - 1, kImageSize - 2 * inset - 1));
    return pixmap;
}

QPixmap Circle(const QColor& fill, const QColor& edge) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 1));
    // The centre (6, 6) lies up and left of the pixmap's middle (8, 8), so the lighter(150)
    // highlight sits at the upper left and fades to the plain fill at radius 8.
    QRadialGradient shade(QPointF(6, 6), 8);
    shade.setColorAt(0, fill.lighter(150));
    shade.setColorAt(1, fill);
    p.setBrush(shade);
    // The half-pixel offsets put the antialiased 1-pixel edge on pixel centres, around the middle
    // at (8, 8).
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return pixmap;
}

QPixmap Arrow(bool up, const QColor& color) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (!up) { // the down arrow is the up arrow mirrored top to bottom
        // After translate and scale(1, -1), a point at y is drawn at 16 - y, so the tip at y = 2
        // lands at y = 14.
        p.translate(0, kImageSize);
        p.scale(1, -1);
    }
    // The polygon is the up arrow: its tip is at (8, 2), its head spans x 2 to 14 at y = 9, and
    // its shaft spans x 6 to 10 down to y = 14.
    p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(14, 9), QPointF(10, 9), QPointF(10, 14), QPointF(6, 14),
                             QPointF(6, 9), QPointF(2, 9)}));
    return pixmap;
}

// Outlined boxes drawn in order, each over the last: a folder (tab and body) or a stack of cards.
QPixmap Boxes(const QColor& color, std::initializer_list<QRect> boxes) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setPen(color.darker(150));
    p.setBrush(color);
    for (const QRect& box : boxes)
        p.drawRect(box);
    return pixmap;
}

// The body is drawn first and the small tab after it, so the tab's outline lies over the body's
// top edge.
QPixmap Folder(const QColor& color) { return Boxes(color, {QRect(1, 4, 13, 10), QRect(1, 2, 6, 2)}); }

// The second card is shifted 3 right and 4 down and drawn over the first, hiding its lower right
// corner.
QPixmap Stack(const QColor& color) { return Boxes(color, {QRect(1, 2, 10, 7), QRect(4, 6, 10, 7)}); }

QPixmap Check(const QColor& color) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
    return pixmap;
}

// Signal bars of rising height; the first `lit` of them in the colour, the rest grey.
QPixmap Bars(int lit, const QColor& color) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    for (int bar = 0; bar < 3; ++bar) {
        // The heights are 5, 9 and 13 and the x positions are 2, 7 and 12. Every bar ends at y =
        // 14, so bar 2 is QRect(12, 1, 3, 13).
        const int height = 5 + bar * 4;
        const QRect box(2 + bar * 5, 14 - height, 3, height);
        p.fillRect(box, bar < lit ? color : QColor(205, 205, 205));
        p.setPen(bar < lit ? color.darker(140) : kGrey);
        // Shrinking by one pixel keeps the outline on the filled area's border instead of one
        // pixel beyond it.
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    return pixmap;
}

std::array<QIcon, grid::kStatusImageCount> MakeStrip() {
    std::array<QIcon, grid::kStatusImageCount> icons;
    // Every index of the strip has a picture; the grid uses eight of them.
    icons[0] = QIcon(Square(kGrey, kDarkGrey));      // not connected
    icons[1] = QIcon(Square(kAmber, kAmber.darker())); // connected, weak link
    icons[2] = QIcon(Square(kGreen, kDarkGreen));    // connected
    icons[3] = QIcon(Square(kRed, kDarkRed));        // refused
    icons[4] = QIcon(Circle(kRed, kDarkRed));        // error
    icons[5] = QIcon(Circle(kGreen, kDarkGreen));    // on, no error
    icons[6] = QIcon(Circle(kAmber, kAmber.darker())); // warning
    icons[7] = QIcon(Circle(kBlue, kBlue.darker()));   // information
    icons[8] = QIcon(Circle(Qt::white, kDarkGrey));    // unknown
    icons[9] = QIcon(Circle(kGrey, kDarkGrey));      // off
    icons[10] = QIcon(Arrow(false, kBlue));          // down
    icons[11] = QIcon(Arrow(false, kGrey));          // down, stopped
    icons[12] = QIcon(Arrow(true, kBlue));           // up
    icons[13] = QIcon(Arrow(true, kGrey));           // up, stopped
    icons[14] = QIcon(Check(kGreen));                // done
    icons[15] = QIcon(Square(kGrey, kDarkGrey, 4));  // stopped
    icons[16] = QIcon(Check(kGrey));                 // done, greyed
    icons[17] = QIcon(Square(Qt::white, kDarkGrey)); // empty
    return icons;
}

} // namespace

const QIcon& StatusIcon(int index) {
    // The strip is built on the first call and kept for the program's life. QPixmap needs the Qt
    // GUI application object, so that first call must come after the object exists.
    static const std::array<QIcon, grid::kStatusImageCount> strip = MakeStrip();
    static const QIcon none;
    // Every index gets a valid reference, either the strip's icon or the shared null one, so
    // callers never check for a missing picture.
    return index >= 0 && index < grid::kStatusImageCount ? strip[index] : none;
}

QPixmap StatusImageStrip() {
    // The strip is kImageSize wide per image and one image high.
    QPixmap strip(kImageSize * grid::kStatusImageCount, kImageSize);
    strip.fill(Qt::white);
    QPainter p(&strip);
    for (int i = 0; i < grid::kStatusImageCount; ++i)
        p.drawPixmap(i * kImageSize, 0, StatusIcon(i).pixmap(kImageSize, kImageSize));
    return strip;
}

const QIcon& LinkQualityIcon(int quality) {
    // The entries follow the quality index: 0 is good, 1 is fair and 2 is weak.
    static const std::array<QIcon, grid::kLinkQualityCount> icons = {
        QIcon(Bars(3, kGreen)),  // good
        QIcon(Bars(2, kAmber)),  // fair
        QIcon(Bars(1, kRed)),    // weak
    };
    static const QIcon none;
    return quality >= 0 && quality < grid::kLinkQualityCount ? icons[quality] : none;
}

const QIcon& PaneIcon(int index) {
    // The index order is tab folder, group stack, grey circle, red circle and green check.
    static const std::array<QIcon, 5> icons = {QIcon(Folder(kAmber)), QIcon(Stack(kBlue)), QIcon(Circle(kGrey, kDarkGrey)),
                                               QIcon(Circle(kRed, kDarkRed)), QIcon(Check(kGreen))};
    static const QIcon none;
    return index >= 0 && index < 5 ? icons[index] : none;
}

} // namespace talvo::ui
