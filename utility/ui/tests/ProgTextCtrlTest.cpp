// The progress bar with text, painted on Qt's offscreen platform.
#include <QImage>
#include <QtTest>

#include "utility/ui/ProgTextCtrl.h"

using talvo::CProgTextCtrl;

class ProgTextCtrlTest : public QObject {
    Q_OBJECT
private slots:
    // The bar is 204 pixels wide and the inner area starts at column 2, so each side has a 2-pixel
    // border. Position 50 in 0..100 fills 200 × 50 / 100 = 100 pixels, which are columns 2..101.
    // The "%d" window text is replaced by the percentage.
    void halfTheRangeFillsHalfTheInnerAreaAndShowsThePercentage() {
        CProgTextCtrl bar;
        bar.resize(204, 24); // inner area 200 pixels wide
        bar.SetWindowText(QStringLiteral("%d"));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.SetRange(0, 100);
        bar.SetPos(50);
        QCOMPARE(bar.FilledWidth(), 100);
        QCOMPARE(bar.ShownText(), QStringLiteral("50%"));
        const QImage image = bar.grab().toImage();
        const QColor fill = bar.palette().color(QPalette::Highlight);
        const QColor empty = bar.palette().color(QPalette::Base);
        // Sample a row above the text: inner columns 2..101 are filled, 102..201 empty.
        const int y = 3;
        // Columns 101 and 102 are the last filled and the first empty ones, so a filled width that
        // is off by one pixel fails one of these two checks.
        QCOMPARE(image.pixelColor(2, y), fill);
        QCOMPARE(image.pixelColor(101, y), fill);
        QCOMPARE(image.pixelColor(102, y), empty);
        QCOMPARE(image.pixelColor(201, y), empty);
    }

    // The inner area here is 100 pixels for a range of 1000. Positions 500 and 501 both give 50
    // pixels, so the second SetPos must not paint. Position 600 gives 60 pixels and must paint
    // once. The counts are read straight after SetPos with no event processing, so the test
    // expects SetPos to paint at once. At 0 percent, a repeated position still paints.
    void theSameBarWidthRepaintsOnlyOnceUnlessThePercentIsZero() {
        CProgTextCtrl bar;
        bar.resize(104, 20);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.SetRange(0, 1000);
        bar.SetPos(500);
        const int afterFirst = bar.PaintCount();
        bar.SetPos(501); // the same width in pixels
        QCOMPARE(bar.PaintCount(), afterFirst);
        bar.SetPos(600);
        QCOMPARE(bar.PaintCount(), afterFirst + 1);
        bar.SetPos(0);
        const int atZero = bar.PaintCount();
        bar.SetPos(0);
        QCOMPARE(bar.PaintCount(), atZero + 1);
    }

    // No exposure wait is needed, since only the text is checked.
    void setPosAlwaysClearsTheText() {
        CProgTextCtrl bar;
        bar.resize(104, 20);
        bar.show();
        bar.SetRange(0, 123);
        bar.SetText(QStringLiteral("ready"));
        QCOMPARE(bar.ShownText(), QStringLiteral("ready"));
        bar.SetPos(0);
        QCOMPARE(bar.ShownText(), QString()); // a percentage of 0 shows no text
        bar.SetWindowText(QStringLiteral("uploading %d"));
        bar.SetText(QStringLiteral("stage"));
        // 123 of 123 is 100%. The window text's "%d" takes the percentage, and the "stage" set
        // just before is dropped.
        bar.SetPos(123);
        QCOMPARE(bar.ShownText(), QStringLiteral("uploading 100%"));
    }

    // The range 7..7 has a span of zero. A zero filled width and an empty text show that no
    // percentage comes out of that span.
    void anEmptyRangePaintsNothingAndDividesByNothing() {
        CProgTextCtrl bar;
        bar.resize(104, 20);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.SetRange(7, 7);
        bar.SetPos(7);
        QCOMPARE(bar.FilledWidth(), 0);
        QCOMPARE(bar.ShownText(), QString());
        // The image is filled with magenta first, so any pixel the bar paints would differ.
        // Without DrawWindowBackground, only the bar's own painting can change the image.
        QImage image(bar.size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(50, 10), QColor(Qt::magenta)); // nothing was painted
    }

    // Point (20,18) on the page is (12,10) in the bar, inside the filled part at 60%. After the
    // range empties, the page's magenta must show there again.
    void anEmptyRangeShowsThePageBeneathNotStalePixels() {
        QWidget page;
        page.resize(120, 40);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, Qt::magenta);
        page.setPalette(palette);
        page.setAutoFillBackground(true);
        auto* bar = new CProgTextCtrl(&page);
        bar->setGeometry(8, 8, 104, 20);
        bar->SetRange(0, 100);
        bar->SetPos(60);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.grab().toImage().pixelColor(20, 18) != QColor(Qt::magenta));
        bar->SetRange(0, 0); // a file was refused: no range any more
        bar->SetPos(0);
        QCOMPARE(page.grab().toImage().pixelColor(20, 18), QColor(Qt::magenta));
    }

    // Processing events lets the resize and its paint finish before the count is taken. The
    // repeated position 40 must still paint, because its width in pixels grows from 40 to 80 on
    // the new 200-pixel inner area.
    void aResizeRepaintsAtTheNextPosition() {
        CProgTextCtrl bar;
        bar.resize(104, 20);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.SetRange(0, 100);
        bar.SetPos(40);
        bar.resize(204, 20);
        QCoreApplication::processEvents();
        const int before = bar.PaintCount();
        bar.SetPos(40);
        QVERIFY(bar.PaintCount() > before);
        QCOMPARE(bar.FilledWidth(), 80);
    }

    // SetNormalFont keeps the family of the given font but not its bold weight.
    void theNormalFontDropsTheBoldWeight() {
        CProgTextCtrl bar;
        QFont bold(QStringLiteral("NanumGothicCoding"));
        bold.setBold(true);
        bar.SetNormalFont(bold);
        QCOMPARE(bar.font().weight(), QFont::Normal);
        QCOMPARE(bar.font().family(), bold.family());
    }
};

QTEST_MAIN(ProgTextCtrlTest)
#include "ProgTextCtrlTest.moc"
