#include "model/composer.h"
#include "support/window_fixture.h"
#include "support/workspace_pictures.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"
#include "window/status_bar.h"

#include <QAction>
#include <QTest>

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
        const MarkerCentre centre = w.ws->store().centreOf(w.ws->store().marker(0));
        QCOMPARE(QPoint(centre.x, centre.y), pixel);
        // The marker is found where it is drawn: a right click on it removes it.
        QTest::mouseClick(w.view(), Qt::RightButton, {}, at);
        QCOMPARE(w.ws->store().markerCount(), 0);
    }

    // The window system places the pointer on device pixels: an odd one lies half way between two
    // points. A click, the read-out, the marker under the pointer and a right click there all take
    // that device pixel, never the point rounded.
    void oddDevicePixelsAreTakenExactly_data()
    {
        QTest::addColumn<int>("zoomSteps");
        QTest::addColumn<QPoint>("device"); // the device pixel under the pointer, in the view
        QTest::addColumn<QPoint>("pixel");  // the picture pixel it shows
        QTest::newRow("actual size, odd column") << 0 << QPoint(41, 20) << QPoint(41, 20);
        QTest::newRow("actual size, odd row and column") << 0 << QPoint(37, 13) << QPoint(37, 13);
        QTest::newRow("actual size, even") << 0 << QPoint(22, 16) << QPoint(22, 16);
        QTest::newRow("twice as large") << 4 << QPoint(83, 21) << QPoint(41, 10);
    }
    void oddDevicePixelsAreTakenExactly()
    {
        QFETCH(int, zoomSteps);
        QFETCH(QPoint, device);
        QFETCH(QPoint, pixel);
        WindowFixture w;
        setUpAsOpened(*w.ws, patternPicture());
        w.ws->resizeMarkers(8);
        for (int i = 0; i < zoomSteps; ++i)
            w.action("zoomInAction")->trigger();
        QWindow *window = w.window->windowHandle();
        // The pointer as the window system reports it, in points: half points for odd pixels.
        const QPointF at = QPointF(w.view()->mapTo(w.window.get(), QPoint(0, 0))) + QPointF(device) / 2.0;
        auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF where) {
            qt_handleMouseEvent(window, where, window->mapToGlobal(where), held, button, type, Qt::NoModifier, 0);
        };
        send(QEvent::MouseMove, Qt::NoButton, {}, at + QPointF(4, 4));
        send(QEvent::MouseMove, Qt::NoButton, {}, at);
        QCOMPARE(w.statusBar()->text(StatusPanel::Position), QStringLiteral("%1,%2").arg(pixel.x()).arg(pixel.y()));
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, {}, at);
        QCOMPARE(w.ws->store().markerCount(), 1);
        QCOMPARE(w.ws->store().centre(0), pixel);
        // The class key acts on the marker under the pointer.
        w.scrollArea()->setFocus();
        QTest::keyClick(w.scrollArea(), Qt::Key_K);
        QCOMPARE(w.ws->store().marker(0).cls, MarkerClass::K);
        send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
        send(QEvent::MouseButtonRelease, Qt::RightButton, {}, at);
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
