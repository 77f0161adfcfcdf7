#pragma once
// A progress bar that paints itself: a sunken frame, the filled and the empty part, and a
// centred text drawn in inverted colours where it lies over the filled part. The owner sets
// the range, the position and, when it wants, a text that replaces the percentage.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace talvo {

class CProgTextCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CProgTextCtrl(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    // Stores the position and clears the text set by SetText; repaints at once unless the
    // filled width stays the same (a percentage of 0 always repaints). The previous position.
    int SetPos(int position);
    // Shown instead of the percentage until the next SetPos; repaints at once.
    void SetText(const QString& text);
    // Paints with a normal-weight copy of the font.
    void SetNormalFont(const QFont& font);
    // The control's own text; each "%d" in it shows the percentage ("%d" gives "50%").
    void SetWindowText(const QString& text);

    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    int Pos() const { return m_pos; }
    // What the bar shows now: the override text, the formatted window text, or nothing.
    QString ShownText() const;
    // Width of the filled part inside the frame at the current position.
    int FilledWidth() const;
    int PaintCount() const { return m_paints; }

    QSize sizeHint() const override { return QSize(300, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double Fraction() const;
    int Percent() const;

    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    int m_lastBarWidth = -1;
    QString m_override;
    QString m_windowText;
    int m_paints = 0;
};

} // namespace talvo
