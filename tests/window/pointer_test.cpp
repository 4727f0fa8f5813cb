#include "support/checks.h"
#include "support/grid_reference.h"
#include "support/window_fixture.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"
#include "window/spin_edit.h"
#include "window/status_bar.h"
#include "window/tool_strip.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cstdlib>
#include <new>

using namespace spotra;

namespace {

// Allocation failure on demand: the next operator new of exactly this many bytes throws.
std::size_t failingAllocationSize = 0;

} // namespace

void *operator new(std::size_t n)
{
    if (n != 0 && n == failingAllocationSize) {
        failingAllocationSize = 0;
        throw std::bad_alloc();
    }
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int W = 625; // start picture
constexpr int H = 385;

QPoint centreOf(const Workspace &ws, int i) { return ws.store().centre(i); }

void sendWheel(QWidget *target, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF pos(5, 5);
    QWheelEvent wheel(pos, target->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

void sendWheel(QWidget *target, int angleY) { sendWheel(target, QPoint(0, angleY)); }

// Pointer events handed to the window, so that Qt picks the receiving widget and holds the
// pointer for the pressed one as it does for a real mouse. Points are in image coordinates.
struct WindowPointer {
    WindowFixture &w;
    QPoint at(QPoint image) const { return w.view()->mapTo(w.window.get(), image); }
    void press(Qt::MouseButton b, QPoint p) { QTest::mousePress(w.window->windowHandle(), b, {}, at(p)); }
    void release(Qt::MouseButton b, QPoint p) { QTest::mouseRelease(w.window->windowHandle(), b, {}, at(p)); }
    void move(QPoint p) { QTest::mouseMove(w.window->windowHandle(), at(p)); }
};

// A white picture of its own size in place of the start picture.
void usePicture(WindowFixture &w, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(Qt::white);
    w.ws->openPicture(picture, QString());
}

} // namespace

class PointerTest : public QObject {
    Q_OBJECT
private slots:
    void leftClickPlacesMarkerOfChosenClass()
    {
        WindowFixture w;
        QTest::mouseClick(w.counterField(1), Qt::LeftButton);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, QPoint(10, 20));
        QCOMPARE(w.ws->store().markerCount(), 1);
        QCOMPARE(w.ws->store().marker(0).cls, MarkerClass::G);
        QCOMPARE(centreOf(*w.ws, 0), QPoint(10, 20));
        QCOMPARE(w.counter(MarkerClass::G), "1");
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.scrollArea()));
        // The marker is drawn: its fill at the centre, its outline at the left end of its row.
        const QImage shown = w.view()->grab().toImage();
        QCOMPARE(shown.pixel(10, 20), qRgb(0, 0x80, 0));
        QCOMPARE(shown.pixel(1, 20), qRgb(0, 0, 0));
    }

    void leftReleaseIsLimitedToPicture_data()
    {
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QPoint>("centre");
        QTest::newRow("left of picture") << QPoint(-30, 50) << QPoint(0, 50);
        QTest::newRow("below and right") << QPoint(W + 40, H + 9) << QPoint(W, H);
        QTest::newRow("above") << QPoint(100, -1) << QPoint(100, 0);
    }
    void leftReleaseIsLimitedToPicture()
    {
        QFETCH(QPoint, release);
        QFETCH(QPoint, centre);
        WindowFixture w;
        QTest::mousePress(w.view(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(w.view(), release);
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, release);
        QCOMPARE(w.ws->store().markerCount(), 1);
        QCOMPARE(centreOf(*w.ws, 0), centre);
    }

    void leftClickOnMarkerAddsNothing()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, 100, 100);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, QPoint(91, 91)); // square corner, outside the circle
        QCOMPARE(w.ws->store().markerCount(), 1);
        QCOMPARE(centreOf(*w.ws, 0), QPoint(100, 100));
    }

    void rightClicksOnFreePictureRemoveLastMarkers()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, 100, 100);
        w.ws->addMarker(MarkerClass::B, 200, 100);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(w.view(), Qt::RightButton, {}, QPoint(300, 300));
        QCOMPARE(w.ws->store().markerCount(), 0);
        QCOMPARE(w.counter(MarkerClass::R), "0");
        QCOMPARE(w.counter(MarkerClass::B), "0");
    }

    void rightClickOnMarkerRemovesThatMarker()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, 50, 50);
        w.ws->addMarker(MarkerClass::G, 100, 50);
        w.ws->addMarker(MarkerClass::R, 150, 50);
        QTest::mouseClick(w.view(), Qt::RightButton, {}, QPoint(100, 50));
        QCOMPARE(w.ws->store().markerCount(), 2);
        QCOMPARE(centreOf(*w.ws, 0), QPoint(50, 50));
        QCOMPARE(centreOf(*w.ws, 1), QPoint(150, 50));
        QCOMPARE(w.counter(MarkerClass::G), "0");
        QCOMPARE(w.counter(MarkerClass::R), "2");
        QCOMPARE(w.view()->grab().toImage().pixel(100, 50), qRgb(255, 255, 255));
    }

    void rightPressOnMarkerReleasedOnPictureDoesNothing()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, 50, 50);
        w.ws->addMarker(MarkerClass::G, 100, 50);
        QTest::mousePress(w.view(), Qt::RightButton, {}, QPoint(50, 50));
        QTest::mouseRelease(w.view(), Qt::RightButton, {}, QPoint(300, 200));
        QCOMPARE(w.ws->store().markerCount(), 2);
    }

    void rightPressOnPictureReleasedOnMarkerRemovesThatMarker()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, 50, 50);
        w.ws->addMarker(MarkerClass::G, 100, 50);
        QTest::mousePress(w.view(), Qt::RightButton, {}, QPoint(300, 200));
        QTest::mouseRelease(w.view(), Qt::RightButton, {}, QPoint(50, 50));
        QCOMPARE(w.ws->store().markerCount(), 1);
        QCOMPARE(w.ws->store().marker(0).cls, MarkerClass::G);
        QVERIFY(w.picturePressed());
    }

    void middleClickOnlyClearsPressedFlag()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, 50, 50);
        QTest::mousePress(w.view(), Qt::MiddleButton, {}, QPoint(300, 200));
        QVERIFY(w.picturePressed());
        QTest::mouseRelease(w.view(), Qt::MiddleButton, {}, QPoint(300, 200));
        QVERIFY(!w.picturePressed());
        QCOMPARE(w.ws->store().markerCount(), 1);
    }

    void rightClickDuringLeftPressRemovesLastAndLeftReleaseAddsNothing()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, 50, 50);
        w.ws->addMarker(MarkerClass::G, 100, 50);
        QTest::mousePress(w.view(), Qt::LeftButton, {}, QPoint(300, 200));
        QTest::mousePress(w.view(), Qt::RightButton, {}, QPoint(300, 200));
        QTest::mouseRelease(w.view(), Qt::RightButton, {}, QPoint(300, 200));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, QPoint(300, 200));
        QCOMPARE(w.ws->store().markerCount(), 1);
        QCOMPARE(w.ws->store().marker(0).cls, MarkerClass::R);
    }

    void doubleClickPlacesTwoMarkers()
    {
        WindowFixture w;
        // What the platform delivers for a double click: press, release, double-click, release.
        const QPoint at(40, 60);
        QTest::mousePress(w.view(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, at);
        QMouseEvent second(QEvent::MouseButtonDblClick, at, w.view()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(w.view(), &second);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w.view()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w.view(), &release);
        QCOMPARE(w.ws->store().markerCount(), 2);
        QCOMPARE(centreOf(*w.ws, 1), QPoint(40, 60));
    }

    void dragStopsGrabPointAtPictureEdge()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::K, 100, 100); // square 90..109
        QTest::mousePress(w.view(), Qt::LeftButton, {}, QPoint(95, 100));
        QTest::mouseMove(w.view(), QPoint(200, 150));
        QCOMPARE(QPoint(w.ws->store().marker(0).left, w.ws->store().marker(0).top), QPoint(195, 140));
        QTest::mouseMove(w.view(), QPoint(W + 30, 150));
        QCOMPARE(w.ws->store().marker(0).left, W - 5);
        QCOMPARE(w.statusBar()->text(StatusPanel::Position), QString("%1,150").arg(W + 30));
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, QPoint(W + 30, 150));
        QCOMPARE(w.ws->store().markerCount(), 1);
        QCOMPARE(w.counter(MarkerClass::K), "1");
        // Later moves without the button do not drag.
        QTest::mouseMove(w.view(), QPoint(300, 300));
        QCOMPARE(w.ws->store().marker(0).left, W - 5);
    }

    void markerOnRightEdgeJumpsToGrabPoint()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, W, 100); // left W-10, sticks out 10 pixels
        QTest::mousePress(w.view(), Qt::LeftButton, {}, QPoint(W + 5, 100)); // offset 15
        QTest::mouseMove(w.view(), QPoint(W + 6, 100));
        QCOMPARE(w.ws->store().marker(0).left, W - 15);
        QTest::mouseRelease(w.view(), Qt::LeftButton, {}, QPoint(W + 6, 100));
    }

    void readOuts()
    {
        WindowFixture w;
        const int pw = 300;
        QImage picture(pw, 200, QImage::Format_RGB888);
        picture.fill(Qt::white);
        picture.setPixelColor(0, 0, QColor(255, 0, 0));
        picture.setPixelColor(7, 3, QColor(1, 2, 3));
        w.ws->openPicture(picture, QString());
        StatusBar *bar = w.statusBar();
        auto panels = [bar] { return QStringList{bar->text(StatusPanel::Red), bar->text(StatusPanel::Green), bar->text(StatusPanel::Blue), bar->text(StatusPanel::Position)}; };
        // QTest takes (0, 0) for "the widget's centre", so this move is sent by hand.
        QMouseEvent atOrigin(QEvent::MouseMove, QPointF(0, 0), w.view()->mapToGlobal(QPointF(0, 0)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.view(), &atOrigin);
        QCOMPARE(panels(), (QStringList{"R: 255", "G: 0", "B: 0", "0,0"}));
        QTest::mouseMove(w.view(), QPoint(7, 3));
        QCOMPARE(panels(), (QStringList{"R: 1", "G: 2", "B: 3", "7,3"}));
        // Over the part of a marker beyond the right edge: white and the true coordinates.
        w.ws->addMarker(MarkerClass::B, pw, 7);
        QTest::mouseMove(w.view(), QPoint(pw + 1, 7));
        QCOMPARE(panels(), (QStringList{"R: 255", "G: 255", "B: 255", QString("%1,7").arg(pw + 1)}));
        // Over a marker the read-out shows the picture beneath it.
        w.ws->addMarker(MarkerClass::B, 7, 3);
        QTest::mouseMove(w.view(), QPoint(7, 3));
        QCOMPARE(panels(), (QStringList{"R: 1", "G: 2", "B: 3", "7,3"}));
    }

    // The read-out gives the picture's own samples: a 16-bit grey picture's value in each panel,
    // whatever its levels show, at any zoom; an inverted picture's values from before Invert.
    void readOutsShowOwnSamples()
    {
        WindowFixture w;
        QImage grey(40, 30, QImage::Format_Grayscale16);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                reinterpret_cast<quint16 *>(grey.scanLine(y))[x] = quint16(x * 100 + y);
        reinterpret_cast<quint16 *>(grey.scanLine(3))[7] = 4095;
        w.ws->openPicture(grey, QString());
        StatusBar *bar = w.statusBar();
        auto panels = [bar] { return QStringList{bar->text(StatusPanel::Red), bar->text(StatusPanel::Green), bar->text(StatusPanel::Blue), bar->text(StatusPanel::Position)}; };
        auto moveTo = [&w](QPoint p) {
            QMouseEvent move(QEvent::MouseMove, QPointF(p), w.view()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(w.view(), &move);
        };
        moveTo(QPoint(7, 3));
        QCOMPARE(panels(), (QStringList{"R: 4095", "G: 4095", "B: 4095", "7,3"}));
        moveTo(QPoint(9, 2));
        QCOMPARE(panels(), (QStringList{"R: 902", "G: 902", "B: 902", "9,2"}));
        // Zoomed in twice (four steps a doubling), screen pixel (31, 13) shows picture pixel (7, 3).
        for (int i = 0; i < 8; ++i)
            w.action("zoomInAction")->trigger();
        moveTo(QPoint(31, 13));
        QCOMPARE(panels(), (QStringList{"R: 4095", "G: 4095", "B: 4095", "7,3"}));

        QImage rgb(20, 10, QImage::Format_RGB888);
        rgb.fill(Qt::white);
        rgb.setPixelColor(5, 4, QColor(1, 2, 3));
        w.ws->openPicture(rgb, QString());
        w.ws->invertPicture();
        w.action("actualSizeAction")->trigger();
        moveTo(QPoint(5, 4));
        QCOMPARE(panels(), (QStringList{"R: 1", "G: 2", "B: 3", "5,4"}));
    }

    // A right press holds nothing: its release goes to what lies under the pointer then, and
    // only what is shown there counts (a scroll bar or the status bar hides the picture).
    void rightReleaseGoesToWhatLiesUnderPointer_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("pressOn");
        QTest::addColumn<QString>("releaseOn");
        QTest::addColumn<QString>("removed"); // class letter of the marker removed, or none
        QTest::addColumn<bool>("pending");    // a picture press pending afterwards
        const QSize large(2000, 2000), small(200, 150);
        QTest::newRow("marker onto another marker") << large << "R" << "G" << "G" << false;
        QTest::newRow("picture onto the scroll bar over a marker") << large << "picture" << "scrollbar" << "" << true;
        QTest::newRow("picture onto the status bar") << large << "picture" << "statusbar" << "" << true;
        QTest::newRow("empty scroll view beside the picture onto a marker") << small << "beside" << "G" << "G" << false;
    }
    void rightReleaseGoesToWhatLiesUnderPointer()
    {
        QFETCH(QSize, picture);
        QFETCH(QString, pressOn);
        QFETCH(QString, releaseOn);
        QFETCH(QString, removed);
        QFETCH(bool, pending);
        WindowFixture w;
        MainWindow &f = *w.window;
        usePicture(w, picture.width(), picture.height());
        QScrollBar *hbar = w.scrollArea()->horizontalScrollBar();
        QTRY_COMPARE(hbar->isVisible(), picture.width() > w.scrollArea()->width());
        auto imagePointOver = [&](QWidget *widget) {
            return w.view()->mapFrom(&f, widget->mapTo(&f, widget->rect().center()));
        };
        const QHash<QString, QPoint> places{{"R", QPoint(100, 100)},
                                            {"G", QPoint(150, 100)},
                                            {"picture", QPoint(60, 130)},
                                            {"beside", QPoint(picture.width() + 40, 100)},
                                            {"scrollbar", imagePointOver(hbar)},
                                            {"statusbar", imagePointOver(w.statusBar())}};
        w.ws->addMarker(MarkerClass::R, 100, 100);
        w.ws->addMarker(MarkerClass::G, 150, 100);
        if (hbar->isVisible())
            w.ws->addMarker(MarkerClass::B, places["scrollbar"].x(), places["scrollbar"].y());
        const std::array<std::uint16_t, MarkerClassCount> before = w.ws->store().classCounts();

        WindowPointer pointer{w};
        pointer.press(Qt::RightButton, places[pressOn]);
        pointer.move(places[releaseOn]); // moves with the right button held drag nothing
        pointer.release(Qt::RightButton, places[releaseOn]);
        QCOMPARE(w.ws->store().centre(0), QPoint(100, 100));
        for (MarkerClass c : AllMarkerClasses) {
            const int gone = removed == QString(QLatin1Char(classLetter(c))) ? 1 : 0;
            QCOMPARE(int(w.ws->store().classCount(c)), before[classIndex(c)] - gone);
        }
        QCOMPARE(w.picturePressed(), pending);
    }

    // A left press that lands on neither the picture nor a marker holds the pointer for the scroll
    // view: nothing is dragged, placed or read out until the left release.
    void leftPressBesidePictureHoldsPointerForNothing_data()
    {
        QTest::addColumn<QPoint>("pressAt");
        QTest::newRow("beside the picture, in the view") << QPoint(205, 120);
        QTest::newRow("in the scroll view's empty area") << QPoint(400, 120);
    }
    void leftPressBesidePictureHoldsPointerForNothing()
    {
        QFETCH(QPoint, pressAt);
        WindowFixture w;
        usePicture(w, 200, 150);
        w.ws->addMarker(MarkerClass::R, 200, 20); // sticks out: the view reaches beyond the picture
        w.ws->addMarker(MarkerClass::G, 100, 100);
        WindowPointer pointer{w};
        // A right press on the picture released beside it leaves the picture's press pending.
        pointer.press(Qt::RightButton, QPoint(50, 50));
        pointer.release(Qt::RightButton, pressAt);
        QVERIFY(w.picturePressed());
        const QString readOut = w.statusBar()->text(StatusPanel::Position);

        pointer.press(Qt::LeftButton, pressAt);
        pointer.move(QPoint(100, 100)); // across the green marker
        pointer.move(QPoint(60, 60));
        QCOMPARE(w.ws->store().centre(1), QPoint(100, 100));
        QCOMPARE(w.statusBar()->text(StatusPanel::Position), readOut);
        pointer.release(Qt::LeftButton, QPoint(60, 60));
        QCOMPARE(w.ws->store().markerCount(), 2);
        QVERIFY(w.picturePressed());
    }

    // A failure inside a marking rule (here memory running out while a marker is added) is
    // shown in the error box; the store stays consistent and the program goes on.
    void pointerHandlerFailureIsShownInErrorBox()
    {
        WindowFixture w;
        for (int i = 0; i < 4096; ++i) // the store's capacity is used up exactly
            w.ws->addMarker(MarkerClass::R, 600, 380);
        QCOMPARE(w.ws->store().markers().capacity(), size_t(4096));
        failingAllocationSize = 2 * 4096 * sizeof(Marker);
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, QPoint(10, 20));
        failingAllocationSize = 0;
        QCOMPARE(w.prompts.errors.size(), 1);
        QCOMPARE(w.prompts.errors[0], qMakePair(WindowFixture::Title, QStringLiteral("Out of memory.")));
        QCOMPARE(w.ws->store().markerCount(), 4096);
        QCOMPARE(w.ws->store().classCount(MarkerClass::R), 4096);
        QCOMPARE(w.counter(MarkerClass::R), "4096");

        QTest::mouseClick(w.view(), Qt::LeftButton, {}, QPoint(10, 20));
        QCOMPARE(w.ws->store().markerCount(), 4097);
        QCOMPARE(w.counter(MarkerClass::R), "4097");
    }

    // A right click while a marker is dragged goes to that marker and removes it. A later marker
    // then takes its index, and the drag goes on with it; when none does, nothing is dragged.
    void markerRemovedWhileHeld_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<QPoint>("draggedCentre"); // centre of the first marker after the move, if any
        QTest::newRow("last marker") << 1 << QPoint(100, 100);
        QTest::newRow("earlier marker") << 0 << QPoint(205, 155);
    }
    void markerRemovedWhileHeld()
    {
        QFETCH(int, held);
        QFETCH(QPoint, draggedCentre);
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, 100, 100);
        w.ws->addMarker(MarkerClass::G, 200, 100);
        WindowPointer pointer{w};
        const QPoint grab = w.ws->store().centre(held) + QPoint(5, 0);
        pointer.press(Qt::LeftButton, grab);
        pointer.press(Qt::RightButton, grab);
        pointer.release(Qt::RightButton, grab);
        QCOMPARE(w.ws->store().markerCount(), 1);
        QCOMPARE(w.ws->store().marker(0).cls, held == 0 ? MarkerClass::G : MarkerClass::R);
        pointer.move(QPoint(210, 155));
        QCOMPARE(w.ws->store().centre(0), draggedCentre);
        pointer.release(Qt::LeftButton, QPoint(300, 300));
        QCOMPARE(w.ws->store().markerCount(), 1);
    }

    void wheelScrollsFocusedScrollViewFivePixelsPerHalfNotch()
    {
        WindowFixture w;
        usePicture(w, 100, 2000);
        QScrollBar *bar = w.scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        w.scrollArea()->setFocus();
        sendWheel(w.view(), -120);
        QCOMPARE(bar->value(), 10);
        sendWheel(w.view(), -30);
        QCOMPARE(bar->value(), 10);
        sendWheel(w.view(), -30);
        QCOMPARE(bar->value(), 15);
        sendWheel(w.view(), QPoint(-120, 0)); // no scrolling by a sideways wheel
        QCOMPARE(bar->value(), 15);
        QCOMPARE(w.scrollArea()->horizontalScrollBar()->value(), 0);
        // Alt does not matter; with it, Qt on X11 reports the wheel as turned sideways. With Shift
        // the wheel scrolls sideways (this picture is no wider than the view), with Ctrl it zooms.
        sendWheel(w.view(), QPoint(-120, 0), Qt::AltModifier);
        QCOMPARE(bar->value(), 25);
        sendWheel(w.view(), QPoint(0, 120), Qt::AltModifier);
        QCOMPARE(bar->value(), 15);
        sendWheel(w.view(), QPoint(0, -120), Qt::ShiftModifier);
        QCOMPARE(bar->value(), 15);
        sendWheel(w.view(), QPoint(0, -120));
        QCOMPARE(bar->value(), 25);
        sendWheel(w.view(), QPoint(0, 120));
        QCOMPARE(bar->value(), 15);
        sendWheel(w.toolStrip(), 120); // the pointer's place does not matter
        QCOMPARE(bar->value(), 5);
        sendWheel(w.view(), 240);
        QCOMPARE(bar->value(), 0);
        bar->setValue(bar->maximum());
        sendWheel(w.view(), -120);
        QCOMPARE(bar->value(), bar->maximum());

        // With a counter field focused, the wheel does not scroll the picture.
        bar->setValue(0);
        QTest::mouseClick(w.counterField(0), Qt::LeftButton);
        sendWheel(w.view(), -120);
        QCOMPARE(bar->value(), 0);
        // A press on the picture gives the focus back.
        QTest::mouseClick(w.view(), Qt::MiddleButton, {}, QPoint(5, 5));
        sendWheel(w.view(), -120);
        QCOMPARE(bar->value(), 10);
    }

    // Typing into the size box: each change takes effect at once, the box keeps the focus, and no
    // digit reaches the picture (where 1 to 4 would choose the class).
    void typingIntoSizeBoxKeepsTheFocus()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, 100, 50);
        QLineEdit *edit = w.markerSizeBox()->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        const QList<std::pair<char, int>> steps = {{'3', 3}, {'0', 30}};
        for (const auto &[key, size] : steps) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
            QCOMPARE(w.ws->store().markerSize(), size); // taken as typed, also below the range
        }
        QCOMPARE(edit->text(), "30");
        QCOMPARE(centreOf(*w.ws, 0), QPoint(100, 50));
        QCOMPARE(w.ws->store().currentClass(), MarkerClass::R);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.scrollArea()));
        QCOMPARE(w.ws->store().markerSize(), 30);
        QCOMPARE(edit->text(), "30");
    }

    // Each way of ending the typing sends the focus on and brings a value below the range to the
    // lower bound: Enter, Tab and a click elsewhere go to the picture; a click on the other box
    // goes there, so that it can be typed into next.
    void endingTheTypingCorrects_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("focus");
        QTest::newRow("enter") << "enter" << "picture";
        QTest::newRow("keypad enter") << "keypad enter" << "picture";
        QTest::newRow("tab") << "tab" << "picture";
        QTest::newRow("back tab") << "back tab" << "picture";
        QTest::newRow("click on the tool strip") << "click strip" << "picture";
        QTest::newRow("click on a label") << "click label" << "picture";
        QTest::newRow("click on the picture") << "click picture" << "picture";
        QTest::newRow("click on the other box") << "click other box" << "other box";
    }
    void endingTheTypingCorrects()
    {
        QFETCH(QString, end);
        QFETCH(QString, focus);
        WindowFixture w;
        w.gridCheckBox()->click();
        w.ws->addMarker(MarkerClass::G, 100, 50);
        QLineEdit *edit = w.markerSizeBox()->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), '5');
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
        QCOMPARE(w.ws->store().markerSize(), 5);
        QLineEdit *other = w.gridSpacingBox()->lineEdit();
        // Clicks go through the window, so that Qt finds the widget under the pointer.
        auto clickAt = [&](QWidget *on, QPoint p) {
            QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {}, on->mapTo(w.window.get(), p));
        };
        if (end == "enter")
            QTest::keyClick(edit, Qt::Key_Return);
        else if (end == "keypad enter")
            QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        else if (end == "tab")
            QTest::keyClick(edit, Qt::Key_Tab);
        else if (end == "back tab")
            QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
        else if (end == "click strip")
            clickAt(w.toolStrip(), QPoint(330, 36));
        else if (end == "click label")
            clickAt(w.toolStrip()->findChild<QLabel *>("markerSizeLabel"), QPoint(3, 3));
        else if (end == "click picture")
            clickAt(w.view(), QPoint(300, 200));
        else
            clickAt(other, QPoint(4, other->height() / 2));
        QWidget *expected = focus == "picture" ? static_cast<QWidget *>(w.scrollArea()) : other;
        QCOMPARE(QApplication::focusWidget(), expected);
        QCOMPARE(edit->text(), "8");
        QCOMPARE(w.ws->store().markerSize(), 8);
        QCOMPARE(centreOf(*w.ws, 0), QPoint(100, 50));
        QCOMPARE(w.ws->gridSpacing(), 50);
    }

    // The arrow keys, the arrow buttons and a paste followed by Enter, as before: one change each,
    // and the focus goes to the picture.
    void sizeBoxStepsSendTheFocusToThePicture()
    {
        WindowFixture w;
        QLineEdit *edit = w.markerSizeBox()->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(w.ws->store().markerSize(), 21);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.scrollArea()));
        QToolButton *down = nullptr;
        for (QToolButton *b : w.markerSizeBox()->findChildren<QToolButton *>())
            if (!down || b->y() > down->y())
                down = b;
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(w.ws->store().markerSize(), 20);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.scrollArea()));
    }

    void gridBoxShowsGridAndSpacingFollowsItsBox()
    {
        WindowFixture w;
        w.gridCheckBox()->click();
        QVERIFY(w.ws->layers().gridShown);
        QVERIFY(w.gridSpacingLabel()->isEnabled());
        QVERIFY(w.gridSpacingBox()->isEnabled());
        VERIFY_NO_PROBLEM(shownGridProblem(*w.ws, 50));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.scrollArea()));
        QCOMPARE(w.view()->grab().toImage().pixel(50, 1), qRgb(255, 255, 255)); // a dot
        QCOMPARE(w.view()->grab().toImage().pixel(50, 0), qRgb(0, 0, 0));

        QLineEdit *edit = w.gridSpacingBox()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_2);
        QCOMPARE(edit->text(), "2"); // taken as typed until the typing ends
        QCOMPARE(w.ws->gridSpacing(), 2);
        VERIFY_NO_PROBLEM(shownGridProblem(*w.ws, 2));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), "4");
        QCOMPARE(w.ws->gridSpacing(), 4);
        VERIFY_NO_PROBLEM(shownGridProblem(*w.ws, 4));

        QGuiApplication::clipboard()->setText("1234");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.ws->gridSpacing(), 1234);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), "1000");
        QCOMPARE(w.ws->gridSpacing(), 1000);
        VERIFY_NO_PROBLEM(shownGridProblem(*w.ws, 1000));

        w.gridCheckBox()->click();
        QVERIFY(!w.ws->layers().gridShown);
        QVERIFY(!w.gridSpacingBox()->isEnabled());
        QCOMPARE(w.view()->grab().toImage().pixel(0, 0), qRgb(255, 255, 255));
    }

    // What the user brings into the spacing box, and how the box and the grid end.
    void spacingBoxInputs_data()
    {
        QTest::addColumn<QString>("typed");  // one key typed over the selected text
        QTest::addColumn<QString>("pasted"); // or text pasted over it
        QTest::addColumn<int>("key");        // or a key pressed
        QTest::addColumn<QString>("text");    // once the typing has ended with Enter
        QTest::addColumn<int>("spacing");
        QTest::newRow("typed 0") << "0" << QString() << 0 << "4" << 4;
        QTest::newRow("typed minus") << "-" << QString() << 0 << "-" << 4;
        QTest::newRow("typed 9") << "9" << QString() << 0 << "9" << 9;
        QTest::newRow("pasted negative") << QString() << "-5" << 0 << "4" << 4;
        QTest::newRow("pasted smallest") << QString() << "-2147483648" << 0 << "4" << 4;
        QTest::newRow("pasted junk") << QString() << "abc" << 0 << "abc" << 4;
        QTest::newRow("pasted too many digits") << QString() << "2147483648" << 0 << "2147483648" << 4;
        QTest::newRow("pasted odd spacing") << QString() << "7" << 0 << "7" << 7;
        QTest::newRow("pasted largest") << QString() << "2147483647" << 0 << "1000" << 1000;
        QTest::newRow("up key") << QString() << QString() << int(Qt::Key_Up) << "51" << 51;
        QTest::newRow("down key") << QString() << QString() << int(Qt::Key_Down) << "49" << 49;
    }
    void spacingBoxInputs()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, spacing);
        WindowFixture w;
        w.gridCheckBox()->click();
        QLineEdit *edit = w.gridSpacingBox()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        if (!typed.isEmpty()) {
            QTest::keyClick(edit, typed.at(0).toLatin1());
        } else if (!pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClick(edit, Qt::Key(key));
        }
        // A step ends the editing by itself; typing and pasting end with Enter.
        if (key == 0) {
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
            QTest::keyClick(edit, Qt::Key_Return);
        }
        QCOMPARE(edit->text(), text);
        QCOMPARE(w.ws->gridSpacing(), spacing);
        VERIFY_NO_PROBLEM(shownGridProblem(*w.ws, spacing));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.scrollArea()));
    }

    void screenFollowsGridBoxAndSpacing()
    {
        WindowFixture w;
        MainWindow &f = *w.window;
        // What the window really shows, taken from its backing store after it has repainted.
        auto shown = [&](QPoint p) {
            const QPoint at = w.view()->mapTo(&f, p);
            return f.screen()->grabWindow(f.winId(), at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
        };
        const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
        QTRY_COMPARE(shown(QPoint(50, 0)), white);
        w.gridCheckBox()->click();
        QTRY_COMPARE(shown(QPoint(50, 0)), black);
        QCOMPARE(shown(QPoint(50, 1)), white);
        QCOMPARE(shown(QPoint(50, 2)), black);
        QCOMPARE(shown(QPoint(51, 2)), white); // off the lines: the picture
        QLineEdit *edit = w.gridSpacingBox()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_7);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(shown(QPoint(7, 2)), black);
        QCOMPARE(shown(QPoint(50, 2)), white); // the old line is gone
        w.gridCheckBox()->click();
        QTRY_COMPARE(shown(QPoint(7, 2)), white);
    }
};

QTEST_MAIN(PointerTest)
#include "pointer_test.moc"
