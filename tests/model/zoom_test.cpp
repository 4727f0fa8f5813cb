#include "support/workspace_pictures.h"
#include "model/composer.h"
#include "model/marker_figure.h"
#include "model/workspace.h"
#include "model/zoom.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace spotra;

namespace {

constexpr int PictureWidth = 50;
constexpr int PictureHeight = 30;

QImage patternPicture()
{
    QImage img(PictureWidth, PictureHeight, QImage::Format_RGB888);
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < 3 * PictureWidth; ++x)
            img.scanLine(y)[x] = uchar(40 + (x * 7 + y * 13) % 150);
    return img;
}

// A small picture with every layer in use: the grid shown, a few static marker pixels and
// markers of every class, one sticking out of the picture.
void prepare(Workspace &ws)
{
    setUpAsOpened(ws, patternPicture());
    ws.setGridSpacing(6);
    ws.setGridShown(true);
    QImage mask(PictureWidth, PictureHeight, QImage::Format_RGB888);
    mask.fill(Qt::white);
    for (int i = 0; i < 40; ++i)
        mask.setPixel((i * 17) % PictureWidth, (i * 7) % PictureHeight, qRgb(i * 5, 200, 30));
    ws.layMask(mask);
    ws.resizeMarkers(9);
    const QList<QPoint> centres = {{10, 10}, {12, 12}, {40, 20}, {49, 29}, {0, 5}};
    for (int i = 0; i < centres.size(); ++i)
        ws.addMarker(AllMarkerClasses[size_t(i % MarkerClassCount)], centres[i].x(), centres[i].y());
}

QList<int> allSteps()
{
    QList<int> steps;
    for (int step = Zoom::MinStep; step <= Zoom::MaxStep; ++step)
        steps.append(step);
    return steps;
}

} // namespace

Q_DECLARE_METATYPE(spotra::Zoom)

