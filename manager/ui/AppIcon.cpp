#include "manager/ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace talvo::ui {

// A dark-blue rounded tile holding a screen with three room rows: two in order (green), one
// with a fault (red), and a power mark. The same drawing is in resources/images/talvomon.svg.
QPixmap DrawAppIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x2d, 0x6c, 0xc0));
    tile.setColorAt(1, QColor(0x16, 0x3d, 0x7a));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    p.setBrush(QColor(0xf4, 0xf7, 0xfb));
    p.drawRoundedRect(QRectF(10, 12, 44, 32), 4, 4);
    p.setBrush(QColor(0xf4, 0xf7, 0xfb));
    p.drawRect(QRectF(28, 44, 8, 6));
    p.drawRoundedRect(QRectF(20, 49, 24, 4), 2, 2);

    const QColor rows[] = {QColor(0x2e, 0xa0, 0x43), QColor(0x2e, 0xa0, 0x43), QColor(0xd9, 0x34, 0x2b)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(rows[i]);
        p.drawEllipse(QRectF(14, 16.5 + i * 9, 6, 6));
        p.setBrush(QColor(0x9a, 0xa8, 0xbb));
        p.drawRoundedRect(QRectF(23, 18 + i * 9, 26 - (i == 2 ? 8 : 0), 3), 1.5, 1.5);
    }
    return pixmap;
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(DrawAppIcon(size));
    return icon;
}

}  // namespace talvo::ui
