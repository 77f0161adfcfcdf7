/*
 * A self-painted progress bar. The range and position give a fraction that fills the part inside a
 * two-pixel sunken frame. The text is either one set with SetText, which lasts until the next
 * SetPos, or the window text used as a format with the percentage. That text is drawn twice,
 * clipped to the filled and empty parts in swapped colours.
 */
#include "utility/ui/ProgTextCtrl.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "common/SafeFormat.h"

namespace talvo {

CProgTextCtrl::CProgTextCtrl(QWidget* parent) : QWidget(parent) {
    // The paint covers every pixel; no background erase before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void CProgTextCtrl::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    // An empty range paints nothing; the page beneath then shows instead of stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, lower < upper);
}

double CProgTextCtrl::Fraction() const {
    // An empty or reversed range shows nothing instead of dividing by zero.
    if (m_upper <= m_lower) return 0.0;
    // For example, a range of 0..200 with position 50 gives 0.25.
    return static_cast<double>(m_pos - m_lower) / static_cast<double>(m_upper - m_lower);
}

int CProgTextCtrl::Percent() const {
    return static_cast<int>(Fraction() * 100.0);
}

int CProgTextCtrl::SetPos(int position) {
    const int previous = m_pos;
    m_override.clear();
    m_pos = position;
    const int barWidth = static_cast<int>(Fraction() * width());
    // The repaint is skipped when the bar would be just as wide, unless the percentage is 0. With
    // width 200 and range 0..1000, position 500 gives 100 pixels and repaints; 502 also gives 100
    // and does not.
    if (barWidth == m_lastBarWidth && Percent() != 0) return previous;
    m_lastBarWidth = barWidth;
    repaint();
    return previous;
}

void CProgTextCtrl::SetText(const QString& text) {
    m_override = text;
    repaint();
}

void CProgTextCtrl::SetNormalFont(const QFont& font) {
    QFont normal(font);
    normal.setWeight(QFont::Normal);
    setFont(normal);
    repaint();
}

void CProgTextCtrl::SetWindowText(const QString& text) {
    m_windowText = text;
    update();
}

QString CProgTextCtrl::ShownText() const {
    if (!m_override.isEmpty()) return m_override;
    const int percent = Percent();
    // A zero percentage shows no text at all.
    if (percent == 0) return QString();
    std::string format = m_windowText.toStdString();
    // Each "%d" becomes "%d%%" so the number is followed by a percent sign: "Upload %d" with 42
    // gives "Upload 42%". The search resumes four characters on, past the inserted text.
    for (size_t at = format.find("%d"); at != std::string::npos; at = format.find("%d", at + 4))
        format.replace(at, 2, "%d%%");
    return QString::fromStdString(SafeFormat(format, percent));
}

int CProgTextCtrl::FilledWidth() const {
    // Two pixels of frame on each side are left out, matching the area's adjust in paintEvent.
    const int inner = std::max(0, width() - 4);
    return static_cast<int>(inner * Fraction());
}

void CProgTextCtrl::paintEvent(QPaintEvent*) {
    // Every paint is counted, including ones that draw nothing.
    ++m_paints;
    // An empty range draws nothing, consistent with SetRange turning off the opaque attribute
    // then.
    if (m_lower >= m_upper) return;
    QPainter painter(this);
    const QPalette& pal = palette();
    QRect area = rect();
    painter.fillRect(area, pal.color(QPalette::Base));
    // Sunken frame: shadow on the top and left, light on the bottom and right.
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
    area.adjust(2, 2, -2, -2);

    QRect filled = area;
    filled.setWidth(FilledWidth());
    QRect empty = area;
    empty.setLeft(area.left() + filled.width());
    const QColor bar = pal.color(QPalette::Highlight);
    const QColor background = pal.color(QPalette::Base);
    painter.fillRect(filled, bar);
    painter.fillRect(empty, background);

    const QString text = ShownText();
    if (text.isEmpty()) return;
    painter.setFont(font());
    // Characters that straddle the bar's edge change colour at the edge, staying readable on both
    // parts.
    painter.setClipRect(filled);
    painter.setPen(background);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.setClipRect(empty);
    painter.setPen(bar);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void CProgTextCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bar width depends on the widget's width, so the next SetPos must repaint.
    m_lastBarWidth = -1;
}

} // namespace talvo