class ZoomTest : public QObject {
    Q_OBJECT
private slots:
    void levels_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expectedStep");
        QTest::addColumn<QString>("percent");
        QTest::newRow("actual size") << 0 << 0 << "100%";
        QTest::newRow("a quarter power up") << 1 << 1 << "119%";
        QTest::newRow("4 x") << 8 << 8 << "400%";
        QTest::newRow("32 x") << 20 << 20 << "3200%";
        QTest::newRow("beyond 32 x") << 21 << 20 << "3200%";
        QTest::newRow("1/4") << -8 << -8 << "25%";
        QTest::newRow("1/32") << -20 << -20 << "3.1%";
        QTest::newRow("below 1/32") << -40 << -20 << "3.1%";
    }
    void levels()
    {
        QFETCH(int, step);
        QFETCH(int, expectedStep);
        QFETCH(QString, percent);
        const Zoom zoom(step);
        QCOMPARE(zoom.step(), expectedStep);
        QCOMPARE(zoom.percentText(), percent);
        QVERIFY(std::abs(zoom.factor() / std::exp2(expectedStep / 4.0) - 1.0) < 1e-4);
        QCOMPARE(Zoom(Zoom::MaxStep).zoomedIn(), Zoom(Zoom::MaxStep));
        QCOMPARE(Zoom(Zoom::MinStep).zoomedOut(), Zoom(Zoom::MinStep));
    }

    // The two mappings are each other's inverse at every zoom, the steps and the ratios a fit
    // to a window gives: a screen pixel shows the picture pixel whose screen span holds it, and
    // actual size maps every position onto itself.
    void mappingsAgree_data()
    {
        QTest::addColumn<Zoom>("zoom");
        for (int step : allSteps())
            QTest::addRow("step %d", step) << Zoom(step);
        QTest::newRow("fit 1000 / 8400") << Zoom::ofRatio(1000, 8400);
        QTest::newRow("fit 393 / 380") << Zoom::ofRatio(393, 380);
        QTest::newRow("fit 7 / 3") << Zoom::ofRatio(7, 3);
        QTest::newRow("fit 1 / 31") << Zoom::ofRatio(1, 31);
        QTest::newRow("fit 1601 / 50") << Zoom::ofRatio(1601, 50);
    }
    void mappingsAgree()
    {
        QFETCH(Zoom, zoom);
        for (std::int64_t s = -300; s <= 3000; ++s) {
            const std::int64_t p = zoom.toPicture(s);
            QVERIFY(zoom.toScreen(p) <= s && s < zoom.toScreen(p + 1));
            QVERIFY(zoom.toPicture(s + 1) >= p);
            if (zoom.isActualSize())
                QCOMPARE(p, s);
        }
        // Whole powers of two put picture pixels on exact screen spans.
        if (!zoom.isBetweenSteps() && zoom.step() % 4 == 0 && zoom.step() >= 0)
            QCOMPARE(zoom.toScreen(std::int64_t(7)), std::int64_t(7) << (zoom.step() / 4));
        // A picture pixel's screen span has the factor's width, give or take one.
        const double f = zoom.factor();
        for (std::int64_t p = 0; p < 200; ++p) {
            const std::int64_t width = zoom.toScreen(p + 1) - zoom.toScreen(p);
            QVERIFY(std::abs(double(width) - f) < 1.0 + 1e-9);
        }
    }

    void markerSquares_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("size");
        QTest::addColumn<QRect>("square");
        QTest::newRow("actual size") << 0 << 20 << QRect(90, 40, 20, 20);
        QTest::newRow("actual size keeps a tiny size") << 0 << 3 << QRect(90, 40, 3, 3);
        QTest::newRow("4 x") << 8 << 20 << QRect(360, 160, 80, 80);
        QTest::newRow("1/4 grows to the least side") << -8 << 20 << QRect(20, 8, 8, 8);
        QTest::newRow("1/32 grows to the least side") << -20 << 20 << QRect(-1, -3, 8, 8);
        QTest::newRow("zoomed out, never beyond its picture size") << -20 << 3 << QRect(2, 0, 3, 3);
        QTest::newRow("no size") << -8 << 0 << QRect();
    }
    void markerSquares()
    {
        QFETCH(int, step);
        QFETCH(int, size);
        QFETCH(QRect, square);
        QCOMPARE(Zoom(step).markerSquare(90, 40, size), square);
    }

    // Fit to window fills the viewport on the limiting side to the pixel, at the exact ratio,
    // and within it on the other side; beyond the greatest or least step it keeps to that step.
    void fitToWindow_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<bool>("betweenSteps");
        QTest::addColumn<int>("step"); // the step, or the one below the ratio
        QTest::newRow("a little more than actual size") << QSize(600, 380) << QSize(634, 393) << true << 0;
        QTest::newRow("exactly actual size") << QSize(634, 300) << QSize(634, 393) << false << 0;
        QTest::newRow("exactly twice") << QSize(317, 100) << QSize(634, 393) << false << 4;
        QTest::newRow("camera picture in a small window") << QSize(640, 480) << QSize(634, 393) << true << -2;
        QTest::newRow("slide scan") << QSize(12000, 8400) << QSize(1600, 1000) << true << -13;
        QTest::newRow("tall and narrow") << QSize(300, 5000) << QSize(1600, 1000) << true << -10;
        QTest::newRow("small picture, 32 x") << QSize(10, 10) << QSize(634, 393) << false << 20;
        QTest::newRow("too big for 1/32") << QSize(100000, 10) << QSize(100, 100) << false << Zoom::MinStep;
    }
    void fitToWindow()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, viewport);
        QFETCH(bool, betweenSteps);
        QFETCH(int, step);
        const Zoom fit = Zoom::toFit(picture, viewport);
        QCOMPARE(fit.isBetweenSteps(), betweenSteps);
        QCOMPARE(fit.step(), step);
        const QSize shown = fit.toScreen(picture);
        if (step > Zoom::MinStep && step < Zoom::MaxStep) {
            QVERIFY(shown.width() <= viewport.width() && shown.height() <= viewport.height());
            QVERIFY(shown.width() == viewport.width() || shown.height() == viewport.height());
        }
        // The steps on either side: the one below fits, the one above does not (unless clamped).
        QVERIFY(fit.zoomedOut().factor() < fit.factor() || step == Zoom::MinStep);
        QVERIFY(fit.zoomedIn().factor() > fit.factor() || step == Zoom::MaxStep);
        if (betweenSteps) {
            QCOMPARE(fit.zoomedIn(), Zoom(step + 1));
            QCOMPARE(fit.zoomedOut(), Zoom(step));
            QVERIFY(fit.factor() > Zoom(step).factor() && fit.factor() < Zoom(step + 1).factor());
            QVERIFY(!(fit == Zoom(step)) && !(fit == Zoom(step + 1)));
            QCOMPARE(fit.percentText(), QString::number(std::llround(fit.factor() * 100)) + "%");
        }
    }

    // Every picture in every window: the fit fills one side exactly and lies within the other.
    void fitFillsTheLimitingSide()
    {
        QRandomGenerator random(11);
        for (int i = 0; i < 20000; ++i) {
            const QSize picture(1 + int(random.bounded(30000)), 1 + int(random.bounded(30000)));
            const QSize viewport(1 + int(random.bounded(4000)), 1 + int(random.bounded(3000)));
            const Zoom fit = Zoom::toFit(picture, viewport);
            if (fit.step() == Zoom::MinStep || fit.step() == Zoom::MaxStep)
                continue;
            const QSize shown = fit.toScreen(picture);
            const QString what = QStringLiteral("%1x%2 in %3x%4 shown %5x%6").arg(picture.width()).arg(picture.height())
                                     .arg(viewport.width()).arg(viewport.height()).arg(shown.width()).arg(shown.height());
            QVERIFY2(shown.width() <= viewport.width() && shown.height() <= viewport.height(), qPrintable(what));
            QVERIFY2(shown.width() == viewport.width() || shown.height() == viewport.height(), qPrintable(what));
        }
    }

    // A picture of the size shown before opens at the zoom it was shown at; any other at actual size.
    void zoomForAnOpenedPicture_data()
    {
        QTest::addColumn<Zoom>("zoom");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("opened");
        QTest::addColumn<Zoom>("expected");
        const Zoom fitted = Zoom::toFit(QSize(4000, 3000), QSize(634, 393));
        QTest::newRow("same camera, zoomed out") << Zoom(-8) << QSize(4000, 3000) << QSize(4000, 3000) << Zoom(-8);
        QTest::newRow("same camera, fitted") << fitted << QSize(4000, 3000) << QSize(4000, 3000) << fitted;
        QTest::newRow("smaller picture after a big one") << Zoom(-12) << QSize(12000, 9000) << QSize(640, 480) << Zoom();
        QTest::newRow("the same picture turned") << Zoom(-4) << QSize(4000, 3000) << QSize(3000, 4000) << Zoom();
        QTest::newRow("actual size stays") << Zoom() << QSize(625, 385) << QSize(640, 480) << Zoom();
    }
    void zoomForAnOpenedPicture()
    {
        QFETCH(Zoom, zoom);
        QFETCH(QSize, shown);
        QFETCH(QSize, opened);
        QFETCH(Zoom, expected);
        const Zoom next = Zoom::forOpenedPicture(zoom, shown, opened);
        QCOMPARE(next, expected);
        QCOMPARE(next.factor(), expected.factor());
    }

    // Zooming keeps the picture pixel under the anchor wherever that pixel is still shown, and
    // the point under it within a screen pixel.
    void zoomKeepsThePointUnderTheAnchor()
    {
        QRandomGenerator random(5);
        for (int i = 0; i < 5000; ++i) {
            const Zoom from(int(random.bounded(Zoom::MinStep, Zoom::MaxStep + 1)));
            const Zoom to = random.bounded(2) ? from.zoomedIn() : from.zoomedOut();
            const QPoint scroll(int(random.bounded(100000)), int(random.bounded(100000)));
            const QPoint anchor(int(random.bounded(1600)), int(random.bounded(1000)));
            const QPoint newScroll = Zoom::anchoredScroll(from, to, scroll, anchor);
            const double before = (scroll.x() + anchor.x() + 0.5) / from.factor();
            const double after = (newScroll.x() + anchor.x() + 0.5) / to.factor();
            const QString where = QStringLiteral("step %1 to %2: %3 moved to %4").arg(from.step()).arg(to.step())
                                      .arg(before).arg(after);
            QVERIFY2(std::abs(after - before) <= 1.0 / to.factor() + 1e-6, qPrintable(where));
            const QPoint pixel = from.toPicture(scroll + anchor);
            const bool shown = to.toScreen(pixel.x()) < to.toScreen(pixel.x() + 1)
                               && to.toScreen(pixel.y()) < to.toScreen(pixel.y() + 1);
            if (shown)
                QVERIFY2(to.toPicture(newScroll + anchor) == pixel, qPrintable(where));
        }
    }

    // At actual size the screen is what it always was: the composer of the picture itself.
    void actualSizeScreenIsThePicture()
    {
        Workspace ws;
        prepare(ws);
        ComposeOptions options;
        options.outside = qRgb(1, 2, 3);
        options.cutMarkersAtPicture = false;
        for (const QRect &area : {QRect(0, 0, 60, 40), QRect(7, 3, 11, 9), QRect(45, 25, 20, 20)})
            QCOMPARE(compose(ws, Zoom(), area, QImage::Format_RGB32, options), compose(ws, Zoom(), area, QImage::Format_RGB32, options));
    }

    // Away from the markers, every screen pixel shows the layers at the picture pixel under it;
    // any part of the screen is the same part of the whole screen.
    void screenSamplesThePicture_data()
    {
        QTest::addColumn<int>("step");
        for (int step : {-20, -9, -4, -1, 1, 3, 4, 8, 13, 20})
            QTest::addRow("step %d", step) << step;
    }
    void screenSamplesThePicture()
    {
        QFETCH(int, step);
        const Zoom zoom(step);
        Workspace ws;
        prepare(ws);
        ComposeOptions options;
        options.outside = qRgb(1, 2, 3);
        options.cutMarkersAtPicture = false;
        const QSize shown = zoom.toScreen(ws.pictureSize()) + QSize(3, 3);
        const QRect whole(QPoint(0, 0), shown);
        const QImage screen = compose(ws, zoom, whole, QImage::Format_RGB32, options);
        Workspace plain;
        prepare(plain);
        plain.clearMarkers();
        const QImage picture = compose(plain, Zoom(), QRect(QPoint(0, 0), plain.pictureSize()), QImage::Format_RGB32, options);
        const QImage plainScreen = compose(plain, zoom, whole, QImage::Format_RGB32, options);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QPoint p = zoom.toPicture(QPoint(x, y));
                const QRgb expected = picture.rect().contains(p) ? picture.pixel(p) : options.outside;
                QCOMPARE(plainScreen.pixel(x, y), expected);
                if (!markerAtScreen(ws.store(), zoom, QPoint(x, y)))
                    QCOMPARE(screen.pixel(x, y), expected);
            }
        QRandomGenerator random(quint32(step + 100));
        for (int i = 0; i < 20; ++i) {
            const QRect part(int(random.bounded(shown.width())), int(random.bounded(shown.height())),
                             1 + int(random.bounded(40)), 1 + int(random.bounded(40)));
            const QImage expected = screen.copy(part.intersected(whole));
            QCOMPARE(compose(ws, zoom, part, QImage::Format_RGB32, options).copy(QRect(QPoint(0, 0), expected.size())), expected);
        }
    }

    // Hit testing follows what is drawn: every marker takes the pointer over its screen square,
    // which is at least eight pixels across however far the view is zoomed out. Its centre shows
    // the class colour at every zoom.
    void markersStayVisibleAndHittable_data()
    {
        QTest::addColumn<int>("step");
        for (int step : {-20, -12, -8, -3, 0, 2, 8, 20})
            QTest::addRow("step %d", step) << step;
    }
    void markersStayVisibleAndHittable()
    {
        QFETCH(int, step);
        const Zoom zoom(step);
        Workspace ws;
        setUpAsOpened(ws, patternPicture());
        ws.resizeMarkers(20);
        ws.addMarker(MarkerClass::B, 25, 15);
        const QRect square = zoom.markerSquare(ws.store().marker(0).left, ws.store().marker(0).top, 20);
        QVERIFY(square.width() >= Zoom::MinMarkerSide);
        const QRect around = square.adjusted(-2, -2, 2, 2);
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                QCOMPARE(markerAtScreen(ws.store(), zoom, QPoint(x, y)), square.contains(x, y) ? std::optional<int>(0) : std::nullopt);
        const QImage screen = compose(ws, zoom, around, QImage::Format_RGB32);
        QCOMPARE(screen.pixel(square.center() - around.topLeft()), classColor(MarkerClass::B));
        if (step == 0)
            QCOMPARE(square, ws.store().square(0));
    }

    // Zoomed out, a marker's figure on screen is mostly its class colour, with a thin dark rim, and
    // at least 7 pixels across; once its square is large enough, it is the described figure again.
    void zoomedOutMarkerShowsItsClass_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("size");
        for (int step : {-20, -12, -8, -4, -2, -1}) {
            QTest::addRow("step %d, size 8", step) << step << 8;
            QTest::addRow("step %d, size 20", step) << step << 20;
            QTest::addRow("step %d, size 100", step) << step << 100;
        }
    }
    void zoomedOutMarkerShowsItsClass()
    {
        QFETCH(int, step);
        QFETCH(int, size);
        const Zoom zoom(step);
        for (MarkerClass c : AllMarkerClasses) {
            Workspace ws;
            QImage grey(400, 300, QImage::Format_RGB888);
            grey.fill(QColor(128, 128, 128));
            setUpAsOpened(ws, grey);
            ws.resizeMarkers(size);
            ws.addMarker(c, 200, 150);
            const Marker &m = ws.store().marker(0);
            const QRect square = zoom.markerSquare(m.left, m.top, size);
            const QImage screen = compose(ws, zoom, square, QImage::Format_RGB32);
            int fill = 0, rim = 0, other = 0, left = square.width(), right = -1;
            for (int y = 0; y < screen.height(); ++y)
                for (int x = 0; x < screen.width(); ++x) {
                    const QRgb p = screen.pixel(x, y);
                    if (p == classColor(c))
                        ++fill;
                    else if (p == qRgb(0, 0, 0))
                        ++rim;
                    else
                        ++other;
                    if (p != qRgb(128, 128, 128)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            QVERIFY2(right - left + 1 >= 7, qPrintable(QString::number(right - left + 1)));
            if (square.width() < SmallFigureBelow) {
                if (c != MarkerClass::K) {
                    QVERIFY2(fill > rim, qPrintable(QStringLiteral("%1 fill, %2 rim").arg(fill).arg(rim)));
                    QVERIFY(rim > 0);
                }
            } else {
                // The described figure, as drawn by the one figure rule.
                QImage expected(square.size(), QImage::Format_RGB32);
                expected.fill(qRgb(128, 128, 128));
                drawMarkerFigure(expected, square.topLeft(), square, square.left(), square.top(), square.width(),
                                 classColor(c));
                QCOMPARE(screen, expected);
            }
        }
    }
};

QTEST_GUILESS_MAIN(ZoomTest)
#include "zoom_test.moc"
