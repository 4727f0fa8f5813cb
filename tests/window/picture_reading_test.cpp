#include "support/encoded_pictures.h"
#include "support/window_fixture.h"
#include "window/background_reading.h"
#include "window/picture_view.h"
#include "workspace_files/picture_file.h"
#include "controllers/study_session.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMutex>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>

using namespace spotra;

namespace {

void putPicture(const QString &path, QColor colour)
{
    QImage picture(60, 40, QImage::Format_RGB888);
    picture.fill(colour);
    writeBmpFile(path, picture);
}

// Reads pictures as the window does, recording each path it is asked for; the picture at held
// is kept from being read until it is released or its reading is cancelled (as a slow file keeps
// a decoder busy), then read for real, so a cancel reaches the decoder itself.
struct HeldReader {
    QString held;
    std::atomic<bool> released{false};
    QMutex mutex;
    QStringList read;

    PictureReader reader()
    {
        return [this](const QString &path, ReadingNotes *notes) {
            {
                QMutexLocker lock(&mutex);
                read << QFileInfo(path).fileName();
            }
            if (path == held)
                while (!released && !readingCancelled(notes->control))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return readPictureFile(path, notes);
        };
    }
    QStringList names()
    {
        QMutexLocker lock(&mutex);
        return read;
    }
};

// The window's reading dialog, while a reading runs.
QProgressDialog *readingDialog(const WindowFixture &w)
{
    return w.window->findChild<QProgressDialog *>(QStringLiteral("readingProgress"));
}

// Runs act once, from the window's event loop, as soon as ready() holds: what the user does while
// a picture is being read.
void once(QObject *context, std::function<bool()> ready, std::function<void()> act)
{
    auto *timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, ready = std::move(ready), act = std::move(act)] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

// Drops the local file on the widget, as the window system delivers a drag.
void dropFile(QWidget *target, const QString &path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// What a cancelled open must leave as it was.
struct WindowState {
    QString title, pictureName, undoText;
    QImage base;
    std::vector<std::tuple<MarkerClass, int, int>> markers;
    bool canUndo;

    explicit WindowState(const WindowFixture &w)
        : title(w.window->windowTitle()), pictureName(w.ws->pictureFileName()), undoText(w.action("undoAction")->text()),
          base(w.ws->layers().base), canUndo(w.ws->history().canUndo())
    {
        for (const Marker &m : w.ws->store().markers())
            markers.emplace_back(m.cls, m.left, m.top);
    }
    bool operator==(const WindowState &) const = default;
};

} // namespace

class PictureReadingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        putPicture(path("first.bmp"), Qt::red);
        putPicture(path("slow.bmp"), Qt::green);
        putPicture(path("other.bmp"), Qt::blue);
    }

    // A picture still being read after half a second shows the progress dialog with Cancel; the
    // window takes no edit meanwhile, and Cancel leaves the picture, its markers, its history and
    // the title as they were, without an error box.
    void cancelLeavesEverythingAsItWas()
    {
        // The reader outlives the window, whose end waits for a cancelled reading still running.
        HeldReader reader;
        WindowFixture w;
        w.window->setPictureReader(reader.reader());
        w.prompts.answer(path("first.bmp"));
        w.action("openImageAction")->trigger();
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(w.ws->store().markerCount(), 1);
        const WindowState before(w);

        reader.held = path("slow.bmp");
        QElapsedTimer clock;
        qint64 shownAfter = -1;
        bool hiddenAtFirst = false;
        int modality = -1, wait = -1;
        once(this, [&] { return readingDialog(w) != nullptr; }, [&] {
            QProgressDialog *dialog = readingDialog(w);
            hiddenAtFirst = !dialog->isVisible();
            modality = int(dialog->windowModality());
            wait = dialog->minimumDuration();
            // Edits before the dialog shows change nothing.
            QTest::mouseClick(w.view(), Qt::LeftButton, {}, QPoint(30, 20));
            w.action("undoAction")->trigger();
            w.action("clearMarkersAction")->trigger();
            once(this, [&] { return readingDialog(w) && readingDialog(w)->isVisible(); }, [&] {
                shownAfter = clock.elapsed();
                // Nor after it shows.
                QTest::mouseClick(w.view(), Qt::LeftButton, {}, QPoint(40, 20));
                QTest::keyClick(w.view(), Qt::Key_2);
                QTest::mouseClick(readingDialog(w)->findChild<QPushButton *>(), Qt::LeftButton);
            });
        });
        clock.start();
        w.prompts.answer(path("slow.bmp"));
        w.action("openImageAction")->trigger();

        QVERIFY(hiddenAtFirst);
        QCOMPARE(modality, int(Qt::WindowModal));
        QCOMPARE(wait, BackgroundReading::ShowAfterMs);
        QVERIFY2(shownAfter >= 400, qPrintable(QString::number(shownAfter)));
        QVERIFY(!w.window->isReading());
        QVERIFY(!reader.released);
        QVERIFY(WindowState(w) == before);
        QCOMPARE(w.ws->store().currentClass(), MarkerClass::R);
        QVERIFY(w.prompts.errors.isEmpty());
        QCOMPARE(readingDialog(w), nullptr);
        // The window takes edits again.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, QPoint(30, 20));
        QCOMPARE(w.ws->store().markerCount(), 2);
    }

    // A new open while a picture is read cancels that reading and opens the new picture: chosen
    // in the Open image dialog before the progress dialog shows, or dropped on the progress dialog.
    void newOpenCancelsTheOneUnderWay_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("Open image") << false;
        QTest::newRow("dropped on the progress dialog") << true;
    }
    void newOpenCancelsTheOneUnderWay()
    {
        QFETCH(bool, dropped);
        // The reader outlives the window, whose end waits for a cancelled reading still running.
        HeldReader reader;
        WindowFixture w;
        w.window->setPictureReader(reader.reader());
        w.prompts.answer(path("first.bmp"));
        w.action("openImageAction")->trigger();
        w.ws->addMarker(MarkerClass::G, 5, 5);

        reader.held = path("slow.bmp");
        once(this, [&] { return readingDialog(w) && (!dropped || readingDialog(w)->isVisible()); }, [&] {
            if (dropped) {
                dropFile(readingDialog(w), path("other.bmp"));
            } else {
                w.prompts.answer(path("other.bmp"));
                w.action("openImageAction")->trigger();
            }
        });
        w.prompts.answer(path("slow.bmp"));
        w.action("openImageAction")->trigger();
        QTRY_COMPARE(w.ws->pictureFileName(), path("other.bmp"));
        QVERIFY(!w.window->isReading());
        QVERIFY(!reader.released);
        QCOMPARE(reader.names(), QStringList({"first.bmp", "slow.bmp", "other.bmp"}));
        QCOMPARE(w.ws->layers().basePixel(0, 0), qRgb(0, 0, 255));
        QCOMPARE(w.ws->store().markerCount(), 0);
        QVERIFY(w.window->windowTitle().startsWith(path("other.bmp")));
        QVERIFY(w.prompts.errors.isEmpty());
    }

    // Page Down and Page Up read through the worker: an unreadable picture is passed over and said
    // once; a step cancelled leaves the study where it was.
    void studyStepsReadOffTheWindowsThread()
    {
        QTemporaryDir folder;
        putPicture(folder.filePath("a1.bmp"), Qt::red);
        QFile broken(folder.filePath("a2.bmp"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("BM not a bitmap at all");
        broken.close();
        putPicture(folder.filePath("a3.bmp"), Qt::blue);

        // The reader outlives the window, whose end waits for a cancelled reading still running.
        HeldReader reader;
        WindowFixture w;
        w.window->setPictureReader(reader.reader());
        w.window->openStudyFolder(folder.path());
        QCOMPARE(w.window->studySession()->current(), 0);

        w.action("nextPictureAction")->trigger();
        QCOMPARE(w.window->studySession()->current(), 2);
        QCOMPARE(w.ws->pictureFileName(), folder.filePath("a3.bmp"));
        QCOMPARE(w.prompts.errors.size(), 1);
        QVERIFY(w.prompts.errors[0].second.contains("a2.bmp"));

        w.action("previousPictureAction")->trigger();
        QCOMPARE(w.window->studySession()->current(), 0);
        QCOMPARE(w.prompts.errors.size(), 1); // said once
        QCOMPARE(reader.names(), QStringList({"a1.bmp", "a2.bmp", "a3.bmp", "a2.bmp", "a1.bmp"}));

        w.ws->addMarker(MarkerClass::B, 9, 9);
        reader.held = folder.filePath("a3.bmp");
        once(this, [&] { return readingDialog(w) && readingDialog(w)->isVisible(); },
             [&] { QTest::mouseClick(readingDialog(w)->findChild<QPushButton *>(), Qt::LeftButton); });
        w.action("nextPictureAction")->trigger();
        QCOMPARE(w.window->studySession()->current(), 0);
        QCOMPARE(w.ws->pictureFileName(), folder.filePath("a1.bmp"));
        QCOMPARE(w.ws->store().markerCount(), 1);
        QCOMPARE(w.prompts.errors.size(), 1);
    }
};

QTEST_MAIN(PictureReadingTest)
#include "picture_reading_test.moc"
