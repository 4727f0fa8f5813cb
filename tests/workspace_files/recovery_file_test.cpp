/*
 * Checks that a count is kept on disk while it is being made and can be brought back later. The
 * tests change a Workspace, tell a RecoveryKeeper through noteChange(), and compare the file it
 * leaves with what readRecoveryFile() and restoreKeptCount() make of it. The write waits for the
 * event loop, so a test either lets the loop run or calls flush() before it looks at the file. The
 * executable has two roles: main() runs the tests, or, when ChildVariable is set, a counting
 * process that countSurvivesAKill() starts and kills.
 */
#include "files/bitmap_file.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/recovery_file.h"
#include "support/encoded_pictures.h"
#include "support/checks.h"
#include "support/workspace_pictures.h"
#include "model/workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace spotra;

namespace {

// The value of this variable is the path of the recovery file the child writes; main() only asks
// whether it is set.
const char *const ChildVariable = "SPOTRA_RECOVERY_CHILD";

// A file that cannot be opened gives the same empty result as an empty one, so a comparison means
// something only where the expected bytes are not empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper only: after a failure here the calling test is
// marked as failed but goes on.
void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The i-th marker the counting child places: a fixed sequence, so what was kept can be checked.
MarkerCentre childMarker(int i)
{
    // Depends on i alone, so the parent process can work out the child's markers without any
    // exchange. The remainders keep every centre inside the start picture for i from 0 up.
    MarkerCentre m;
    m.cls = AllMarkerClasses[size_t(i % MarkerClassCount)];
    m.x = (i * 37) % ImageLayers::StartWidth;
    m.y = (i * 11) % ImageLayers::StartHeight;
    return m;
}

// The child: counts on the start picture, a marker every millisecond or two, until killed.
int runCountingChild(int argc, char **argv)
{
    // The application object has to exist before the timer starts, since the timer needs its event
    // loop.
    QCoreApplication app(argc, argv);
    Workspace ws;
    ws.reset();
    // Declared after the workspace, so that it is destroyed before the workspace it was given.
    RecoveryKeeper keeper(ws, qEnvironmentVariable(ChildVariable));
    int placed = 0;
    QTimer clicks;
    QObject::connect(&clicks, &QTimer::timeout, [&] {
        // The counter is raised after use: the first marker is childMarker(0), which lets the
        // parent compare by the index in the file.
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
    // The event loop does not run between noteChange() and the first check, so a file found there
    // would have been written inside the call itself.
    void keeperWritesTheCountSoonAfterAChange()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("data/Spotra/recovery.txt"); // folders made as needed
        Workspace ws;
        ws.reset();
        ws.openPicture(ws.layers().base, QStringLiteral("/scans/slide 1.jpg"));
        RecoveryKeeper keeper(ws, path);
        ws.addMarker(MarkerClass::G, 10, 20);
        ws.addMarker(MarkerClass::K, 700, -3);
        keeper.noteChange();
        QVERIFY(!QFile::exists(path)); // not on the pointer's path: later, from the event loop
        QTRY_VERIFY(QFile::exists(path));
        // Leaves nothing pending, so that the comparison is with the final file.
        keeper.flush();
        QCOMPARE(fileBytes(path), markerFileText(ws.pictureFileName(), ws.store().markers(), ws.store().markerSize()));
        QCOMPARE(keeper.lastError(), QString());
    }

    // However many changes come at once, the file is replaced once for them.
    void burstOfChangesIsOneWrite()
    {
        // The loop never returns to the event loop, so all 500 notes are pending together when
        // QTRY_COMPARE first lets it run.
        QTemporaryDir dir;
        Workspace ws;
        ws.reset();
        RecoveryKeeper keeper(ws, dir.filePath("recovery.txt"));
        for (int i = 0; i < 500; ++i) {
            ws.addMarker(MarkerClass::R, i, i);
            keeper.noteChange();
        }
        QTRY_COMPARE(keeper.writeCount(), 1);
        // With nothing due, flush() must not write again; the count of writes stays at 1.
        keeper.flush();
        QCOMPARE(keeper.writeCount(), 1);
        // All 500 markers are in the file, so the single write took the state after the last
        // change, not after the first.
        QCOMPARE(readRecoveryFile(dir.filePath("recovery.txt")).markers.size(), size_t(500));
    }

    // Clearing the markers or opening another picture keeps the last count until new markers come.
    void countWithoutMarkersIsNotWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("recovery.txt");
        Workspace ws;
        ws.reset();
        RecoveryKeeper keeper(ws, path);
        ws.addMarker(MarkerClass::B, 5, 5);
        keeper.noteChange();
        keeper.flush();
        // Equal bytes alone would not show a second write of the same text, so the count of writes
        // is checked as well.
        const QByteArray kept = fileBytes(path);
        ws.clearMarkers();
        ws.openPicture(ws.layers().base, QStringLiteral("/other.jpg"));
        keeper.noteChange();
        keeper.flush();
        QCOMPARE(fileBytes(path), kept);
        QCOMPARE(keeper.writeCount(), 1);
    }

    void readBack_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("markers");
        QTest::addColumn<QString>("error"); // %1 stands for the file's path
        // The first comment line carries the picture's name, here with a space and a two-byte
        // UTF-8 letter; the second is the column heading and yields no marker.
        QTest::newRow("a count") << QByteArray("; /scans/a b/\xc3\x9f.jpg\r\n; Color   X   Y\r\nR 1 2\r\nK 3 4\r\n")
                                 << QString::fromUtf8("/scans/a b/\xc3\x9f.jpg") << 2 << QString();
        QTest::newRow("on the start picture") << QByteArray("; \r\n; Color   X   Y\r\nG 1 2\r\n") << QString() << 1 << QString();
        QTest::newRow("LF line ends") << QByteArray("; /p.bmp\n; Color   X   Y\nG 1 2\nB 5 6\n") << "/p.bmp" << 2 << QString();
        QTest::newRow("no file") << QByteArray() << QString() << 0 << "There is no count to recover";
        QTest::newRow("not a marker text file") << QByteArray("\x89PNG\r\n") << QString() << 0
                                                << "The count kept in %1 cannot be read: it is no marker text file";
        // QByteArray("") is empty but not null, so this row does create a file, unlike "no file".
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
        // Stays empty when reading throws, because the assignment is never reached; the rows with
        // an error therefore expect no name and no markers.
        KeptCount count;
        // The path is filled in only where the text has a place for it, since QString::arg() warns
        // about a missing one.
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
        const QString path = dir.filePath("recovery.txt");
        Workspace counted;
        counted.openPicture(pixels, picture);
        {
            RecoveryKeeper keeper(counted, path);
            // The centres run from (0, 59) to (87, 30), all inside the 90 x 60 picture.
            for (int i = 0; i < 30; ++i)
                counted.addMarker(AllMarkerClasses[size_t(i % 4)], i * 3, 59 - i);
            keeper.noteChange();
        } // the keeper writes what is due when it goes, as on exit

        Workspace ws;
        ws.reset();
        // A marker that must be gone afterwards: the restored count replaces what was there, so
        // the sizes below agree only without it.
        ws.addMarker(MarkerClass::R, 1, 1);
        restoreKeptCount(ws, readRecoveryFile(path));
        QCOMPARE(ws.pictureFileName(), picture);
        QCOMPARE(ws.pictureSize(), QSize(90, 60));
        QCOMPARE(ws.store().markers().size(), counted.store().markers().size());
        // The store numbers its markers from 1, not from 0.
        for (int k = 1; k <= counted.store().markerCount(); ++k) {
            QCOMPARE(ws.store().centre(k), counted.store().centre(k));
            QCOMPARE(ws.store().marker(k).cls, counted.store().marker(k).cls);
        }
        QCOMPARE(ws.store().classCounts(), counted.store().classCounts());
    }

