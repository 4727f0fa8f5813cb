#include "support/test_prompts.h"
#include "window/Unit1.h"
#include "window/scroll_box.h"
#include "window/spin_edit.h"
#include "window/status_panels.h"
#include "model/composer.h"
#include "model/workspace.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString Title = QStringLiteral("Spotratest");

// A shown window over a workspace of its own, keeping its count in a folder of its own.
struct Fixture {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    TestPrompts prompts;
    std::unique_ptr<TForm1> form;

    explicit Fixture(QSize picture = QSize())
    {
        open();
        if (picture.isValid()) {
            QImage base(picture, QImage::Format_RGB888);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    base.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
            ws->layers.base = base;
            form->Image3->pictureChanged();
        }
    }
    void open()
    {
        form = std::make_unique<TForm1>(*ws, Title, prompts, nullptr, recoveryPath());
        form->show();
        form->activateWindow();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(form.get());
        form->ScrollBox1->setFocus();
    }
    QString recoveryPath() const { return dir->filePath(QStringLiteral("recovery.txt")); }
    QString counter(MarkerClass c) const { return form->Counters[classIndex(c)]->text(); }

    // Keys as the user presses them, with the picture area focused.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(form->ScrollBox1, k, modifiers);
    }
    void zoomTo(int step)
    {
        key(Qt::Key_0, Qt::ControlModifier);
        if (step > 0)
            key(Qt::Key_Equal, Qt::ControlModifier, step);
        else
            key(Qt::Key_Minus, Qt::ControlModifier, -step);
        QCOMPARE(form->Image3->zoom().step(), step);
    }
    void scrollToOrigin()
    {
        form->ScrollBox1->horizontalScrollBar()->setValue(0);
        form->ScrollBox1->verticalScrollBar()->setValue(0);
    }
    // The middle of the screen pixels that show this picture pixel, in window coordinates.
    QPoint onScreen(QPoint picture) const
    {
        const Zoom &zoom = form->Image3->zoom();
        const QPoint start = zoom.toScreen(picture);
        const QPoint end = zoom.toScreen(picture + QPoint(1, 1));
        return form->Image3->mapTo(form.get(), (start + end - QPoint(1, 1)) / 2);
    }
    // Pointer events through the window, routed by Qt as a real mouse's are.
    void press(Qt::MouseButton b, QPoint window) { QTest::mousePress(form->windowHandle(), b, {}, window); }
    void release(Qt::MouseButton b, QPoint window) { QTest::mouseRelease(form->windowHandle(), b, {}, window); }
    void move(QPoint window) { QTest::mouseMove(form->windowHandle(), window); }
    void click(Qt::MouseButton b, QPoint window)
    {
        move(window);
        press(b, window);
        release(b, window);
    }
};

const char *const ChildVariable = "SPOTRA_COUNTING_CHILD";
constexpr int ChildClicks = 24 * 14;

// Where the counting child's i-th click goes (a picture pixel), and with which class.
QPoint childClick(int i) { return QPoint(12 + 25 * (i % 24), 12 + 25 * (i / 24)); }
MarkerClass childClass(int i) { return AllMarkerClasses[size_t(i % MarkerClassCount)]; }

// The child: the window, counting with number keys and clicks until it is killed.
int runCountingChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    Workspace ws;
    TestPrompts prompts;
    TForm1 form(ws, Title, prompts, nullptr, qEnvironmentVariable(ChildVariable));
    form.show();
    form.ScrollBox1->setFocus();
    int i = 0;
    QTimer clicks;
    QObject::connect(&clicks, &QTimer::timeout, [&] {
        if (i == ChildClicks)
            return;
        QTest::keyClick(form.ScrollBox1, Qt::Key(Qt::Key_1 + classIndex(childClass(i))));
        const QPoint at = form.Image3->mapTo(&form, childClick(i++));
        QTest::mouseMove(form.windowHandle(), at);
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, at);
    });
    clicks.start(3);
    return app.exec();
}

QList<std::tuple<int, int, int>> markersOf(const Workspace &ws)
{
    QList<std::tuple<int, int, int>> list;
    for (const Marker &m : ws.store.markers())
        list.append({classIndex(m.cls), m.left, m.top});
    return list;
}

} // namespace

