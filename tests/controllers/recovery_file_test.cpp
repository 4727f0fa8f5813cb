#include "core/parallel_for.h"
#include "files/bitmap_file.h"
#include "workspace_files/marker_text.h"
#include "controllers/recovery_file.h"
#include "support/encoded_pictures.h"
#include "support/checks.h"
#include "support/workspace_pictures.h"
#include "model/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace spotra;

namespace {

const char *const ChildVariable = "SPOTRA_RECOVERY_CHILD";

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets the file's modification time to this many seconds before now.
void makeOlder(const QString &path, int seconds)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

// The files in folder whose names match the pattern, sorted.
QStringList filesIn(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

QStringList pathsOf(const std::vector<KeptCountFile> &counts)
{
    QStringList paths;
    for (const KeptCountFile &c : counts)
        paths << c.path;
    return paths;
}

// The i-th marker the counting child places: a fixed sequence, so what was kept can be checked.
MarkerCentre childMarker(int i)
{
    MarkerCentre m;
    m.cls = AllMarkerClasses[size_t(i % MarkerClassCount)];
    m.x = (i * 37) % ImageLayers::StartWidth;
    m.y = (i * 11) % ImageLayers::StartHeight;
    return m;
}

// The child: counts on the start picture, a marker every millisecond or two, until killed.
int runCountingChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Workspace ws;
    ws.reset();
    RecoveryKeeper keeper(ws, qEnvironmentVariable(ChildVariable));
    int placed = 0;
    QTimer clicks;
    QObject::connect(&clicks, &QTimer::timeout, [&] {
        const MarkerCentre m = childMarker(placed++);
        ws.addMarker(m.cls, m.x, m.y);
        keeper.noteChange();
    });
    clicks.start(1);
    return app.exec();
}

} // namespace

