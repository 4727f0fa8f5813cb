/*
 * Drives the real window with key, mouse and wheel events and checks counting from end to end:
 * placing, dragging and reclassing markers, undo and redo, zoom and scrolling, the status
 * read-outs, and the return of a count after an exit or a kill. Each test builds its own Fixture,
 * a window over a temporary folder, acts through its helpers in picture coordinates, and then
 * reads the workspace, the history and the status bar. The program has a second role: with
 * ChildVariable set in its environment, main runs a window that keeps clicking until the parent
 * test kills it. The recovery tests rest on the folder outliving the window, so that a new window
 * or another process finds the count there.
 */
#include "model/composer.h"
#include "support/child_process.h"
#include "model/edit_history.h"
#include "model/workspace.h"
#include "model/zoom.h"
#include "support/window_fixture.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"
#include "window/spin_edit.h"
#include "window/kept_count_chooser.h"
#include "window/status_bar.h"
#include "controllers/recovery_file.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <memory>

using namespace spotra;

namespace {

// A shown window (WindowFixture) keeping its count in a folder of its own, with the helpers
// these tests share.
struct Fixture {
    // Declared before the window, so it is destroyed after it: the window can still write its
    // count while it goes, and the folder is removed last.
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<WindowFixture> w;

    // The default QSize() is invalid (-1 x -1), so a Fixture without a size keeps the picture the
    // window starts with; a valid size opens a patterned one over it.
    explicit Fixture(QSize picture = QSize())
    {
        // Comes first because ws() reaches the workspace through w, which is null until open() has
        // run.
        open();
        if (picture.isValid()) {
            QImage base(picture, QImage::Format_RGB888);
            // Red is the column, green the row and blue their product, each modulo 256, so
            // neighbouring pixels differ and a read-out off by one pixel shows. Pixel 38,54 gets
            // red 38, green 54 and blue 2052 % 256 = 4.
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    base.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
            ws().openPicture(base, QString());
        }
    }
    // A new window over a new workspace, keeping its count where the last one did.
    void open()
    {
        // The old window has to be gone before the new one is made. A plain assignment would build
        // the new WindowFixture first, and for a moment two windows would keep counts in the same
        // folder.
        w.reset();
        w = std::make_unique<WindowFixture>(recoveryFolder());
        scrollArea()->setFocus();
    }
    QString recoveryFolder() const { return dir->path(); }
    // Looked up through w at each call. A reference or pointer a test takes from these helpers
    // dangles once open() has replaced the window.
    Workspace &ws() const { return *w->ws; }
    MainWindow *window() const { return w->window.get(); }
    PictureView *view() const { return w->view(); }
    PictureScrollArea *scrollArea() const { return w->scrollArea(); }
    QString hint() const { return w->statusBar()->text(StatusPanel::Hint); }
    QAction *action(const char *name) const { return w->action(name); }
    QMenu *menu(const char *name) const { return w->menu(name); }
    const EditHistory &history() const { return ws().history(); }
    // Markers there before the test's edits, as a recovered count brings them: no steps of the history.
    void startWith(const std::vector<MarkerCentre> &markers)
    {
        // Reopens the present picture with the markers handed in. Opening starts a new history, so
        // a test that makes one edit afterwards can expect history().count() to be exactly 1.
        ws().openPicture(ws().layers().base, ws().pictureFileName(), markers);
    }
    QString counter(MarkerClass c) const { return w->counter(c); }

    // Keys as the user presses them, with the picture area focused.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(scrollArea(), k, modifiers);
    }
    // Starts from Ctrl+0, so the key presses count from step 0 whatever the zoom was: zoomTo(-8)
    // presses Ctrl+- eight times, and zoomTo(0) sends no further key because the loop in key()
    // runs zero times.
    void zoomTo(int step)
    {
        key(Qt::Key_0, Qt::ControlModifier);
        if (step > 0)
            key(Qt::Key_Equal, Qt::ControlModifier, step);
        else
            key(Qt::Key_Minus, Qt::ControlModifier, -step);
        // On a failure this returns from the helper alone; the test is marked as failed, but its
        // remaining lines still run.
        QCOMPARE(view()->zoom().step(), step);
    }
    // Zooming about the pointer can leave the picture scrolled. Tests that click near its top left
    // corner call this after zoomTo, since onScreen also gives positions for pixels scrolled out
    // of sight, where a click would miss.
    void scrollToOrigin()
    {
        scrollArea()->horizontalScrollBar()->setValue(0);
        scrollArea()->verticalScrollBar()->setValue(0);
    }
    // The middle of the screen pixels that show this picture pixel, in window coordinates.
    QPoint onScreen(QPoint picture) const
    {
        // A picture pixel covers the screen from its own start up to just before the start of the
        // next one, hence the subtracted 1. At 4 x, pixel 38 covers 152 to 155: (152 + 156 - 1) /
        // 2 is 153.5, which QPoint rounds to 154, still inside. At actual size the result is the
        // pixel itself: (38 + 39 - 1) / 2 = 38.
        const Zoom &zoom = view()->zoom();
        const QPoint start = zoom.toScreen(picture);
        const QPoint end = zoom.toScreen(picture + QPoint(1, 1));
        return view()->mapTo(window(), (start + end - QPoint(1, 1)) / 2);
    }
    // Pointer events through the window, routed by Qt as a real mouse's are.
    void press(Qt::MouseButton b, QPoint at) { QTest::mousePress(window()->windowHandle(), b, {}, at); }
    void release(Qt::MouseButton b, QPoint at) { QTest::mouseRelease(window()->windowHandle(), b, {}, at); }
    void move(QPoint at) { QTest::mouseMove(window()->windowHandle(), at); }
    // Moves first, as a hand would, so that the view has had the pointer at this place before the
    // button goes down.
    void click(Qt::MouseButton b, QPoint at)
    {
        move(at);
        press(b, at);
        release(b, at);
    }
    // A wheel turned over the view with these keys held, the pointer at window position at.
    void wheel(QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers)
    {
        // Unlike the mouse helpers, this sends the event straight to the view, so the window
        // position has to be turned into view coordinates. The angle is in Qt's eighths of a
        // degree: 120 is one notch, and a negative y turns the wheel towards the user.
        const QPoint pos = view()->mapFrom(window(), at);
        QWheelEvent event(pos, view()->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &event);
    }
    // A picture of this size opened in the window.
    void openPicture(QSize size)
    {
        QImage picture(size, QImage::Format_RGB888);
        picture.fill(QColor(90, 140, 60));
        ws().openPicture(picture, QString());
    }
};

