#include "model/marker_figure.h"

#include <QImage>
#include <QTest>

using namespace spotra;

namespace {

enum Pixel : uchar { None = 0, Outline = 1, Fill = 2 };

// The figure pixel by pixel from its definition: a pixel belongs to it when its centre lies in
// the circle inscribed in columns left+1 .. left+size-1 (rows likewise); it is fill when its
// centre also lies in the circle two pixels smaller all round. Doubled coordinates keep it exact.
Pixel definedPixel(qint64 left, qint64 top, qint64 size, qint64 x, qint64 y)
{
    const qint64 d = size - 1;
    if (d <= 0)
        return None;
    const qint64 dx = 2 * x + 1 - (2 * left + 2 + d);
    const qint64 dy = 2 * y + 1 - (2 * top + 2 + d);
    const qint64 r2 = dx * dx + dy * dy;
    if (r2 > d * d)
        return None;
    return d - 4 > 0 && r2 <= (d - 4) * (d - 4) ? Fill : Outline;
}

// What forEachFigureSpan reports inside area, as one value a pixel; a pixel reported twice is 3.
QImage spannedPixels(int left, int top, int size, const QRect &area)
{
    QImage seen(area.size(), QImage::Format_Grayscale8);
    seen.fill(None);
    forEachFigureSpan(left, top, size, area, [&](int y, int x0, int x1, FigurePart part) {
        uchar *row = seen.scanLine(y - area.top());
        for (int x = x0; x <= x1; ++x) {
            uchar &p = row[x - area.left()];
            p = p != None ? 3 : (part == FigurePart::Fill ? Fill : Outline);
        }
    });
    return seen;
}

} // namespace

class MarkerFigureTest : public QObject {
    Q_OBJECT
private slots:
    void spansFollowTheDefinition_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("size");
        QTest::addColumn<QRect>("area");
        for (int size = -2; size <= 40; ++size)
            QTest::addRow("size %d", size) << 3 << -5 << size << QRect(0, -8, 48, 50);
        for (int size : {99, 100, 101, 128})
            QTest::addRow("size %d", size) << -7 << 11 << size << QRect(-10, 0, 140, 150);
        // The largest kept shape, and sizes beyond it, worked out row by row: the same figure.
        for (int size : {4095, 4096, 4097, 5001})
            QTest::addRow("size %d, top-left corner", size) << 1000 << -2000 << size << QRect(990, -2010, 300, 300);
        QTest::addRow("size 4096, right edge") << 0 << 0 << 4096 << QRect(3990, 1900, 120, 300);
        QTest::addRow("size 5001, right edge") << 0 << 0 << 5001 << QRect(4890, 2300, 120, 300);
        QTest::addRow("clip cuts the figure") << 10 << 10 << 30 << QRect(20, 5, 7, 50);
    }
    void spansFollowTheDefinition()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, size);
        QFETCH(QRect, area);
        // Twice, with another size in between, so a remembered shape is used and then replaced.
        for (int round = 0; round < 2; ++round) {
            const QImage seen = spannedPixels(left, top, size, area);
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const int got = seen.constScanLine(y - area.top())[x - area.left()];
                    const int want = definedPixel(left, top, size, x, y);
                    if (got != want)
                        QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3, defined %4").arg(x).arg(y).arg(got).arg(want)));
                }
            spannedPixels(0, 0, size + 7, QRect(0, 0, 4, 4));
        }
    }

    void sizeTwentyExample()
    {
        // Centre (100, 50), size 20: left 90, top 40; the figure spans columns 91..109, rows 41..59.
        const QImage seen = spannedPixels(90, 40, 20, QRect(80, 30, 40, 40));
        QRect covered;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x)
                if (seen.constScanLine(y)[x] != None)
                    covered = covered.united(QRect(x + 80, y + 30, 1, 1));
        QCOMPARE(covered, QRect(QPoint(91, 41), QPoint(109, 59)));
        QCOMPARE(int(seen.constScanLine(50 - 30)[100 - 80]), int(Fill));
        QCOMPARE(int(seen.constScanLine(50 - 30)[91 - 80]), int(Outline));
        QCOMPARE(int(seen.constScanLine(50 - 30)[92 - 80]), int(Outline));
        QCOMPARE(int(seen.constScanLine(50 - 30)[93 - 80]), int(Fill));
    }

    void drawnIntoBothRasterFormatsAlike()
    {
        QImage rgb888(40, 40, QImage::Format_RGB888);
        QImage rgb32(40, 40, QImage::Format_RGB32);
        rgb888.fill(Qt::white);
        rgb32.fill(Qt::white);
        const QRect clip(0, 0, 40, 40);
        drawMarkerFigure(rgb888, QPoint(0, 0), clip, 5, 5, 25, qRgb(0, 128, 0));
        drawMarkerFigure(rgb32, QPoint(0, 0), clip, 5, 5, 25, qRgb(0, 128, 0));
        QCOMPARE(rgb888.convertToFormat(QImage::Format_RGB32), rgb32);
        QCOMPARE(rgb32.pixel(17, 17), qRgb(0, 0x80, 0));
        QCOMPARE(rgb32.pixel(6, 17), qRgb(0, 0, 0));
        QCOMPARE(rgb32.pixel(5, 17), qRgb(255, 255, 255));
    }
};

QTEST_GUILESS_MAIN(MarkerFigureTest)
#include "marker_figure_test.moc"