class RecoveryFileTest : public QObject {
    Q_OBJECT
private slots:
    void keeperWritesTheCountSoonAfterAChange()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("data/Spotra"); // made as needed
        Workspace ws;
        ws.reset();
        ws.openPicture(ws.layers().base, QStringLiteral("/scans/slide 1.jpg"));
        RecoveryKeeper keeper(ws, folder);
        const QString path = keeper.path();
        // Named by the process and the picture, in the folder given.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(QRegularExpression(QStringLiteral("^recovery-%1-[0-9a-f]{16}-slide_1\\.jpg-[0-9a-f]{8}\\.txt$")
                                        .arg(QCoreApplication::applicationPid()))
                     .match(name)
                     .hasMatch(),
                 qPrintable(name));
        ws.addMarker(MarkerClass::G, 10, 20);
        ws.addMarker(MarkerClass::K, 700, -3);
        keeper.noteChange();
        QVERIFY(!QFile::exists(path)); // not on the pointer's path: later, from the event loop
        QTRY_VERIFY(QFile::exists(path));
        keeper.flush();
        QCOMPARE(fileBytes(path), markerFileText(ws.pictureFileName(), ws.store().markers(), ws.store().markerSize()));
        QCOMPARE(keeper.lastError(), QString());
    }

    // The keeper's writes have a thread of their own: with every thread of the worker pool busy
    // (a detection), the count is still written soon after a change.
    void keeperWritesWhileTheWorkerPoolIsBusy()
    {
        QTemporaryDir dir;
        Workspace ws;
        ws.reset();
        RecoveryKeeper keeper(ws, dir.path());
        struct BusyPool {
            QSemaphore started, release;
            int threads = workerPool().maxThreadCount();
            BusyPool()
            {
                for (int i = 0; i < threads; ++i)
                    workerPool().start([this] {
                        started.release();
                        release.acquire();
                    });
            }
            ~BusyPool()
            {
                release.release(threads);
                workerPool().waitForDone();
            }
        } busy;
        QVERIFY(busy.started.tryAcquire(busy.threads, 10000));
        ws.addMarker(MarkerClass::R, 5, 5);
        keeper.noteChange();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(keeper.path()), 3000);
        QCOMPARE(readRecoveryFile(keeper.path()).markers.size(), size_t(1));
    }

    // However many changes come at once, the file is replaced once for them.
    void burstOfChangesIsOneWrite()
    {
        QTemporaryDir dir;
        Workspace ws;
        ws.reset();
        RecoveryKeeper keeper(ws, dir.path());
        for (int i = 0; i < 500; ++i) {
            ws.addMarker(MarkerClass::R, i, i);
            keeper.noteChange();
        }
        QTRY_COMPARE(keeper.writeCount(), 1);
        keeper.flush();
        QCOMPARE(keeper.writeCount(), 1);
        QCOMPARE(readRecoveryFile(keeper.path()).markers.size(), size_t(500));
    }

    // Clearing the markers or opening another picture keeps the last count until new markers come.
    void countWithoutMarkersIsNotWritten()
    {
        QTemporaryDir dir;
        Workspace ws;
        ws.reset();
        RecoveryKeeper keeper(ws, dir.path());
        const QString path = keeper.path();
        ws.addMarker(MarkerClass::B, 5, 5);
        keeper.noteChange();
        keeper.flush();
        const QByteArray kept = fileBytes(path);
        ws.clearMarkers();
        keeper.noteChange();
        keeper.flush();
        ws.openPicture(ws.layers().base, QStringLiteral("/other.jpg"));
        keeper.noteChange();
        keeper.flush();
        QCOMPARE(fileBytes(path), kept);
        QVERIFY(!QFile::exists(keeper.path()));
        QCOMPARE(keeper.writeCount(), 1);
    }

    // Two windows of one process each keep their own file; neither is offered while its window
    // runs, and the one of a window that went is offered to the other.
    void eachKeeperKeepsItsOwnFile()
    {
        QTemporaryDir dir;
        Workspace first, second;
        first.reset();
        second.reset();
        first.openPicture(first.layers().base, QStringLiteral("/scans/a.jpg"));
        second.openPicture(second.layers().base, QStringLiteral("/scans/a.jpg")); // the same picture
        auto firstKeeper = std::make_unique<RecoveryKeeper>(first, dir.path());
        RecoveryKeeper secondKeeper(second, dir.path());
        QVERIFY(firstKeeper->path() != secondKeeper.path());
        first.addMarker(MarkerClass::R, 1, 1);
        second.addMarker(MarkerClass::G, 2, 2);
        second.addMarker(MarkerClass::G, 3, 3);
        firstKeeper->flush();
        secondKeeper.flush();
        QCOMPARE(readRecoveryFile(firstKeeper->path()).markers.size(), size_t(1));
        QCOMPARE(readRecoveryFile(secondKeeper.path()).markers.size(), size_t(2));
        QCOMPARE(filesIn(dir.path(), "*.lock").size(), 2);
        QCOMPARE(pathsOf(keptCountsOfGoneWindows(dir.path())), QStringList());
        QCOMPARE(pathsOf(secondKeeper.keptCountsOfGoneWindows()), QStringList());

        const QString firstPath = firstKeeper->path();
        firstKeeper.reset(); // its window closes: the file stays, the lock goes
        QCOMPARE(filesIn(dir.path(), "*.lock").size(), 1);
        QCOMPARE(pathsOf(keptCountsOfGoneWindows(dir.path())), QStringList{firstPath});
        QCOMPARE(pathsOf(secondKeeper.keptCountsOfGoneWindows()), QStringList{firstPath});
    }

    // Each picture a window counts has a file of its own, so a count of a picture opened before
    // is still there after the next picture is counted.
    void eachPictureHasItsOwnFile()
    {
        QTemporaryDir dir;
        Workspace ws;
        ws.reset();
        QStringList paths;
        {
            RecoveryKeeper keeper(ws, dir.path());
            for (const QString &picture : {QStringLiteral("/scans/one.jpg"), QStringLiteral("/other/one.jpg"),
                                           QString::fromUtf8("/scans/\xc3\x9f/\xd0\xb6 \"x\".tif")}) {
                ws.openPicture(ws.layers().base, picture);
                ws.addMarker(MarkerClass::B, 4, 4);
                keeper.flush();
                paths.prepend(keeper.path());
                QVERIFY(QFileInfo(keeper.path()).fileName().size() < 100);
                QTest::qWait(5);
            }
            QCOMPARE(QFileInfo(paths[0]).fileName().section('-', 3, -2), QStringLiteral("___x_.tif"));
        }
        const std::vector<KeptCountFile> kept = keptCountsOfGoneWindows(dir.path());
        QCOMPARE(pathsOf(kept), paths);
        QCOMPARE(kept[0].pictureName, QString::fromUtf8("/scans/\xc3\x9f/\xd0\xb6 \"x\".tif"));
        QCOMPARE(kept[2].pictureName, QStringLiteral("/scans/one.jpg"));
    }

    // The keeper's names hold regular files: a link found at one is neither written through nor
    // offered, nor read through.
    void linksAreNotFollowed()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("recovery");
        QVERIFY(QDir().mkpath(folder));
        const QString target = dir.filePath("elsewhere.txt");
        const QByteArray count("; /scans/a.jpg\r\n; Color   X   Y\r\nR 1 2\r\n");
        putBytes(target, count);
        // A link named as a gone window's count, and one as the earlier version's file.
        const QString linked = folder + "/recovery-1-0123456789abcdef-a.jpg-00000000.txt";
        QVERIFY(QFile::link(target, linked));
        QVERIFY(QFile::link(target, folder + "/recovery.txt"));
        QCOMPARE(pathsOf(keptCountsOfGoneWindows(folder)), QStringList());
        QVERIFY(!errorOf([&] { readRecoveryFile(linked); }).isEmpty());

        Workspace ws;
        ws.reset();
        RecoveryKeeper keeper(ws, folder);
        QVERIFY(QFile::link(target, keeper.path()));
        ws.addMarker(MarkerClass::K, 9, 9);
        keeper.flush();
        QCOMPARE(fileBytes(target), count);
        QVERIFY(QFileInfo(keeper.path()).isSymLink());
        QCOMPARE(keeper.lastError(), QStringLiteral("Cannot create file %1: Is a symbolic link").arg(keeper.path()));
        QVERIFY(!keeper.holdsPresentCount());
    }

    // The folder keeps the newest counts of gone windows; when a window first writes, older ones
    // go, as do the lock files of windows that ended without a word. Running windows lose nothing.
    void oldestCountsOfGoneWindowsGo()
    {
        QTemporaryDir dir;
        const QString text("; /p%1.jpg\r\n; Color   X   Y\r\nG 1 1\r\n");
        QStringList gone; // newest first
        for (int i = 0; i < RecoveryKeeper::GoneCountsKept + 5; ++i) {
            const QString path = dir.filePath(QStringLiteral("recovery-%1-%2-p%1.jpg-00000000.txt").arg(100 + i).arg(i, 16, 16, QLatin1Char('0')));
            putBytes(path, text.arg(i).toUtf8());
            makeOlder(path, 1000 - i);
            gone.prepend(path);
        }
        const QString staleLock = dir.filePath("recovery-7-00000000000000ff.lock");
        putBytes(staleLock, QByteArray());
        Workspace running;
        running.reset();
        RecoveryKeeper runningKeeper(running, dir.path());
        running.addMarker(MarkerClass::R, 1, 1);
        runningKeeper.flush();
        const QString runningPath = runningKeeper.path();
        QVERIFY(!QFile::exists(staleLock));
        QCOMPARE(pathsOf(keptCountsOfGoneWindows(dir.path())), gone.first(RecoveryKeeper::GoneCountsKept));
        for (const QString &path : gone.mid(RecoveryKeeper::GoneCountsKept))
            QVERIFY(!QFile::exists(path));

        // A second window's first write finds the running window's file kept, though it is the oldest.
        makeOlder(runningPath, 5000);
        Workspace second;
        second.reset();
        RecoveryKeeper secondKeeper(second, dir.path());
        second.addMarker(MarkerClass::R, 2, 2);
        secondKeeper.flush();
        QVERIFY(QFile::exists(runningPath));
        QCOMPARE(pathsOf(keptCountsOfGoneWindows(dir.path())), gone.first(RecoveryKeeper::GoneCountsKept));
    }

    void readBack_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("markers");
        QTest::addColumn<QString>("error"); // %1 stands for the file's path
        QTest::newRow("a count") << QByteArray("; /scans/a b/\xc3\x9f.jpg\r\n; Color   X   Y\r\nR 1 2\r\nK 3 4\r\n")
                                 << QString::fromUtf8("/scans/a b/\xc3\x9f.jpg") << 2 << QString();
        QTest::newRow("on the start picture") << QByteArray("; \r\n; Color   X   Y\r\nG 1 2\r\n") << QString() << 1 << QString();
        QTest::newRow("LF line ends") << QByteArray("; /p.bmp\n; Color   X   Y\nG 1 2\nB 5 6\n") << "/p.bmp" << 2 << QString();
        QTest::newRow("no file") << QByteArray() << QString() << 0 << "There is no count to recover";
        QTest::newRow("not a marker text file") << QByteArray("\x89PNG\r\n") << QString() << 0
                                                << "The count kept in %1 cannot be read: it is no marker text file";
        QTest::newRow("empty file") << QByteArray("") << QString() << 0
                                    << "The count kept in %1 cannot be read: it is no marker text file";
        QTest::newRow("damaged marker line") << QByteArray("; /p.bmp\r\nR 1 2\r\nG x\r\n") << QString() << 0
                                             << "The count kept in %1 cannot be read: Invalid numeric input on line 3";
    }
    void readBack()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, picture);
        QFETCH(int, markers);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("recovery.txt");
        if (!content.isNull())
            putBytes(path, content);
        KeptCount count;
        QCOMPARE(errorOf([&] { count = readRecoveryFile(path); }), error.contains("%1") ? error.arg(path) : error);
        QCOMPARE(count.pictureName, picture);
        QCOMPARE(int(count.markers.size()), markers);
    }

    void keptCountComesBackOnItsPicture()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath("slide.bmp");
        QImage pixels(90, 60, QImage::Format_RGB888);
        pixels.fill(qRgb(10, 200, 30));
        writeBmpFile(picture, pixels);
        const QString folder = dir.filePath("recovery");
        Workspace counted;
        counted.openPicture(pixels, picture);
        {
            RecoveryKeeper keeper(counted, folder);
            for (int i = 0; i < 30; ++i)
                counted.addMarker(AllMarkerClasses[size_t(i % 4)], i * 3, 59 - i);
            keeper.noteChange();
        } // the keeper writes what is due when it goes, as on exit

        const std::vector<KeptCountFile> kept = keptCountsOfGoneWindows(folder);
        QCOMPARE(kept.size(), size_t(1));
        QCOMPARE(kept[0].pictureName, picture);
        QCOMPARE(kept[0].markers, 30);
        QVERIFY(qAbs(kept[0].written.secsTo(QDateTime::currentDateTime())) < 60);
        Workspace ws;
        ws.reset();
        ws.addMarker(MarkerClass::R, 1, 1);
        restoreKeptCount(ws, readRecoveryFile(kept[0].path));
        QCOMPARE(ws.pictureFileName(), picture);
        QCOMPARE(ws.pictureSize(), QSize(90, 60));
        QCOMPARE(ws.store().markers().size(), counted.store().markers().size());
        for (int k = 0; k < counted.store().markerCount(); ++k) {
            QCOMPARE(ws.store().centre(k), counted.store().centre(k));
            QCOMPARE(ws.store().marker(k).cls, counted.store().marker(k).cls);
        }
        QCOMPARE(ws.store().classCounts(), counted.store().classCounts());
    }

    void missingPictureChangesNothing()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath("gone.bmp");
        Workspace ws;
        ws.reset();
        ws.addMarker(MarkerClass::K, 7, 7);
        KeptCount count{picture, {childMarker(1)}};
        const QString error = errorOf([&] { restoreKeptCount(ws, count); });
        QVERIFY2(error.startsWith(QStringLiteral("The picture of the kept count, %1, cannot be opened: ").arg(picture)),
                 qPrintable(error));
        QCOMPARE(ws.store().markerCount(), 1);
        QCOMPARE(ws.store().marker(0).cls, MarkerClass::K);
        QCOMPARE(ws.pictureSize(), QSize(ImageLayers::StartWidth, ImageLayers::StartHeight));
    }

    // A program killed (SIGKILL) at any moment leaves a whole recovery file with the count as it
    // was a moment before: the markers placed first, in their order, none torn. While it runs, its
    // file is not offered; once it is gone, it is, newest first among the counts left before it,
    // the single file of an earlier version last.
    void countSurvivesAKill()
    {
        QTemporaryDir dir;
        const QString earlier = dir.filePath("recovery.txt");
        putBytes(earlier, "; /scans/earlier.jpg\r\n; Color   X   Y\r\nR 1 2\r\n");
        makeOlder(earlier, 3600);
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        QStringList killed; // newest first
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(ChildVariable), dir.path());
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            const QString childFiles = QStringLiteral("recovery-%1-*.txt").arg(child.processId());
            QTRY_VERIFY_WITH_TIMEOUT(filesIn(dir.path(), childFiles).size() == 1, 20000);
            const QString path = dir.filePath(filesIn(dir.path(), childFiles).constFirst());
            QTest::qWait(int(random.bounded(600)));
            // A running window's count is not offered, not even to another process.
            QCOMPARE(pathsOf(keptCountsOfGoneWindows(dir.path())), QStringList(killed) << earlier);
            child.kill();
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            killed.prepend(path);
            QCOMPARE(pathsOf(keptCountsOfGoneWindows(dir.path())), QStringList(killed) << earlier);

            KeptCount kept;
            QCOMPARE(errorOf([&] { kept = readRecoveryFile(path); }), QString());
            QVERIFY2(!kept.markers.empty(), qPrintable(QStringLiteral("seed %1").arg(seed)));
            for (size_t i = 0; i < kept.markers.size(); ++i) {
                const MarkerCentre expected = childMarker(int(i));
                QVERIFY2(kept.markers[i].cls == expected.cls && kept.markers[i].x == expected.x
                             && kept.markers[i].y == expected.y,
                         qPrintable(QStringLiteral("marker %1 of %2, seed %3").arg(i).arg(kept.markers.size()).arg(seed)));
            }
        }
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runCountingChild(argc, argv);
    QCoreApplication app(argc, argv);
    RecoveryFileTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "recovery_file_test.moc"
