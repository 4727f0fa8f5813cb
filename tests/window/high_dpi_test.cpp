#include "model/composer.h"
#include "support/window_fixture.h"
#include "support/workspace_pictures.h"
#include "window/picture_view.h"
#include "window/status_bar.h"

#include <QAction>
#include <QtTest>

using namespace spotra;

namespace {

// A picture whose every pixel differs from its neighbours, so that any blur or shift shows.
QImage patternPicture()
{
    QImage picture(60, 40, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13) % 256));
    return picture;
}

} // namespace

// On a screen of two device pixels per point the picture is drawn in device pixels: at actual
// size one picture pixel is one device pixel, never blurred by scaling, and the pointer lands on
// the picture pixel under it.
class HighDpiTest : public QObject {
    Q_OBJECT
private slots:
    void actualSizeIsOnePicturePixelPerDevicePixel()
    {
        WindowFixture w;
        QCOMPARE(w.view()->devicePixelRatioF(), 2.0);
        setUpAsOpened(*w.ws, patternPicture());
        w.ws->addMarker(MarkerClass::B, 30, 20);
        QCOMPARE(w.view()->size(), QSize(30, 20));

        const QImage shown = w.view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(60, 40));
        QImage expected = compose(*w.ws, Zoom(), QRect(0, 0, 60, 40), QImage::Format_RGB32, ComposeOptions());
        expected.setDevicePixelRatio(2);
        QCOMPARE(shown, expected);
    }

    void zoomStepsCountDevicePixels()
    {
        WindowFixture w;
        setUpAsOpened(*w.ws, patternPicture());
        const QImage picture = patternPicture();
        for (int i = 0; i < 4; ++i)
            w.action("zoomInAction")->trigger(); // twice as large
        QVERIFY(w.view()->width() >= 60 && w.view()->height() >= 40);
        const QImage shown = w.view()->grab(QRect(0, 0, 60, 40)).toImage();
        QCOMPARE(shown.size(), QSize(120, 80));
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                QCOMPARE(shown.pixel(x, y), picture.pixel(x / 2, y / 2));
    }

    // A click, the read-out and a drag land on the picture pixel under the pointer, at actual
    // size and zoomed.
    void pointerLandsOnPicturePixel_data()
    {
        QTest::addColumn<int>("zoomSteps");
        QTest::addColumn<QPoint>("at");    // where the pointer goes, in points
        QTest::addColumn<QPoint>("pixel"); // the picture pixel under it
        QTest::newRow("actual size") << 0 << QPoint(10, 7) << QPoint(20, 14);
        QTest::newRow("twice as large") << 4 << QPoint(10, 7) << QPoint(10, 7);
        QTest::newRow("half as large") << -4 << QPoint(10, 7) << QPoint(41, 29); // under the centre of device pixel (20, 14)
    }
    void pointerLandsOnPicturePixel()
    {
        QFETCH(int, zoomSteps);
        QFETCH(QPoint, at);
        QFETCH(QPoint, pixel);
        WindowFixture w;
        setUpAsOpened(*w.ws, patternPicture());
        for (int i = 0; i < qAbs(zoomSteps); ++i)
            w.action(zoomSteps > 0 ? "zoomInAction" : "zoomOutAction")->trigger();
        // (From elsewhere first: a move to where the pointer already is reaches no one.)
        QTest::mouseMove(w.window->windowHandle(), w.view()->mapTo(w.window.get(), at + QPoint(3, 3)));
        QTest::mouseMove(w.window->windowHandle(), w.view()->mapTo(w.window.get(), at));
        QTRY_COMPARE(w.statusBar()->text(StatusPanel::Position), QStringLiteral("%1,%2").arg(pixel.x()).arg(pixel.y()));
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, at);
        QCOMPARE(w.ws->store().markerCount(), 1);
        const MarkerCentre centre = w.ws->store().centreOf(w.ws->store().marker(1));
        QCOMPARE(QPoint(centre.x, centre.y), pixel);
        // The marker is found where it is drawn: a right click on it removes it.
        QTest::mouseClick(w.view(), Qt::RightButton, {}, at);
        QCOMPARE(w.ws->store().markerCount(), 0);
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HighDpiTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "high_dpi_test.moc"