    // The picture's path lies in a fresh folder and is never created, so opening it must fail
    // before the workspace is touched.
    void missingPictureChangesNothing()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath("gone.bmp");
        Workspace ws;
        ws.reset();
        ws.addMarker(MarkerClass::K, 7, 7);
        KeptCount count{picture, {childMarker(1)}};
        const QString error = errorOf([&] { restoreKeptCount(ws, count); });
        // Only the start is compared, because the rest gives the reason for the failure.
        QVERIFY2(error.startsWith(QStringLiteral("The picture of the kept count, %1, cannot be opened: ").arg(picture)),
                 qPrintable(error));
        QCOMPARE(ws.store().markerCount(), 1);
        QCOMPARE(ws.store().marker(1).cls, MarkerClass::K);
        QCOMPARE(ws.pictureSize(), QSize(ImageLayers::StartWidth, ImageLayers::StartHeight));
    }

    // A program killed at any moment leaves a whole recovery file with the count as it was a
    // moment before: the markers placed first, in their order, none torn.
    void countSurvivesAKill()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("recovery.txt");
        // Named in the failure messages, so that the same waits can be drawn again.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int round = 0; round < 3; ++round) {
            // Without this the file of the round before would end the wait below at once, before
            // the new child had written anything.
            QFile::remove(path);
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(ChildVariable), path);
            child.setProcessEnvironment(env);
            // Starts this same executable; the variable in its environment sends main() to
            // runCountingChild().
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 20000);
            // 0 to 599 ms, so that the kill falls at a different point of the child's writing in
            // each round.
            QTest::qWait(int(random.bounded(600)));
            child.kill();
            QVERIFY(child.waitForFinished());

            KeptCount kept;
            QCOMPARE(errorOf([&] { kept = readRecoveryFile(path); }), QString());
            QVERIFY2(!kept.markers.empty(), qPrintable(QStringLiteral("seed %1").arg(seed)));
            // The number of markers is left open, as it depends on the moment of the kill; what is
            // there must be the sequence from its beginning without a gap.
            for (size_t i = 0; i < kept.markers.size(); ++i) {
                const MarkerCentre expected = childMarker(int(i));
                QVERIFY2(kept.markers[i].cls == expected.cls && kept.markers[i].x == expected.x
                             && kept.markers[i].y == expected.y,
                         qPrintable(QStringLiteral("marker %1 of %2, seed %3").arg(i).arg(kept.markers.size()).arg(seed)));
            }
        }
    }
};

// Written by hand because the child's role has to be chosen before any test runs;
// QTEST_GUILESS_MAIN leaves no room for that.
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
