#include "model/grid.h"
#include "support/checks.h"
#include "support/grid_reference.h"

#include <QTest>

using namespace spotra;

namespace {

QImage drawnGrid(int w, int h, int s)
{
    QImage layer = makeGridLayer(w, h);
    drawGrid(layer, s);
    return layer;
}

// Rows (or columns) that carry at least one pixel that is not background.
QList<int> dottedRows(const QImage &layer)
{
    QList<int> rows;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if (layer.constScanLine(y)[x] != GridBackground) {
                rows.append(y);
                break;
            }
    return rows;
}

QList<int> dottedColumns(const QImage &layer)
{
    // A column holds a line only when every one of its pixels is a dot.
    QList<int> cols;
    for (int x = 0; x < layer.width(); ++x) {
        bool full = true;
        for (int y = 0; y < layer.height() && full; ++y)
            full = layer.constScanLine(y)[x] != GridBackground;
        if (full)
            cols.append(x);
    }
    return cols;
}

// Rows of horizontal lines: those whose pixel in column 1, between the vertical lines of any
// spacing above 1, is a dot.
QList<int> horizontalLineRows(const QImage &layer)
{
    QList<int> rows;
    for (int y = 0; y < layer.height(); ++y)
        if (layer.constScanLine(y)[1] != GridBackground)
            rows.append(y);
    return rows;
}

QList<int> steps(int from, int to, int by)
{
    QList<int> v;
    for (int i = from; i <= to; i += by)
        v.append(i);
    return v;
}

} // namespace

class GridTest : public QObject {
    Q_OBJECT
private slots:
    void drawMatchesReference_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("s");
        QTest::newRow("start layer, 50") << 625 << 385 << 50;
        QTest::newRow("400 high, 50") << 625 << 400 << 50;
        QTest::newRow("spacing beyond both sides") << 640 << 480 << 1000;
        QTest::newRow("odd spacing") << 101 << 77 << 25;
        QTest::newRow("spacing 1") << 31 << 17 << 1;
        QTest::newRow("spacing 2") << 9 << 8 << 2;
        QTest::newRow("one pixel") << 1 << 1 << 50;
        QTest::newRow("largest spacing") << 20 << 10 << INT32_MAX;
    }
    void drawMatchesReference()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, s);
        VERIFY_NO_PROBLEM(firstGridDifference(drawnGrid(w, h, s), referenceGrid(w, h, s)));
    }

    void linesOfStartLayer()
    {
        const QImage layer = drawnGrid(625, 385, 50);
        QCOMPARE(dottedRows(layer).size(), 385); // every row crosses the vertical lines
        QCOMPARE(dottedColumns(layer), steps(0, 600, 50)); // thirteen, none on column 624
        QCOMPARE(horizontalLineRows(layer), steps(0, 350, 50)); // eight, none on row 384
        QCOMPARE(layer.constScanLine(384)[624], GridBackground);
    }

    void lineBelowPictureLeavesNoMark()
    {
        const QImage layer = drawnGrid(625, 400, 50);
        QCOMPARE(horizontalLineRows(layer), steps(0, 350, 50));
        QCOMPARE(layer.constScanLine(399)[1], GridBackground);
    }

    void spacingLargerThanPicture()
    {
        const QImage layer = drawnGrid(640, 480, 1000);
        QCOMPARE(dottedColumns(layer), QList<int>{0});
        for (int y = 1; y < 480; ++y)
            QCOMPARE(layer.constScanLine(y)[1], GridBackground);
        QCOMPARE(layer.constScanLine(0)[639], GridWhite);
    }

    void dotParity()
    {
        const QImage layer = drawnGrid(101, 77, 25);
        // Row 0 runs black, white, ... from column 0; column 0 likewise down from row 0.
        for (int x = 0; x < 6; ++x)
            QCOMPARE(layer.constScanLine(0)[x], x % 2 ? GridWhite : GridBlack);
        for (int y = 0; y < 6; ++y)
            QCOMPARE(layer.constScanLine(y)[0], y % 2 ? GridWhite : GridBlack);
        // Crossings follow the row: (50, 25) is white although column 50 is even, and (25, 50)
        // is black although column 25 is odd.
        QCOMPARE(layer.constScanLine(25)[50], GridWhite);
        QCOMPARE(layer.constScanLine(50)[25], GridBlack);
        // With an even spacing every crossing is black.
        const QImage even = drawnGrid(201, 201, 50);
        for (int y = 0; y <= 200; y += 50)
            for (int x = 0; x <= 200; x += 50)
                QCOMPARE(even.constScanLine(y)[x], GridBlack);
    }

    void eraseThenDrawLeavesOnlyNewGrid()
    {
        QImage layer = drawnGrid(625, 385, 50);
        eraseGrid(layer, 50);
        drawGrid(layer, 60);
        VERIFY_NO_PROBLEM(firstGridDifference(layer, referenceGrid(625, 385, 60)));
        // Lines shared by both grids carry dots afterwards.
        QCOMPARE(layer.constScanLine(300)[1], GridWhite);
        QCOMPARE(layer.constScanLine(1)[300], GridWhite);
        // Erasing the same spacing gives the empty layer back.
        eraseGrid(layer, 60);
        VERIFY_NO_PROBLEM(firstGridDifference(layer, makeGridLayer(625, 385)));
    }

    void eraseUndoesDraw_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("s");
        QTest::newRow("odd spacing") << 101 << 77 << 25;
        QTest::newRow("spacing 1") << 31 << 17 << 1;
        QTest::newRow("spacing beyond both sides") << 640 << 480 << 1000;
        QTest::newRow("spacing between the sides") << 640 << 480 << 500;
        QTest::newRow("sides multiples of spacing") << 100 << 60 << 20;
        QTest::newRow("largest spacing") << 20 << 10 << INT32_MAX;
    }
    void eraseUndoesDraw()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, s);
        QImage layer = drawnGrid(w, h, s);
        eraseGrid(layer, s);
        VERIFY_NO_PROBLEM(firstGridDifference(layer, makeGridLayer(w, h)));
    }

    void spacingOneFillsLayer()
    {
        QImage layer = drawnGrid(30, 20, 1);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                QCOMPARE(layer.constScanLine(y)[x], y % 2 ? GridWhite : GridBlack);
        eraseGrid(layer, 1);
        VERIFY_NO_PROBLEM(firstGridDifference(layer, makeGridLayer(30, 20)));
    }

    void drawKeepsOtherPixels()
    {
        // drawGrid draws over what is there: a pixel off the lines keeps its value.
        QImage layer = makeGridLayer(20, 20);
        layer.scanLine(3)[3] = 7;
        drawGrid(layer, 10);
        QCOMPARE(layer.constScanLine(3)[3], uchar(7));
    }
};

QTEST_GUILESS_MAIN(GridTest)
#include "grid_test.moc"
