#include "model/composer.h"
#include "model/grid.h"
#include "model/marker_figure.h"
#include "model/workspace.h"
#include "model/zoom.h"

#include <QTest>

#include <limits>

using namespace spotra;

namespace {

constexpr int PictureWidth = 48;
constexpr int PictureHeight = 32;
constexpr int Max = std::numeric_limits<int>::max();
constexpr int Min = std::numeric_limits<int>::min();

QImage patternPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            img.scanLine(y)[x] = uchar(40 + (x * 7 + y * 13) % 150);
    return img;
}

// A workspace with a small picture, the grid shown and markers whose squares have these corners.
void prepare(Workspace &ws, int size, const QList<QPoint> &corners)
{
    ws.reset(7);
    ws.openPicture(patternPicture(PictureWidth, PictureHeight), QString());
    ws.setGridShown(true);
    ws.resizeMarkers(size);
    for (int i = 0; i < corners.size(); ++i) {
        ws.addMarker(AllMarkerClasses[size_t(i % MarkerClassCount)], 0, 0);
        ws.moveMarker(ws.store().markerCount() - 1, QPoint(corners[i].x(), corners[i].y()));
    }
}

// The composite drawn the slow, obvious way: layers without markers, then every marker figure in
// index order, none left out.
QImage reference(const Workspace &ws, const QRect &area, QImage::Format format, const ComposeOptions &options)
{
    Workspace bare; // the same layers, no markers
    bare.reset(ws.gridSpacing());
    bare.openPicture(ws.layers().base, QString());
    bare.setGridShown(ws.gridShown());
    QImage out = compose(bare, Zoom(), area, format, options);
    const QRect clip = options.cutMarkersAtPicture ? area.intersected(QRect(QPoint(0, 0), ws.pictureSize())) : area;
    for (const Marker &m : ws.store().markers())
        drawMarkerFigure(out, area.topLeft(), clip, m.left, m.top, ws.store().markerSize(), classColor(m.cls));
    return out;
}

} // namespace

// The window repaints small rectangles and leaves out the markers that miss them: whatever the
// rectangle, its pixels must be those of the whole composite.
class ComposerTest : public QObject {
    Q_OBJECT
private slots:
    void everyPixelAloneMatchesTheWhole_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("screen");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QList<QPoint>>("corners");

        // Squares at and beyond the picture's edges and corners, one touching the picture by its
        // last pixel, two overlapping.
        const QRect around(QPoint(-24, -24), QPoint(PictureWidth + 24, PictureHeight + 24));
        for (int size : {2, 3, 20}) {
            const QList<QPoint> corners{{-size + 1, -size + 1}, {-size, 10}, {PictureWidth - 1, PictureHeight - 1},
                                        {20, 12}, {21, 13}, {10, PictureHeight}, {-3, -3},
                                        {PictureWidth - size / 2, 4}};
            for (bool screen : {true, false}) {
                const QByteArray name = QByteArray("size ") + QByteArray::number(size) + (screen ? ", screen" : ", file");
                QTest::newRow(name.constData()) << size << screen << around << corners;
            }
        }
        QTest::newRow("near the largest coordinates")
            << 20 << true << QRect(QPoint(Max - 40, Max - 40), QPoint(Max, Max))
            << QList<QPoint>{{Max - 25, Max - 25}, {Max - 5, Max - 30}, {Max, Max}, {Max - 19, Max - 60}};
        // Squares far larger than the picture, their outlines crossing it, and squares at the
        // smallest coordinates.
        constexpr int Huge = 1 << 30;
        QTest::newRow("huge markers")
            << Huge << true << around
            << QList<QPoint>{{30, 16 - Huge / 2}, {10 - Huge, 20 - Huge / 2}, {Min, Min}, {Max - 100, -50}};
        QTest::newRow("markers at the smallest coordinates")
            << 20 << true << around << QList<QPoint>{{Min, Min}, {Min, 5}, {5, Min}, {Max, Min}};
    }
    // The bitmap save composes blue first: the same picture with red and blue swapped, pixel for
    // pixel, and for a band of rows into a taller buffer as for the whole.
    void blueFirstIsTheSamePicture_data() { everyPixelAloneMatchesTheWhole_data(); }
    void blueFirstIsTheSamePicture()
    {
        QFETCH(int, size);
        QFETCH(bool, screen);
        QFETCH(QRect, area);
        QFETCH(QList<QPoint>, corners);
        Workspace ws;
        prepare(ws, size, corners);
        ComposeOptions options;
        options.outside = 0xFF102030;
        options.cutMarkersAtPicture = !screen;
        const QImage rgb = compose(ws, Zoom(), area, QImage::Format_RGB888, options);
        const QImage bgr = compose(ws, Zoom(), area, QImage::Format_BGR888, options);
        QCOMPARE(bgr.format(), QImage::Format_BGR888);
        QCOMPARE(bgr.convertToFormat(QImage::Format_RGB888), rgb);
        if (area.height() < 3)
            return;
        // Rows 1 .. 2 of the area alone, into the top of a taller buffer.
        const QRect rows(QPoint(area.left(), area.top() + 1), QPoint(area.right(), area.top() + 2));
        QImage band(area.width(), 5, QImage::Format_BGR888);
        composeInto(ws, Zoom(), rows, band, options);
        QCOMPARE(band.copy(0, 0, area.width(), 2), bgr.copy(0, 1, area.width(), 2));
    }

    void everyPixelAloneMatchesTheWhole()
    {
        QFETCH(int, size);
        QFETCH(bool, screen);
        QFETCH(QRect, area);
        QFETCH(QList<QPoint>, corners);
        Workspace ws;
        prepare(ws, size, corners);
        ComposeOptions options;
        options.outside = 0xFF102030;
        options.cutMarkersAtPicture = !screen;
        const QImage::Format format = screen ? QImage::Format_RGB32 : QImage::Format_RGB888;

        const QImage expected = reference(ws, area, format, options);
        QCOMPARE(compose(ws, Zoom(), area, format, options), expected);
        for (int y = area.top();; ++y) {
            for (int x = area.left();; ++x) {
                const QImage one = compose(ws, Zoom(), QRect(QPoint(x, y), QPoint(x, y)), format, options);
                const QPoint at(x - area.left(), y - area.top());
                if (one.pixel(0, 0) != expected.pixel(at))
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3 alone, %4 in the whole")
                                         .arg(x).arg(y).arg(one.pixel(0, 0), 0, 16).arg(expected.pixel(at), 0, 16)));
                if (x == area.right())
                    break;
            }
            if (y == area.bottom())
                break;
        }
    }
};

QTEST_GUILESS_MAIN(ComposerTest)
#include "composer_test.moc"