class CountingTest : public QObject {
    Q_OBJECT
private slots:
    void newMenuItemsCarryCaptionsShortcutsAndHints()
    {
        Fixture w;
        TForm1 &f = *w.form;
        const QList<QAction *> bar = f.menuBar()->actions();
        QCOMPARE(bar.size(), 4);
        QCOMPARE(bar.at(1), f.Edit1->menuAction());
        QCOMPARE(bar.at(2), f.viewMenu->menuAction());
        QCOMPARE(bar.at(3), f.Help1->menuAction());
        QCOMPARE(f.viewMenu->title(), "&View");

        const QList<QAction *> edit = f.Edit1->actions();
        QCOMPARE(edit.size(), 6);
        QCOMPARE(edit.at(0), f.ClearStatic);
        QCOMPARE(edit.at(1), f.ClearDynamic);
        QVERIFY(edit.at(2)->isSeparator());
        QCOMPARE(edit.mid(3), QList<QAction *>({f.undoAction, f.redoAction, f.recoverAction}));
        QCOMPARE(f.viewMenu->actions(),
                 QList<QAction *>({f.zoomInAction, f.zoomOutAction, f.actualSizeAction, f.fitToWindowAction}));

        struct Item {
            QAction *action;
            const char *caption, *shortcuts, *hint;
        };
        const Item items[] = {
            {f.undoAction, "Undo", "Ctrl+Z", "Undo the last change to the markers"},
            {f.redoAction, "Redo", "Ctrl+Shift+Z; Ctrl+Y", "Redo the last change to the markers that was undone"},
            {f.recoverAction, "Recover last count", "", "Reopen the picture last counted and bring its markers back"},
            {f.zoomInAction, "Zoom in", "Ctrl++; Ctrl+=", "Show the picture larger"},
            {f.zoomOutAction, "Zoom out", "Ctrl+-", "Show the picture smaller"},
            {f.actualSizeAction, "Actual size", "Ctrl+0", "Show the picture at 100 %, one screen pixel a picture pixel"},
            {f.fitToWindowAction, "Fit to window", "Ctrl+9", "Show the whole picture in the window"},
        };
        for (const Item &i : items) {
            QCOMPARE(i.action->text(), QString::fromUtf8(i.caption));
            QStringList shortcuts;
            for (const QKeySequence &k : i.action->shortcuts())
                shortcuts << k.toString();
            QCOMPARE(shortcuts.join(QStringLiteral("; ")), QString::fromUtf8(i.shortcuts));
            i.action->showStatusText(&f);
            QCOMPARE(f.StatusBar->text(0), QString::fromUtf8(i.hint));
        }
        QVERIFY(!f.undoAction->isEnabled());
        QVERIFY(!f.redoAction->isEnabled());
    }

    // A click lands on the picture pixel under the pointer at every zoom.
    void clickLandsOnThePixelUnderThePointer_data()
    {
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
        QCOMPARE(w.ws->store.markerCount(), 1);
        QCOMPARE(w.ws->store.centre(1), pixel);
        // The read-out speaks picture coordinates too.
        QCOMPARE(w.form->StatusBar->text(4), QStringLiteral("38,54"));
    }