// Names the environment variable that turns this program into the counting child. Its value is the
// folder the child keeps its count in.
const char *const ChildVariable = "SPOTRA_COUNTING_CHILD";
// A grid of 24 columns and 14 rows, 336 clicks, the last at 587,337. The 25 pixels between
// neighbours exceed the initial marker side of 20, so each click places a new marker instead of
// grabbing the one before. Larger numbers need a picture area that still shows the last click.
constexpr int ChildClicks = 24 * 14;

// Where the counting child's i-th click goes (a picture pixel), and with which class.
QPoint childClick(int i) { return QPoint(12 + 25 * (i % 24), 12 + 25 * (i / 24)); }
// The classes take turns, so click i alone fixes both place and class. The parent can therefore
// check a recovered count of any length without being told how far the child came.
MarkerClass childClass(int i) { return AllMarkerClasses[size_t(i % MarkerClassCount)]; }

// The child: the window, counting with number keys and clicks until it is killed.
int runCountingChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    WindowFixture w(qEnvironmentVariable(ChildVariable));
    w.scrollArea()->setFocus();
    MainWindow *window = w.window.get();
    int i = 0;
    QTimer clicks;
    // Capturing by reference works because the counter, the window and the timer live in this
    // function, which stays in app.exec() for as long as the timer can fire.
    QObject::connect(&clicks, &QTimer::timeout, [&] {
        // With all clicks done the child idles instead of quitting, so the parent always has a
        // running process to kill.
        if (i == ChildClicks)
            return;
        // The digit key codes are consecutive, so class index 0 gives Key_1 and index 3 gives
        // Key_4. The class has to be chosen before the click, and i advances only in the next
        // statement, so key and click belong to the same i.
        QTest::keyClick(w.scrollArea(), Qt::Key(Qt::Key_1 + classIndex(childClass(i))));
        const QPoint at = w.view()->mapTo(window, childClick(i++));
        QTest::mouseMove(window->windowHandle(), at);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    });
    // At 3 ms a click, 336 clicks take about a second or more. The parent waits less than 800 ms
    // after the first kept file appears, so the kill tends to fall in the middle of the counting.
    clicks.start(3);
    return app.exec();
}

