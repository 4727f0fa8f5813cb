#include "controllers/study_controller.h"
#include "core/app_error.h"
#include "support/encoded_pictures.h"
#include "model/workspace.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace spotra;

namespace {

// The marker lines of a count file, as the file holds them: the lines that are no comment (";").
QStringList markerLinesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(unreadable)")};
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith(';'))
            lines.append(QString::fromUtf8(line.trimmed()));
    return lines;
}

// A study folder of three small pictures (a1, a2, a10) and a picture outside it, a controller over
// a workspace, with the counts of a study that cannot be written kept in a folder of its own.
struct Fixture {
    QTemporaryDir dir;
    QString folder = dir.filePath("study");
    QString outside = dir.filePath("outside.bmp");
    Workspace ws;
    StudyController studies{ws};
    int reads = 0;

    Fixture()
    {
        QDir().mkpath(folder);
        putShadedPicture(folder + "/a10.bmp", 30);
        putShadedPicture(folder + "/a1.bmp", 10);
        putShadedPicture(folder + "/a2.bmp", 20);
        putShadedPicture(outside, 200);
        studies.setFolderLister([this](const QString &path) { return Study::open(path, dir.filePath("data")); });
        studies.setPictureReader([this](const QString &path, ReadingNotes *notes) {
            ++reads;
            return readPictureFile(path, notes);
        });
    }
    QString countFile(const QString &picture) const { return folder + "/spotra-counts/" + picture + ".txt"; }
    QString openName() const { return QFileInfo(ws.pictureFileName()).fileName(); }
};

} // namespace

class StudyControllerTest : public QObject {
    Q_OBJECT

private slots:
    // A study opens on its first picture without a count, steps keep each picture's count in its
    // file, and a picture opened past the study closes it after keeping the count.
    void studyLife()
    {
        Fixture f;
        QSignalSpy opened(&f.studies, &StudyController::opened);
        QSignalSpy closed(&f.studies, &StudyController::closed);
        QVERIFY(!f.studies.isOpen());

        const StudyStep first = f.studies.open(f.folder);
        QCOMPARE(first.opened, 0);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().value<const StudySession *>(), f.studies.session());
        QCOMPARE(f.openName(), QString("a1.bmp"));
        QCOMPARE(f.reads, 1); // through the reader given

        f.ws.addMarker(MarkerClass::G, 10, 10);
        QCOMPARE(f.studies.step(1).opened, 1);
        QCOMPARE(f.openName(), QString("a2.bmp"));
        QCOMPARE(markerLinesOf(f.countFile("a1.bmp")).size(), 1);
        QVERIFY(!QFile::exists(f.countFile("a2.bmp"))); // no change, no count written

        f.ws.addMarker(MarkerClass::R, 20, 20);
        f.ws.addMarker(MarkerClass::K, 30, 20);
        const StudyStep back = f.studies.openPicture(0);
        QCOMPARE(back.opened, 0);
        QCOMPARE(markerLinesOf(f.countFile("a2.bmp")).size(), 2);
        QCOMPARE(f.ws.store().markerCount(), 1); // a1's count came back with it
        QVERIFY(!f.studies.step(-1).opened); // nothing before the first
        QCOMPARE(f.openName(), QString("a1.bmp"));