    // At actual size the screen is what the picture's own composer makes, after any zooming.
    void actualSizeScreenIsUnchanged()
    {
        Fixture w(QSize(300, 200));
        w.form->GridCheckBox->click();
        for (int i = 0; i < 30; ++i)
            w.ws->addMarker(AllMarkerClasses[size_t(i % 4)], (i * 37) % 300, (i * 23) % 200);
        QCoreApplication::processEvents();
        const QImage before = w.form->Image3->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ComposeOptions options;
        options.outside = w.form->Image3->palette().color(QPalette::Window).rgb();
        options.cutMarkersAtPicture = false;
        QCOMPARE(before, composePicture(*w.ws, w.form->Image3->rect(), QImage::Format_RGB32, options));
        w.key(Qt::Key_Equal, Qt::ControlModifier, 3);
        w.key(Qt::Key_Minus, Qt::ControlModifier, 5);
        w.key(Qt::Key_9, Qt::ControlModifier);
        w.key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w.form->Image3->size(), before.size());
        QCOMPARE(w.form->Image3->grab().toImage().convertToFormat(QImage::Format_RGB32), before);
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
        w.ws->addMarker(MarkerClass::G, 50, 40);
        w.zoomTo(step);
        w.scrollToOrigin();
        const QPoint start = w.onScreen(QPoint(50, 40));
        w.move(start);
        w.press(Qt::LeftButton, start);
        const QPoint by(10, 6);
        const QPoint end = w.onScreen(QPoint(50, 40) + by);
        for (int i = 1; i <= 4; ++i)
            w.move(start + (end - start) * i / 4);
        w.release(Qt::LeftButton, end);
        QCOMPARE(w.ws->store.centre(1), QPoint(60, 46));
        QCOMPARE(w.form->history().stack().count(), 1);
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.ws->store.centre(1), QPoint(50, 40));
        w.key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.ws->store.centre(1), QPoint(60, 46));
    }

    // Zooming keeps the picture pixel under the pointer where it is, and says the zoom.
    void zoomKeepsThePixelUnderThePointer()
    {
        Fixture w(QSize(1000, 800));
        const QPoint pixel(300, 200);
        w.move(w.onScreen(pixel));
        for (int i = 1; i <= 6; ++i) {
            w.key(Qt::Key_Equal, Qt::ControlModifier);
            QCOMPARE(w.form->Image3->zoom().step(), i);
            const QPoint pointer = *w.form->Image3->pointerPosition();
            QCOMPARE(w.form->Image3->zoom().toPicture(pointer), pixel);
        }
        QCOMPARE(w.form->StatusBar->text(0), QStringLiteral("Zoom 283%"));
        w.key(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(w.form->StatusBar->text(0), QStringLiteral("Zoom 336%"));
        w.key(Qt::Key_9, Qt::ControlModifier);
        const QSize shown = w.form->Image3->zoom().toScreen(w.ws->pictureSize());
        QVERIFY(shown.width() <= w.form->ScrollBox1->maximumViewportSize().width());
        QVERIFY(shown.height() <= w.form->ScrollBox1->maximumViewportSize().height());
    }

    // Chosen from the menu with the keyboard, the zoom still shows once the menu has closed.
    void zoomFromTheMenuShowsInTheHintPanel()
    {
        Fixture w;
        QTest::keyClick(w.form.get(), Qt::Key_V, Qt::AltModifier);
        QTRY_VERIFY(w.form->viewMenu->isVisible());
        QCOMPARE(w.form->viewMenu->activeAction(), w.form->zoomInAction);
        QTest::keyClick(w.form->viewMenu, Qt::Key_Down);
        QCOMPARE(w.form->viewMenu->activeAction(), w.form->zoomOutAction);
        QCOMPARE(w.form->StatusBar->text(0), QStringLiteral("Show the picture smaller"));
        QTest::keyClick(w.form->viewMenu, Qt::Key_Return);
        QTRY_VERIFY(!w.form->viewMenu->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(w.form->Image3->zoom().step(), -1);
        QCOMPARE(w.form->StatusBar->text(0), QStringLiteral("Zoom 84%"));
    }

    // Zoomed out, every marker is drawn at least five pixels across and takes the pointer there.
    void zoomedOutMarkerStaysClickable()
    {
        Fixture w(QSize(2000, 1500));
        w.ws->addMarker(MarkerClass::B, 1000, 700);
        w.ws->addMarker(MarkerClass::R, 1500, 1200);
        w.zoomTo(Zoom::MinStep);
        const QRect square = w.form->Image3->zoom().markerSquare(w.ws->store.marker(1).left, w.ws->store.marker(1).top, 20);
        QCOMPARE(square.width(), Zoom::MinMarkerSide);
        const QPoint corner = w.form->Image3->mapTo(w.form.get(), square.bottomRight());
        w.move(corner);
        w.press(Qt::RightButton, corner);
        w.release(Qt::RightButton, corner);
        QCOMPARE(w.ws->store.markerCount(), 1);
        QCOMPARE(w.ws->store.marker(1).cls, MarkerClass::R);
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
        w.key(Qt::Key_3);
        w.key(Qt::Key(key));
        QCOMPARE(classIndex(w.ws->store.currentClass()), index);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w.form->Counters[i]->font().bold(), i == index);
            QCOMPARE(w.form->CounterLabels[i]->font().bold(), i == index);
        }
        w.click(Qt::LeftButton, w.onScreen(QPoint(30, 30)));
        QCOMPARE(classIndex(w.ws->store.marker(1).cls), index);
    }

    // With the pointer over a marker, a class letter gives it that class as one step.
    void letterKeysChangeTheMarkerUnderThePointer()
    {
        Fixture w;
        w.ws->addMarker(MarkerClass::R, 100, 100);
        w.ws->addMarker(MarkerClass::R, 200, 100);
        w.move(w.onScreen(QPoint(205, 104)));
        w.key(Qt::Key_K);
        QCOMPARE(w.ws->store.marker(2).cls, MarkerClass::K);
        QCOMPARE(w.ws->store.marker(1).cls, MarkerClass::R);
        QCOMPARE(w.counter(MarkerClass::R), "1");
        QCOMPARE(w.counter(MarkerClass::K), "1");
        w.move(w.onScreen(QPoint(150, 150))); // over the picture, no marker: nothing
        w.key(Qt::Key_G);
        QCOMPARE(w.counter(MarkerClass::G), "0");
        QCOMPARE(w.ws->store.currentClass(), MarkerClass::R);
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.counter(MarkerClass::R), "2");
        QCOMPARE(w.counter(MarkerClass::K), "0");
        // Elsewhere the keys are the other controls' own: typed into the size box, they are text.
        w.form->SizeSpinEdit->setFocus();
        w.move(w.onScreen(QPoint(100, 100)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
        QCOMPARE(w.ws->store.marker(1).cls, MarkerClass::R);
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
        w.ws->addMarker(MarkerClass::R, 100, 100);
        w.ws->addMarker(MarkerClass::B, 200, 100);
        w.ws->addMarker(MarkerClass::B, 300, 100);
        const auto before = markersOf(*w.ws);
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
            w.form->SizeSpinEdit->setValue(40);
            w.form->SizeSpinEdit->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        } else if (edit == "clear dynamic markers") {
            w.form->ClearDynamic->trigger();
        } else if (edit == "class key") {
            w.move(w.onScreen(QPoint(300, 100)));
            w.key(Qt::Key_G);
        }
        const auto after = markersOf(*w.ws);
        const std::int32_t size = w.ws->store.markerSize();
        QVERIFY(after != before || size != MarkerStore::InitialMarkerSize);
        QCOMPARE(w.form->history().stack().count(), 1);
        QVERIFY(w.form->undoAction->isEnabled());
        w.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(markersOf(*w.ws), before);
        QCOMPARE(QStringList({w.counter(MarkerClass::R), w.counter(MarkerClass::B)}), counters);
        QCOMPARE(w.counter(MarkerClass::G), "0");
        QCOMPARE(w.ws->store.markerSize(), MarkerStore::InitialMarkerSize);
        QVERIFY(w.form->redoAction->isEnabled());
        w.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(markersOf(*w.ws), after);
        QCOMPARE(w.ws->store.markerSize(), size);
    }

    // The count comes back in a new window after an Exit, on its picture.
    void recoverBringsTheCountBack()
    {
        Fixture w;
        const QString picture = w.dir->filePath(QStringLiteral("slide.bmp"));
        QImage pixels(120, 90, QImage::Format_RGB888);
        pixels.fill(qRgb(200, 100, 50));
        QVERIFY(pixels.save(picture, "BMP"));
        w.prompts.answer(picture);
        w.form->FileOpenItem->trigger();
        QCOMPARE(w.ws->pictureFileName, picture);
        for (int i = 0; i < 5; ++i)
            w.click(Qt::LeftButton, w.onScreen(QPoint(10 + 20 * i, 30 + 10 * i)));
        w.key(Qt::Key_2);
        w.click(Qt::LeftButton, w.onScreen(QPoint(110, 80)));
        const auto counted = markersOf(*w.ws);
        w.form->FileExitItem->trigger();
        w.form.reset();

        w.ws = std::make_unique<Workspace>();
        w.open();
        w.form->recoverAction->trigger();
        QCOMPARE(w.prompts.errors, {});
        QCOMPARE(markersOf(*w.ws), counted);
        QCOMPARE(w.ws->pictureFileName, picture);
        QCOMPARE(w.form->windowTitle(), picture + QStringLiteral(" - ") + Title);
        QCOMPARE(w.counter(MarkerClass::R), "5");
        QCOMPARE(w.counter(MarkerClass::G), "1");
        QVERIFY(!w.form->undoAction->isEnabled());
    }

    // The program killed at a random moment while counting: its count comes back, whole, as it
    // was a moment before.
    void countSurvivesAKill()
    {
        Fixture w;
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int round = 0; round < 2; ++round) {
            QFile::remove(w.recoveryPath());
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(ChildVariable), w.recoveryPath());
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(w.recoveryPath()), 20000);
            QTest::qWait(int(random.bounded(800)));
            child.kill();
            QVERIFY(child.waitForFinished());

            w.form->recoverAction->trigger();
            QCOMPARE(w.prompts.errors, {});
            const int n = w.ws->store.markerCount();
            QVERIFY2(n >= 1 && n <= ChildClicks, qPrintable(QStringLiteral("seed %1").arg(seed)));
            for (int i = 0; i < n; ++i) {
                QVERIFY2(w.ws->store.centre(i + 1) == childClick(i) && w.ws->store.marker(i + 1).cls == childClass(i),
                         qPrintable(QStringLiteral("marker %1 of %2, seed %3").arg(i).arg(n).arg(seed)));
            }
            QCOMPARE(w.counter(childClass(0)).toInt(), (n + 3) / 4);
        }
    }

    void recoverWithNothingKeptChangesNothing()
    {
        Fixture w;
        w.ws->addMarker(MarkerClass::K, 5, 5);
        w.form->recoverAction->trigger();
        QCOMPARE(w.prompts.errors.size(), 1);
        QCOMPARE(w.prompts.errors.at(0).second, QStringLiteral("There is no count to recover."));
        QCOMPARE(w.ws->store.markerCount(), 1);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runCountingChild(argc, argv);
    QApplication app(argc, argv);
    CountingTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "counting_test.moc"