// A snapshot to compare counts by: class, left and top of each marker, in the store's order, so a
// changed order counts as a difference too. The marker size is not in it; tests that change the
// size compare that separately.
QList<std::tuple<int, int, int>> markersOf(const Workspace &ws)
{
    QList<std::tuple<int, int, int>> list;
    for (const Marker &m : ws.store().markers())
        list.append({classIndex(m.cls), m.left, m.top});
    return list;
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in _data is not a test: it
// fills the rows for the slot of the same name, which then runs once per row and reads them with
// QFETCH.
class CountingTest : public QObject {
    Q_OBJECT
private slots:
    void newMenuItemsCarryCaptionsShortcutsAndHints()
    {
        Fixture w;
        const QList<QAction *> bar = w.window()->menuBar()->actions();
        QCOMPARE(bar.size(), 4);
        QCOMPARE(bar.at(1), w.menu("editMenu")->menuAction());
        QCOMPARE(bar.at(2), w.menu("viewMenu")->menuAction());
        QCOMPARE(bar.at(3), w.menu("helpMenu")->menuAction());
        QCOMPARE(w.menu("viewMenu")->title(), "&View");

        // The menus are checked by position, separators included, so adding or moving an item
        // means changing the size and every index after it.
        const QList<QAction *> edit = w.menu("editMenu")->actions();
        QCOMPARE(edit.size(), 12);
        QCOMPARE(edit.at(0), w.action("clearStaticMarkersAction"));
        QCOMPARE(edit.at(1), w.action("clearMarkersAction"));
        QVERIFY(edit.at(2)->isSeparator());
        QCOMPARE(edit.mid(3, 3), QList<QAction *>({w.action("undoAction"), w.action("redoAction"),
                                                   w.action("recoverCountAction")}));
        QVERIFY(edit.at(6)->isSeparator());
        QCOMPARE(edit.at(7), w.action("classNamesAction"));
        QVERIFY(edit.at(8)->isSeparator());
        QCOMPARE(edit.at(9), w.action("proposeMarkersAction"));
        QVERIFY(edit.at(10)->isSeparator());
        QCOMPARE(edit.at(11), w.action("regionsMenuAction"));
        const QList<QAction *> view = w.menu("viewMenu")->actions();
        QCOMPARE(view.size(), 10);
        QCOMPARE(view.first(4), QList<QAction *>({w.action("zoomInAction"), w.action("zoomOutAction"),
                                                  w.action("actualSizeAction"), w.action("fitToWindowAction")}));
        QVERIFY(view.at(4)->isSeparator());
        QCOMPARE(view.at(5), w.action("studyPanelAction"));
        QCOMPARE(view.at(6), w.action("levelsAction"));
        QCOMPARE(view.at(7), w.action("comparisonPanelAction"));
        QCOMPARE(view.at(8), w.action("regionsPanelAction"));
        QCOMPARE(view.at(9), w.action("gridCellCountsAction"));

        struct Item {
            const char *action, *caption, *shortcuts, *hint;
        };
        const Item items[] = {
            {"undoAction", "&Undo", "Ctrl+Z", "Undo the last change to the markers"},
            {"redoAction", "&Redo", "Ctrl+Shift+Z; Ctrl+Y", "Redo the last change to the markers that was undone"},
            {"recoverCountAction", "Re&cover last count", "", "Reopen the picture last counted and bring its markers back"},
            {"proposeMarkersAction", "&Propose markers...", "", "Find the objects on the picture and propose markers for them"},
            {"zoomInAction", "Zoom &in", "Ctrl++; Ctrl+=", "Show the picture larger"},
            {"zoomOutAction", "Zoom &out", "Ctrl+-", "Show the picture smaller"},
            {"actualSizeAction", "&Actual size", "Ctrl+0", "Show the picture at 100 %, one screen pixel a picture pixel"},
            {"fitToWindowAction", "&Fit to window", "Ctrl+9", "Show the whole picture in the window"},
            {"levelsAction", "&Levels...", "Ctrl+L", "Set the black point, the white point and the gamma the picture is shown with"},
        };
        // Shortcuts are joined in the order the action holds them, so the order is checked as
        // well: Qt shows the first one beside the menu item, here Ctrl+Shift+Z for Redo, while
        // Ctrl+Y works unseen.
        for (const Item &i : items) {
            QAction *action = w.action(i.action);
            QCOMPARE(action->text(), QString::fromUtf8(i.caption));
            QStringList shortcuts;
            for (const QKeySequence &k : action->shortcuts())
                shortcuts << k.toString();
            QCOMPARE(shortcuts.join(QStringLiteral("; ")), QString::fromUtf8(i.shortcuts));
            // Sends the status tip the way a highlighted menu item does, so reading it back from
            // the hint panel also checks that the window routes tips there.
            action->showStatusText(w.window());
            QCOMPARE(w.hint(), QString::fromUtf8(i.hint));
        }
        QVERIFY(!w.action("undoAction")->isEnabled());
        QVERIFY(!w.action("redoAction")->isEnabled());
    }

    // A click lands on the picture pixel under the pointer at every zoom.
    void clickLandsOnThePixelUnderThePointer_data()
    {
        // A step is a quarter power of two: -8 is 2^-2 = 1/4, 1 is 2^0.25 = 1.189 or 119 %, and 8
        // is 2^2 = 4.
        QTest::addColumn<int>("step");
        QTest::newRow("1/4") << -8;
        QTest::newRow("100 %") << 0;
        QTest::newRow("119 %") << 1;
        QTest::newRow("4 x") << 8;
    }
    void clickLandsOnThePixelUnderThePointer()
    {
        QFETCH(int, step);
        Fixture w(QSize(200, 150));
        w.zoomTo(step);
        w.scrollToOrigin();
        const QPoint pixel(38, 54); // shown at 1/4 too: there every fourth pixel is
        w.click(Qt::LeftButton, w.onScreen(pixel));
        QCOMPARE(w.ws().store().markerCount(), 1);
        QCOMPARE(w.ws().store().centre(0), pixel);
        // The read-out speaks picture coordinates too.
        QCOMPARE(w.w->statusBar()->text(StatusPanel::Position), QStringLiteral("38,54"));
    }

    // At actual size the screen is what the picture's own composer makes, after any zooming.
    void actualSizeScreenIsUnchanged()
    {
        Fixture w(QSize(300, 200));
        w.w->gridCheckBox()->click();
        // Spreads the markers over the picture by wrapping multiples of 37 and 23. The first lies
        // at 0,0 and so sticks out of the picture, which is where the cutMarkersAtPicture option
        // set below matters.
        for (int i = 0; i < 30; ++i)
            w.ws().addMarker(AllMarkerClasses[size_t(i % 4)], (i * 37) % 300, (i * 23) % 200);
        QCoreApplication::processEvents();
        // QImage's comparison also looks at the format, so the grab is brought to the format that
        // compose is asked for.
        const QImage before = w.view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ComposeOptions options;
        // The view can be larger than the picture. The composer has to paint that rest in the
        // colour the view shows there, or the images would differ outside the picture.
        options.outside = w.view()->palette().color(QPalette::Window).rgb();
        options.cutMarkersAtPicture = false;
        QCOMPARE(before, compose(w.ws(), Zoom(), w.view()->rect(), QImage::Format_RGB32, options));
        // Goes up to step 3, down to -2 and to a fit before coming back, so anything a zoom left
        // behind in the view's size or drawing would show in the second grab.
        w.key(Qt::Key_Equal, Qt::ControlModifier, 3);
        w.key(Qt::Key_Minus, Qt::ControlModifier, 5);
        w.key(Qt::Key_9, Qt::ControlModifier);
        w.key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w.view()->size(), before.size());
        QCOMPARE(w.view()->grab().toImage().convertToFormat(QImage::Format_RGB32), before);
    }

    // A drag at 4 x moves the marker by the picture distance, and is one step of the history.
    void dragMovesByThePictureDistance_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("4 x") << 8;
        QTest::newRow("1/2") << -4;
    }
    void dragMovesByThePictureDistance()
    {
        QFETCH(int, step);
        Fixture w(QSize(200, 150));
        // Placed through startWith, so the marker is no step of the history and the count of 1
        // below is the drag alone.
        w.startWith({{MarkerClass::G, 50, 40}});
        w.zoomTo(step);
        w.scrollToOrigin();
        const QPoint start = w.onScreen(QPoint(50, 40));
        w.move(start);
        w.press(Qt::LeftButton, start);
        const QPoint by(10, 6);
        // At 4 x the 10,6 picture pixels are 40,24 on the screen, taken in four moves of 10,6.
        // Each move is 2.5,1.5 picture pixels, so a drag that rounded every move and summed the
        // results would miss 60,46.
        const QPoint end = w.onScreen(QPoint(50, 40) + by);
        for (int i = 1; i <= 4; ++i)
            w.move(start + (end - start) * i / 4);
        w.release(Qt::LeftButton, end);
        QCOMPARE(w.ws().store().centre(0), QPoint(60, 46));
        QCOMPARE(w.history().count(), 1);
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.ws().store().centre(0), QPoint(50, 40));
        w.key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.ws().store().centre(0), QPoint(60, 46));
    }

    // Undo in the middle of a drag takes back the part dragged so far; the rest of the drag is
    // one more step, and undoing everything leaves the marker where it was placed.
    void undoDuringADrag()
    {
        // The drag follows the pointer from where it was pressed, not from the last event. After
        // the undo at 130,110 the marker is back at 100,100, and the move to 150,140 has to take
        // it to 150,140; adding just the last 20,30 would leave it at 120,130. Two undos then
        // remain: the rest of the drag and the click that placed the marker.
        Fixture w;
        w.click(Qt::LeftButton, w.onScreen(QPoint(100, 100)));
        w.move(w.onScreen(QPoint(100, 100)));
        w.press(Qt::LeftButton, w.onScreen(QPoint(100, 100)));
        w.move(w.onScreen(QPoint(130, 110)));
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.ws().store().centre(0), QPoint(100, 100));
        w.move(w.onScreen(QPoint(150, 140)));
        w.release(Qt::LeftButton, w.onScreen(QPoint(150, 140)));
        QCOMPARE(w.ws().store().centre(0), QPoint(150, 140));
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.ws().store().centre(0), QPoint(100, 100));
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.ws().store().markerCount(), 0);
        QVERIFY(!w.action("undoAction")->isEnabled());
    }

    // Zooming keeps the picture pixel under the pointer where it is, and says the zoom.
    void zoomKeepsThePixelUnderThePointer()
    {
        Fixture w(QSize(1000, 800));
        const QPoint pixel(300, 200);
        w.move(w.onScreen(pixel));
        for (int i = 1; i <= 6; ++i) {
            w.key(Qt::Key_Equal, Qt::ControlModifier);
            QCOMPARE(w.view()->zoom().step(), i);
            // The pointer stands still in the window, but its position within the view changes as
            // the view grows and scrolls, so it is asked for again after every step.
            const QPoint pointer = *w.view()->pointerPosition();
            QCOMPARE(w.view()->zoom().toPicture(pointer), pixel);
        }
        // Step 6 is 2^1.5 = 2.828, shown as 283%, and the next is 2^1.75 = 3.364, shown as 336%.
        // The second goes by Ctrl++, the other shortcut of the same action.
        QCOMPARE(w.hint(), QStringLiteral("Zoom 283%"));
        w.key(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(w.hint(), QStringLiteral("Zoom 336%"));
        w.key(Qt::Key_9, Qt::ControlModifier);
        const QSize shown = w.view()->zoom().toScreen(w.ws().pictureSize());
        QVERIFY(shown.width() <= w.scrollArea()->maximumViewportSize().width());
        QVERIFY(shown.height() <= w.scrollArea()->maximumViewportSize().height());
    }

    // A picture of the size of the one before (the next of one camera) opens at the zoom that
    // one was shown at; any other at actual size, whatever the zoom was.
    void openedPictureKeepsTheZoomOnlyForItsSize()
    {
        Fixture w(QSize(2000, 1500));
        w.zoomTo(-6);
        w.openPicture(QSize(2000, 1500));
        QCOMPARE(w.view()->zoom(), Zoom(-6));
        QCOMPARE(w.view()->size(), Zoom(-6).toScreen(QSize(2000, 1500)));
        w.key(Qt::Key_9, Qt::ControlModifier);
        const Zoom fitted = w.view()->zoom();
        // The fit must lie between two steps here, or the next check could not tell a kept fit
        // from a zoom rounded to the nearest step.
        QVERIFY(fitted.isBetweenSteps());
        w.openPicture(QSize(2000, 1500));
        QCOMPARE(w.view()->zoom(), fitted);
        w.openPicture(QSize(640, 480));
        QVERIFY(w.view()->zoom().isActualSize());
        QCOMPARE(w.view()->size(), QSize(640, 480));
        w.zoomTo(3);
        // As many pixels as the picture before, but with the sides swapped: that is another size,
        // so the zoom is not kept.
        w.openPicture(QSize(480, 640));
        QVERIFY(w.view()->zoom().isActualSize());
    }

    // Fit to window fills the picture's area on the limiting side to the pixel, with no scroll
    // bar, also where a marker sticks out of the picture; a zoom step from there goes to the
    // next step up or down.
    void fitToWindowFillsTheLimitingSide_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("markerPastTheEdge");
        QTest::newRow("wide, larger than the window") << QSize(3000, 1200) << false;
        QTest::newRow("tall, larger than the window") << QSize(900, 2400) << false;
        QTest::newRow("camera picture") << QSize(640, 480) << false;
        QTest::newRow("small picture, zoomed in") << QSize(170, 100) << false;
        QTest::newRow("marker past the corner") << QSize(3000, 1200) << true;
    }
    void fitToWindowFillsTheLimitingSide()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, markerPastTheEdge);
        Fixture w(picture);
        // Centred on the last pixel, a marker of side 20 reaches about 10 pixels past the right
        // and bottom edges. The view has to hold it as well, so the picture itself must stay
        // smaller than the area on both sides.
        if (markerPastTheEdge)
            w.ws().addMarker(MarkerClass::B, picture.width() - 1, picture.height() - 1);
        w.key(Qt::Key_9, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const Zoom fit = w.view()->zoom();
        // The viewport's size as it would be without scroll bars. The present viewport size could
        // be smaller if bars were showing before the fit.
        const QSize room = w.scrollArea()->maximumViewportSize();
        const QSize shown = fit.toScreen(picture);
        QVERIFY(w.view()->width() <= room.width() && w.view()->height() <= room.height());
        if (markerPastTheEdge)
            QVERIFY(shown.width() < room.width() && shown.height() < room.height());
        else
            QVERIFY2(shown.width() == room.width() || shown.height() == room.height(),
                     qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(shown.width()).arg(shown.height()).arg(room.width()).arg(room.height())));
        QCOMPARE(w.scrollArea()->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(w.scrollArea()->verticalScrollBar()->maximum(), 0);
        QCOMPARE(w.hint(), QStringLiteral("Zoom %1").arg(fit.percentText()));
        // The steps next to the fit, up and down: a quarter power of two or less away.
        const double quarter = std::exp2(0.25) + 1e-9;
        w.key(Qt::Key_Equal, Qt::ControlModifier);
        const Zoom in = w.view()->zoom();
        QVERIFY(!in.isBetweenSteps() && in.factor() > fit.factor() && in.factor() <= fit.factor() * quarter);
        // Back to the fit first, so that zooming out starts from it and not from the step just
        // reached.
        w.key(Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(w.view()->zoom(), fit);
        w.key(Qt::Key_Minus, Qt::ControlModifier);
        const Zoom out = w.view()->zoom();
        QVERIFY(!out.isBetweenSteps() && out.factor() < fit.factor() && out.factor() * quarter >= fit.factor());
    }

    // Ctrl and the wheel zoom about the pointer, a step a notch; Shift and the wheel scroll the
    // picture sideways, 5 pixels per half notch. The plain wheel scrolls it up and down.
    void ctrlWheelZoomsShiftWheelScrollsSideways()
    {
        Fixture w(QSize(1000, 800));
        const QPoint pixel(300, 200);
        const QPoint at = w.onScreen(pixel);
        w.move(at + QPoint(3, 3)); // a move to where the pointer already is reaches no one
        w.move(at);
        QVERIFY(w.view()->pointerPosition());
        w.wheel(at, QPoint(0, 120), Qt::ControlModifier);
        QCOMPARE(w.view()->zoom(), Zoom(1));
        QCOMPARE(w.view()->zoom().toPicture(*w.view()->pointerPosition()), pixel);
        QCOMPARE(w.hint(), QStringLiteral("Zoom 119%"));
        // Half a notch alone does not zoom, but it is remembered: the second half completes the
        // notch and gives one step. Then -360 is three notches at once, from step 2 to -1.
        w.wheel(at, QPoint(0, 60), Qt::ControlModifier);
        QCOMPARE(w.view()->zoom(), Zoom(1));
        w.wheel(at, QPoint(0, 60), Qt::ControlModifier);
        QCOMPARE(w.view()->zoom(), Zoom(2));
        QCOMPARE(w.view()->zoom().toPicture(*w.view()->pointerPosition()), pixel);
        w.wheel(at, QPoint(0, -360), Qt::ControlModifier);
        QCOMPARE(w.view()->zoom(), Zoom(-1));
        QCOMPARE(w.ws().store().markerCount(), 0);

        QScrollBar *across = w.scrollArea()->horizontalScrollBar();
        QScrollBar *down = w.scrollArea()->verticalScrollBar();
        across->setValue(100);
        down->setValue(50);
        // 120 is two half notches, so 5 pixels each take the bar from 100 to 110. Turning back by
        // 120 and then 60 gives 100 and 95, and the sideways -60 after that leads to 100 again.
        w.wheel(at, QPoint(0, -120), Qt::ShiftModifier);
        QCOMPARE(across->value(), 110);
        QCOMPARE(down->value(), 50);
        w.wheel(at, QPoint(0, 120), Qt::ShiftModifier);
        w.wheel(at, QPoint(0, 60), Qt::ShiftModifier);
        QCOMPARE(across->value(), 95);
        // Reported as turned sideways, as some systems do with Shift held.
        w.wheel(at, QPoint(-60, 0), Qt::ShiftModifier);
        QCOMPARE(across->value(), 100);
        w.wheel(at, QPoint(0, -120), Qt::NoModifier);
        QCOMPARE(down->value(), 60);
        QCOMPARE(across->value(), 100);
        QCOMPARE(w.view()->zoom(), Zoom(-1));
    }

    // Chosen from the menu with the keyboard, the zoom still shows once the menu has closed.
    void zoomFromTheMenuShowsInTheHintPanel()
    {
        Fixture w;
        // Alt+V is the mnemonic of "&View". A menu opened from the keyboard starts on its first
        // item, so one Down reaches Zoom out.
        QTest::keyClick(w.window(), Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(w.menu("viewMenu")->isVisible());
        QCOMPARE(w.menu("viewMenu")->activeAction(), w.action("zoomInAction"));
        QTest::keyClick(w.menu("viewMenu"), Qt::Key_Down);
        QCOMPARE(w.menu("viewMenu")->activeAction(), w.action("zoomOutAction"));
        QCOMPARE(w.hint(), QStringLiteral("Show the picture smaller"));
        QTest::keyClick(w.menu("viewMenu"), Qt::Key_Return);
        QTRY_VERIFY(!w.menu("viewMenu")->isVisible());
        // Lets what the closing menu still has queued go through, since a cleared status tip must
        // not wipe the zoom text. Step -1 is 2^-0.25 = 0.841, hence 84%.
        QCoreApplication::processEvents();
        QCOMPARE(w.view()->zoom().step(), -1);
        QCOMPARE(w.hint(), QStringLiteral("Zoom 84%"));
    }

    // The read-out follows the picture pixel under a pointer that stands still while the view
    // zooms and scrolls under it.
    void readOutFollowsStillPointer()
    {
        Fixture w(QSize(2000, 1500));
        w.zoomTo(2);
        w.scrollArea()->horizontalScrollBar()->setValue(400);
        w.scrollArea()->verticalScrollBar()->setValue(300);
        // Chosen in the viewport, so the point is visible, and then fixed in window coordinates.
        // This is the single pointer event of the test; everything after it moves the picture
        // under the resting pointer.
        const QPoint at = w.view()->mapTo(w.window(), w.view()->mapFrom(w.scrollArea()->viewport(), QPoint(201, 143)));
        w.move(at);
        StatusBar *bar = w.w->statusBar();
        // Works out afresh which picture pixel lies under the fixed point and what colour it has,
        // so it serves after any zoom or scroll. A failure returns from the lambda alone, and the
        // later checks still run and report.
        auto check = [&](const char *after) {
            const QPoint p = w.view()->zoom().toPicture(w.view()->mapFrom(w.window(), at));
            const QRgb rgb = w.ws().layers().basePixel(p.x(), p.y());
            QVERIFY2(bar->text(StatusPanel::Position) == QStringLiteral("%1,%2").arg(p.x()).arg(p.y()),
                     qPrintable(QStringLiteral("after %1: %2 shown, %3,%4 under the pointer")
                                    .arg(after, bar->text(StatusPanel::Position)).arg(p.x()).arg(p.y())));
            QCOMPARE(bar->text(StatusPanel::Red), QStringLiteral("R: %1").arg(qRed(rgb)));
            QCOMPARE(bar->text(StatusPanel::Green), QStringLiteral("G: %1").arg(qGreen(rgb)));
            QCOMPARE(bar->text(StatusPanel::Blue), QStringLiteral("B: %1").arg(qBlue(rgb)));
        };
        check("the move");
        for (int i = 0; i < 3; ++i) {
            w.key(Qt::Key_Equal, Qt::ControlModifier);
            check("zooming in");
        }
        w.key(Qt::Key_Minus, Qt::ControlModifier);
        check("zooming out");
        w.key(Qt::Key_9, Qt::ControlModifier);
        check("fit to window");
        w.key(Qt::Key_0, Qt::ControlModifier);
        check("actual size");
        w.scrollArea()->verticalScrollBar()->setValue(w.scrollArea()->verticalScrollBar()->value() + 37);
        check("scrolling down");
        w.scrollArea()->horizontalScrollBar()->setValue(w.scrollArea()->horizontalScrollBar()->value() - 23);
        check("scrolling left");
        w.scrollArea()->turnWheel(-120);
        check("the wheel");
    }

    // Zoomed out, every marker is drawn at least eight pixels across and takes the pointer there.
    void zoomedOutMarkerStaysClickable()
    {
        Fixture w(QSize(2000, 1500));
        w.ws().addMarker(MarkerClass::B, 1000, 700);
        w.ws().addMarker(MarkerClass::R, 1500, 1200);
        w.zoomTo(Zoom::MinStep);
        const QRect square = w.view()->zoom().markerSquare(w.ws().store().marker(0).left, w.ws().store().marker(0).top, 20);
        QCOMPARE(square.width(), Zoom::MinMarkerSide);
        // The bottom right pixel is the farthest one still in the enlarged square, so the test
        // fails if hits are judged by the marker's smaller true size. The marker of class B must
        // go and the distant one of class R stay.
        const QPoint corner = w.view()->mapTo(w.window(), square.bottomRight());
        w.move(corner);
        w.press(Qt::RightButton, corner);
        w.release(Qt::RightButton, corner);
        QCOMPARE(w.ws().store().markerCount(), 1);
        QCOMPARE(w.ws().store().marker(0).cls, MarkerClass::R);
    }

    void numberKeysChooseTheClass_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("index");
        QTest::newRow("1") << int(Qt::Key_1) << 0;
        QTest::newRow("2") << int(Qt::Key_2) << 1;
        QTest::newRow("3") << int(Qt::Key_3) << 2;
        QTest::newRow("4") << int(Qt::Key_4) << 3;
    }
    void numberKeysChooseTheClass()
    {
        QFETCH(int, key);
        QFETCH(int, index);
        Fixture w;
        // Starts from class 3, so that key 1 has to change something even if its class was the
        // current one from the beginning.
        w.key(Qt::Key_3);
        w.key(Qt::Key(key));
        QCOMPARE(classIndex(w.ws().store().currentClass()), index);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w.w->counterField(i)->font().bold(), i == index);
            QCOMPARE(w.w->counterCaption(i)->font().bold(), i == index);
        }
        w.click(Qt::LeftButton, w.onScreen(QPoint(30, 30)));
        QCOMPARE(classIndex(w.ws().store().marker(0).cls), index);
    }

    // The keypad's digits are the same keys.
    void keypadNumbersChooseTheClass()
    {
        Fixture w;
        w.key(Qt::Key_3, Qt::KeypadModifier);
        QCOMPARE(w.ws().store().currentClass(), MarkerClass::B);
        w.key(Qt::Key_1, Qt::KeypadModifier);
        QCOMPARE(w.ws().store().currentClass(), MarkerClass::R);
    }

    // With the pointer over a marker, a class letter gives it that class as one step.
    void letterKeysChangeTheMarkerUnderThePointer()
    {
        Fixture w;
        w.ws().addMarker(MarkerClass::R, 100, 100);
        w.ws().addMarker(MarkerClass::R, 200, 100);
        // Off the centre of the second marker but well within its 10 pixel reach, so the whole
        // square counts as being under the pointer.
        w.move(w.onScreen(QPoint(205, 104)));
        w.key(Qt::Key_K);
        QCOMPARE(w.ws().store().marker(1).cls, MarkerClass::K);
        QCOMPARE(w.ws().store().marker(0).cls, MarkerClass::R);
        QCOMPARE(w.counter(MarkerClass::R), "1");
        QCOMPARE(w.counter(MarkerClass::K), "1");
        w.move(w.onScreen(QPoint(150, 150))); // over the picture, no marker: nothing
        w.key(Qt::Key_G);
        QCOMPARE(w.counter(MarkerClass::G), "0");
        QCOMPARE(w.ws().store().currentClass(), MarkerClass::R);
        // A single undo must take back the class change and nothing else: both red markers are
        // there again.
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.counter(MarkerClass::R), "2");
        QCOMPARE(w.counter(MarkerClass::K), "0");
        // Elsewhere the keys are the other controls' own: typed into the size box, they are text.
        w.w->markerSizeBox()->setFocus();
        w.move(w.onScreen(QPoint(100, 100)));
        // Typed to whatever widget holds the focus, since a box that takes text may hand its focus
        // to an inner field. The pointer is over a marker at this moment, so the key would change
        // its class if focus did not decide.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
        QCOMPARE(w.ws().store().marker(0).cls, MarkerClass::R);
    }

    // Every kind of edit made with real events is one step; undo restores the markers and the
    // counter fields, redo brings the edit back.
    void everyEditIsOneStep_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char *e : {"click", "right click on picture", "right click on marker", "drag", "size box",
                              "clear dynamic markers", "class key"})
            QTest::newRow(e) << QString::fromLatin1(e);
    }
    void everyEditIsOneStep()
    {
        QFETCH(QString, edit);
        Fixture w;
        // Two markers of class B and one of class R give the counter fields distinct values to
        // restore, 1 and 2, and startWith keeps them out of the history.
        w.startWith({{MarkerClass::R, 100, 100}, {MarkerClass::B, 200, 100}, {MarkerClass::B, 300, 100}});
        const auto before = markersOf(w.ws());
        const QStringList counters = {w.counter(MarkerClass::R), w.counter(MarkerClass::B)};
        if (edit == "click") {
            w.click(Qt::LeftButton, w.onScreen(QPoint(50, 50)));
        } else if (edit == "right click on picture") {
            w.click(Qt::RightButton, w.onScreen(QPoint(50, 50)));
        } else if (edit == "right click on marker") {
            w.click(Qt::RightButton, w.onScreen(QPoint(200, 100)));
        } else if (edit == "drag") {
            w.move(w.onScreen(QPoint(200, 100)));
            w.press(Qt::LeftButton, w.onScreen(QPoint(200, 100)));
            w.move(w.onScreen(QPoint(210, 120)));
            w.move(w.onScreen(QPoint(230, 150)));
            w.release(Qt::LeftButton, w.onScreen(QPoint(230, 150)));
        } else if (edit == "size box") {
            // Setting the value and then pressing the arrow key must still end as one step in the
            // history, with undo going back to the initial size.
            w.w->markerSizeBox()->setValue(40);
            w.w->markerSizeBox()->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        } else if (edit == "clear dynamic markers") {
            w.action("clearMarkersAction")->trigger();
        } else if (edit == "class key") {
            w.move(w.onScreen(QPoint(300, 100)));
            w.key(Qt::Key_G);
        }
        const auto after = markersOf(w.ws());
        // The size is kept beside the snapshot because markersOf leaves it out, and the size box
        // edit has to be seen as a change too.
        const std::int32_t size = w.ws().store().markerSize();
        QVERIFY(after != before || size != MarkerStore::InitialMarkerSize);
        QCOMPARE(w.history().count(), 1);
        QVERIFY(w.action("undoAction")->isEnabled());
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(markersOf(w.ws()), before);
        QCOMPARE(QStringList({w.counter(MarkerClass::R), w.counter(MarkerClass::B)}), counters);
        QCOMPARE(w.counter(MarkerClass::G), "0");
        QCOMPARE(w.ws().store().markerSize(), MarkerStore::InitialMarkerSize);
        QVERIFY(w.action("redoAction")->isEnabled());
        w.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(markersOf(w.ws()), after);
        QCOMPARE(w.ws().store().markerSize(), size);
    }

    // Opening a picture starts a new history: nothing before it can be undone.
    void openingAPictureForgetsTheHistory()
    {
        Fixture w;
        w.click(Qt::LeftButton, w.onScreen(QPoint(40, 40)));
        QVERIFY(w.action("undoAction")->isEnabled());
        const QString picture = w.dir->filePath(QStringLiteral("next.bmp"));
        QImage pixels(80, 60, QImage::Format_RGB888);
        pixels.fill(qRgb(10, 20, 30));
        QVERIFY(pixels.save(picture, "BMP"));
        // The answer has to be queued before the action is triggered, because the file prompt
        // takes it while trigger() is running.
        w.w->prompts.answer(picture);
        w.action("openImageAction")->trigger();
        QCOMPARE(w.ws().pictureSize(), QSize(80, 60));
        QVERIFY(!w.action("undoAction")->isEnabled());
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.ws().store().markerCount(), 0);
        QCOMPARE(w.history().count(), 0);
    }

    // The count comes back in a new window after an Exit, on its picture.
    void recoverBringsTheCountBack()
    {
        Fixture w;
        // The picture has to be a real file here: recovery opens it again by its name.
        const QString picture = w.dir->filePath(QStringLiteral("slide.bmp"));
        QImage pixels(120, 90, QImage::Format_RGB888);
        pixels.fill(qRgb(200, 100, 50));
        QVERIFY(pixels.save(picture, "BMP"));
        w.w->prompts.answer(picture);
        w.action("openImageAction")->trigger();
        QCOMPARE(w.ws().pictureFileName(), picture);
        // The places 10,30 to 90,70 lie 20 pixels apart across, beyond the 10 pixel reach of a
        // marker, so each click adds one instead of grabbing its neighbour.
        for (int i = 0; i < 5; ++i)
            w.click(Qt::LeftButton, w.onScreen(QPoint(10 + 20 * i, 30 + 10 * i)));
        w.key(Qt::Key_2);
        w.click(Qt::LeftButton, w.onScreen(QPoint(110, 80)));
        const auto counted = markersOf(w.ws());
        w.action("exitAction")->trigger();
        // Replaces the exited window by a new one over the same folder. What it recovers can come
        // from that folder alone, since the workspace is new as well.
        w.open();
        w.action("recoverCountAction")->trigger();
        QCOMPARE(w.w->prompts.errors, {});
        QCOMPARE(markersOf(w.ws()), counted);
        QCOMPARE(w.ws().pictureFileName(), picture);
        QCOMPARE(w.window()->windowTitle(), picture + QStringLiteral(" - ") + WindowFixture::Title);
        QCOMPARE(w.counter(MarkerClass::R), "5");
        QCOMPARE(w.counter(MarkerClass::G), "1");
        QVERIFY(!w.action("undoAction")->isEnabled());
    }

    // The program killed at a random moment while counting: its count comes back, whole, as it
    // was a moment before.
    void countSurvivesAKill()
    {
        Fixture w;
        // Each run waits for different times; the seed goes into the failure messages so that a
        // failing run's delays can be told.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int round = 0; round < 2; ++round) {
            QProcess child;
            startTestAsChild(child, QString::fromLatin1(ChildVariable), w.recoveryFolder());
            QVERIFY(child.waitForStarted());
            // The file name carries the child's process id, so the wait ends with this child's own
            // file and not with the parent window's or one of the round before.
            const QStringList childFiles{QStringLiteral("recovery-%1-*.txt").arg(child.processId())};
            QTRY_VERIFY_WITH_TIMEOUT(!QDir(w.recoveryFolder()).entryList(childFiles, QDir::Files).isEmpty(), 20000);
            QTest::qWait(int(random.bounded(800)));
            // Ends the process without letting it close its window or write anything more, so what
            // is recovered was already in the folder.
            child.kill();
            QVERIFY(child.waitForFinished());

            w.action("recoverCountAction")->trigger();
            QCOMPARE(w.w->prompts.errors, {});
            const int n = w.ws().store().markerCount();
            QVERIFY2(n >= 1 && n <= ChildClicks, qPrintable(QStringLiteral("seed %1").arg(seed)));
            for (int i = 0; i < n; ++i) {
                // The n markers must be exactly the child's first n clicks, in order and with
                // their classes. The test cannot know n, but a gap, a torn entry or a wrong order
                // fails here.
                QVERIFY2(w.ws().store().centre(i) == childClick(i) && w.ws().store().marker(i).cls == childClass(i),
                         qPrintable(QStringLiteral("marker %1 of %2, seed %3").arg(i).arg(n).arg(seed)));
            }
            // The first class has clicks 0, 4, 8 and so on, n / 4 rounded up: 5 markers give (5 +
            // 3) / 4 = 2.
            QCOMPARE(w.counter(childClass(0)).toInt(), (n + 3) / 4);
        }
    }

    // Counts left by several windows that are gone: the user chooses one with the keyboard, newest
    // first; the window's own count is never among them.
    void recoverChoosesAmongSeveralCounts()
    {
        Fixture w;
        QStringList pictures;
        for (int i = 0; i < 3; ++i) {
            const QString picture = w.dir->filePath(QStringLiteral("slide%1.bmp").arg(i));
            QImage pixels(60, 40, QImage::Format_RGB888);
            pixels.fill(qRgb(40 * i, 90, 200));
            QVERIFY(pixels.save(picture, "BMP"));
            // Prepended, so the list runs from the newest count to the oldest, as the chooser is
            // to list them: slide2, slide1, slide0.
            pictures.prepend(picture);
            // Stands in for a window that is gone: the workspace and its keeper end with this turn
            // of the loop, and the kept file stays in the folder. Count i holds i + 1 markers, so
            // the counts can be told apart.
            Workspace gone;
            gone.openPicture(pixels, picture);
            RecoveryKeeper keeper(gone, w.recoveryFolder());
            for (int k = 0; k <= i; ++k)
                gone.addMarker(MarkerClass::B, 5 + 3 * k, 7);
            keeper.flush();
            // Spaces the counts in time, so that newest first is a definite order.
            QTest::qWait(15);
        }
        w.ws().addMarker(MarkerClass::R, 1, 1);
        auto *keeper = w.window()->findChild<RecoveryKeeper *>("recoveryKeeper");
        keeper->flush();
        // Makes sure this window's own count is in the folder as well; otherwise its absence from
        // the list would prove nothing.
        QVERIFY(keeper->holdsPresentCount());

        // Answers the chooser with keys, once it is up; records what it listed.
        QStringList listed;
        auto answerWith = [&](QList<Qt::Key> keys) {
            // Has to be set up before the action is triggered: trigger() does not return until the
            // chooser closes, and the timer fires in the chooser's own event loop. The keys are
            // copied because answerWith has returned by then.
            QTimer::singleShot(0, [&listed, keys] {
                auto *chooser = qobject_cast<KeptCountChooser *>(QApplication::activeModalWidget());
                if (!chooser)
                    return; // the test fails below
                // An inner function, because a failing QVERIFY or QTRY_COMPARE returns from it at
                // once. The lines after it still run then and close the chooser.
                [&] {
                    QVERIFY(QTest::qWaitForWindowActive(chooser));
                    auto *list = chooser->findChild<QListWidget *>("keptCountList");
                    QTRY_COMPARE(QApplication::focusWidget(), list);
                    listed.clear();
                    for (int i = 0; i < list->count(); ++i)
                        listed << list->item(i)->text();
                    for (Qt::Key key : keys)
                        QTest::keyClick(QApplication::focusWidget(), key);
                }();
                if (chooser->isVisible())
                    chooser->reject(); // the test fails below, instead of waiting for ever
            });
        };
        answerWith({Qt::Key_Down, Qt::Key_Escape});
        w.action("recoverCountAction")->trigger();
        QCOMPARE(w.w->prompts.errors, {});
        QCOMPARE(listed.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Newest first means 3, 2 and 1 markers, hence 3 - i. The time that follows in the
            // text is not compared.
            QVERIFY2(listed[i].startsWith(pictures[i] + QStringLiteral(" (markers: %1, kept ").arg(3 - i)), qPrintable(listed[i]));
        }
        // Escape after moving the selection leaves the window with its own picture and its one
        // marker.
        QCOMPARE(w.ws().pictureFileName(), QString());
        QCOMPARE(w.ws().store().markerCount(), 1);

        // Down, Down, Up from the first entry ends on the second, slide1 with its two markers,
        // which also shows that the keys really move the selection.
        answerWith({Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return});
        w.action("recoverCountAction")->trigger();
        QCOMPARE(w.w->prompts.errors, {});
        QCOMPARE(w.ws().pictureFileName(), pictures[1]);
        QCOMPARE(w.ws().store().markerCount(), 2);
        QCOMPARE(w.counter(MarkerClass::B), "2");
        // That count lives on in this window's own file, no longer offered twice.
        QVERIFY(keeper->holdsPresentCount());
        const std::vector<KeptCountFile> left = keeper->keptCountsOfGoneWindows();
        QCOMPARE(left.size(), size_t(2));
        QCOMPARE(left[0].pictureName, pictures[0]);
        QCOMPARE(left[1].pictureName, pictures[2]);
    }

    void recoverWithNothingKeptChangesNothing()
    {
        Fixture w;
        // The window has a count of its own, which is no count to recover: the error must still
        // come, and the marker must stay.
        w.ws().addMarker(MarkerClass::K, 5, 5);
        w.action("recoverCountAction")->trigger();
        QCOMPARE(w.w->prompts.errors.size(), 1);
        QCOMPARE(w.w->prompts.errors.at(0).second, QStringLiteral("There is no count to recover."));
        QCOMPARE(w.ws().store().markerCount(), 1);
    }
};

int main(int argc, char **argv)
{
    // Asked before a QApplication exists, because the child makes its own and a process can have
    // just one at a time.
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runCountingChild(argc, argv);
    QApplication app(argc, argv);
    CountingTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "counting_test.moc"