        // Another picture: the count is kept first, the study closes after.
        f.ws.addMarker(MarkerClass::B, 5, 25);
        f.studies.leaveFor([&] { f.ws.openPicture(readPictureFile(f.outside).samples, f.outside); });
        QVERIFY(!f.studies.isOpen());
        QCOMPARE(f.studies.session(), nullptr);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(markerLinesOf(f.countFile("a1.bmp")).size(), 2);
        QCOMPARE(f.ws.pictureFileName(), f.outside);
        // Edits of the picture outside are none of a study's.
        f.ws.addMarker(MarkerClass::R, 15, 15);
        QCOMPARE(markerLinesOf(f.countFile("a1.bmp")).size(), 2);
    }

    // Leaving fails as a whole: a count that cannot be written stops the open before it runs, and
    // an open that fails leaves the study open on its picture.
    void leavingThatFailsKeepsTheStudy()
    {
        Fixture f;
        f.studies.open(f.folder);
        f.ws.addMarker(MarkerClass::G, 10, 10);
        // A file where the count folder goes: the count cannot be written.
        QFile blocker(f.folder + "/spotra-counts");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        bool ran = false;
        QVERIFY_THROWS_EXCEPTION(AppError, f.studies.leaveFor([&] { ran = true; }));
        QVERIFY(!ran);
        QVERIFY(f.studies.isOpen());
        QCOMPARE(f.openName(), QString("a1.bmp"));
        QCOMPARE(f.ws.store().markerCount(), 1);

        QVERIFY(blocker.remove());
        QVERIFY_THROWS_EXCEPTION(AppError, f.studies.leaveFor([] { throw AppError(QStringLiteral("cannot open")); }));
        QVERIFY(f.studies.isOpen());
        QCOMPARE(f.openName(), QString("a1.bmp"));
        QCOMPARE(markerLinesOf(f.countFile("a1.bmp")).size(), 1); // kept before the open failed
    }

    // A folder that is no study changes nothing: the study open before stays open, its count kept.
    void openingAFolderThatIsNoStudy()
    {
        Fixture f;
        f.studies.open(f.folder);
        f.ws.addMarker(MarkerClass::G, 10, 10);
        const QString empty = f.dir.filePath("empty");
        QDir().mkpath(empty);
        QSignalSpy opened(&f.studies, &StudyController::opened);
        QVERIFY_THROWS_EXCEPTION(AppError, f.studies.open(empty));
        QCOMPARE(opened.size(), 0);
        QVERIFY(f.studies.isOpen());
        QCOMPARE(f.studies.session()->study().folder(), f.folder);
        QCOMPARE(markerLinesOf(f.countFile("a1.bmp")).size(), 1);
    }

    // Another folder takes the place of the study open: its count is kept, and the new one opens
    // in its place.
    void anotherStudyTakesThePlace()
    {
        Fixture f;
        f.studies.open(f.folder);
        f.ws.addMarker(MarkerClass::G, 10, 10);
        const QString other = f.dir.filePath("other");
        QDir().mkpath(other);
        putShadedPicture(other + "/b.bmp", 90);
        QSignalSpy closed(&f.studies, &StudyController::closed);
        QSignalSpy opened(&f.studies, &StudyController::opened);
        QCOMPARE(f.studies.open(other).opened, 0);
        QCOMPARE(closed.size(), 0);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(f.studies.session()->study().folder(), other);
        QCOMPARE(f.openName(), QString("b.bmp"));
        QCOMPARE(markerLinesOf(f.countFile("a1.bmp")).size(), 1);
    }

    // Without a study, or outside it, the commands do nothing.
    void commandsWithoutAStudy()
    {
        Fixture f;
        QVERIFY(!f.studies.step(1).opened);
        QVERIFY(!f.studies.openPicture(0).opened);
        f.studies.keepCount();
        f.studies.exportSummary(f.dir.filePath("summary.csv"));
        QVERIFY(!QFile::exists(f.dir.filePath("summary.csv")));
        f.studies.open(f.folder);
        QVERIFY(!f.studies.openPicture(3).opened);
        QVERIFY(!f.studies.openPicture(-1).opened);
        QCOMPARE(f.openName(), QString("a1.bmp"));
    }

    // The summary holds the open picture's count as it stands; a controller that goes keeps it.
    void summaryAndEndKeepTheCount()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("study");
        QDir().mkpath(folder);
        putShadedPicture(folder + "/p.bmp", 50);
        Workspace ws;
        {
            StudyController studies(ws);
            studies.setFolderLister([&](const QString &path) { return Study::open(path, dir.filePath("data")); });
            studies.open(folder);
            ws.addMarker(MarkerClass::K, 10, 10);
            studies.exportSummary(dir.filePath("summary.csv"));
            QFile summary(dir.filePath("summary.csv"));
            QVERIFY(summary.open(QIODevice::ReadOnly));
            QCOMPARE(summary.readAll(), QByteArray("picture,R,G,B,K,total\r\np.bmp,0,0,0,1,1\r\n"));
            ws.addMarker(MarkerClass::R, 20, 10);
        }
        QCOMPARE(markerLinesOf(folder + "/spotra-counts/p.bmp.txt").size(), 2);
    }
};

QTEST_GUILESS_MAIN(StudyControllerTest)
#include "study_controller_test.moc"
