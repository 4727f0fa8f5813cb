#include "core/app_error.h"
#include "support/child_process.h"
#include "core/native_name.h"
#include "workspace_files/csv_text.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/picture_file.h"
#include "controllers/recovery_file.h"
#include "controllers/study_session.h"
#include "model/workspace.h"
#include "support/checks.h"
#include "support/encoded_pictures.h"
#include "support/saved_file_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace spotra;

namespace {

const char *const ChildVariable = "SPOTRA_STUDY_CHILD";
const char *const OneCountVariable = "SPOTRA_STUDY_ONE_COUNT";

QStringList namesOf(const Study &study)
{
    QStringList names;
    for (int i = 0; i < study.size(); ++i)
        names.append(study.picture(i).name);
    return names;
}

QList<MarkerCentre> centresOf(const Workspace &ws)
{
    QList<MarkerCentre> centres;
    for (const Marker &m : ws.store().markers())
        centres.append({m.cls, m.left + ws.store().markerSize() / 2, m.top + ws.store().markerSize() / 2});
    return centres;
}

bool sameCentres(const QList<MarkerCentre> &a, const QList<MarkerCentre> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MarkerCentre &x, const MarkerCentre &y) {
        return x.cls == y.cls && x.x == y.x && y.y == x.y;
    });
}

// A study folder of three small pictures: a1.bmp, a2.bmp, a10.bmp.
struct StudyFolder {
    QTemporaryDir dir;
    QString folder = dir.path();
    StudyFolder()
    {
        putShadedPicture(dir.filePath("a10.bmp"), 30);
        putShadedPicture(dir.filePath("a1.bmp"), 10);
        putShadedPicture(dir.filePath("a2.bmp"), 20);
    }
    QString countFile(const QString &picture) const { return folder + "/spotra-counts/" + picture + ".txt"; }
};

// The i-th marker the counting child places.
MarkerCentre childMarker(int i)
{
    return {AllMarkerClasses[size_t(i % MarkerClassCount)], 1 + i % 37, 1 + i % 29};
}
constexpr int ChildMarkersPerPicture = 20;

// The child: counts a study, a marker every millisecond or two and the next picture after every
// twenty, round and round, until killed.
int runCountingChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Workspace ws;
    ws.reset();
    const QString folder = qEnvironmentVariable(ChildVariable);
    RecoveryKeeper keeper(ws, folder + QStringLiteral("/.."));
    StudySession session(ws, Study::open(folder));
    session.openPicture(0);
    int placed = 0;
    QTimer clicks;
    QObject::connect(&clicks, &QTimer::timeout, [&] {
        if (ws.store().markerCount() == ChildMarkersPerPicture) {
            session.openPicture((*session.current() + 1) % session.study().size());
            if (ws.store().markerCount() != 0)
                ws.clearMarkers();
            placed = 0;
        }
        const MarkerCentre m = childMarker(placed++);
        ws.addMarker(m.cls, m.x, m.y);
    });
    clicks.start(1);
    return app.exec();
}

// The other program of two on one study: opens its first picture, places one marker and keeps
// the count.
int runOneCountChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Workspace ws;
    ws.reset();
    StudySession session(ws, Study::open(qEnvironmentVariable(OneCountVariable)));
    if (session.openPicture(0))
        return 2;
    ws.addMarker(MarkerClass::K, 9, 9);
    session.keepCount();
    return 0;
}

} // namespace

class StudyTest : public QObject {
    Q_OBJECT
private slots:
    // A picture whose name is not UTF-8 (a Latin-1 "é" here) is listed, opened and counted under
    // its own bytes, and shown with U+FFFD where the bytes are not text.
    void namesThatAreNotUtf8()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray raw = "caf\xe9.bmp";
        putShadedPicture(dir.filePath("plain.bmp"), 40);
        putShadedPicture(dir.filePath("made.bmp"), 90);
        QCOMPARE(::rename((folder + "/made.bmp").constData(), (folder + '/' + raw).constData()), 0);
        // Qt lists no such name, so its temporary folder cannot remove them: they go here.
        struct RawFiles {
            QList<QByteArray> paths;
            ~RawFiles()
            {
                for (const QByteArray &path : paths)
                    ::unlink(path.constData());
            }
        } rawFiles{{folder + '/' + raw}};
        // A count kept for it before, under the picture's bytes and ".txt".
        QVERIFY(QDir(dir.path()).mkdir(StudyCountFolderName));
        const QByteArray countFile = folder + '/' + StudyCountFolderName + '/' + raw + ".txt";
        const QByteArray count = "; x\r\n; Color   X   Y\r\nR 1 1\r\nG 2 2\r\nG 3 3\r\n";
        rawFiles.paths << countFile;
        const int fd = ::open(countFile.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, count.constData(), size_t(count.size())), ssize_t(count.size()));
        ::close(fd);

        Study study = Study::open(dir.path());
        QCOMPARE(study.size(), 2);
        const QString name = nameFromNative(raw);
        QCOMPARE(study.picture(0).name, name);
        QCOMPARE(nativeName(study.picture(0).name), raw);
        QVERIFY(!study.picture(0).pictureGone);
        QCOMPARE(study.picture(0).state, CountState::Counted);
        QCOMPARE(study.picture(0).counts, (std::array<std::uint32_t, 4>{1, 2, 0, 0}));
        QCOMPARE(study.readCount(0).size(), size_t(3));
        QVERIFY(study.summaryCsv().contains("\r\ncaf\xef\xbf\xbd.bmp,1,2,0,0,3\r\n"));

        // It opens, and its count goes back under its bytes.
        Workspace ws;
        ws.reset();
        QCOMPARE(errorOf([&] { openPictureFile(ws, study.picturePath(0)); }), QString());
        QCOMPARE(ws.pictureSize(), QSize(40, 30));
        QCOMPARE(::unlink(countFile.constData()), 0);
        QCOMPARE(study.tryWriteCount(0, {Marker{MarkerClass::K, 5, 5}}, 10).failure, std::nullopt);
        struct stat st;
        QCOMPARE(::stat(countFile.constData(), &st), 0);
    }

    // A study folder whose own name is not UTF-8 opens, lists its pictures and keeps their counts
    // inside it.
    void folderNameThatIsNotUtf8()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/r\xe9sultats";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        putShadedPicture(dir.filePath("a1.bmp"), 40);
        QCOMPARE(::rename(QFile::encodeName(dir.filePath("a1.bmp")).constData(), (folder + "/a1.bmp").constData()), 0);
        {
            Study study = Study::open(nameFromNative(folder));
            QCOMPARE(study.size(), 1);
            QCOMPARE(nativeName(study.picturePath(0)), folder + "/a1.bmp");
            QCOMPARE(study.tryWriteCount(0, {Marker{MarkerClass::R, 5, 5}}, 10).failure, std::nullopt);
            QVERIFY(!study.countsElsewhere());
        }
        const QByteArray countFile = folder + '/' + StudyCountFolderName + "/a1.bmp.txt";
        struct stat st;
        QCOMPARE(::stat(countFile.constData(), &st), 0);
        ::unlink(countFile.constData());
        ::rmdir((folder + '/' + StudyCountFolderName).constData());
        ::unlink((folder + "/a1.bmp").constData());
        QCOMPARE(::rmdir(folder.constData()), 0);
    }

    void naturalOrder_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("number by value") << "img2.jpg" << "img10.jpg";
        QTest::newRow("case ignored") << "apple.jpg" << "Banana.jpg";
        QTest::newRow("case ignored, numbers too") << "IMG_9.jpg" << "img_10.jpg";
        QTest::newRow("leading zeros by value") << "s007.bmp" << "s8.bmp";
        QTest::newRow("a prefix first") << "cell.jpg" << "cell1.jpg";
        QTest::newRow("long numbers") << "x99999999999999999999.jpg" << "x100000000000000000000.jpg";
        QTest::newRow("digits before letters") << "a1.jpg" << "ab.jpg";
        QTest::newRow("equal but for zeros") << "p01.jpg" << "p1.jpg";
    }
    void naturalOrder()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QVERIFY(naturalLess(first, second));
        QVERIFY(!naturalLess(second, first));
        QVERIFY(!naturalLess(first, first));
    }

    // The pictures of the folder itself, in natural order: names in any case, nothing else.
    // The listing decodes nothing, so files that hold no picture are listed all the same.
    void listingTakesThePicturesOfTheFolderOnly()
    {
        QTemporaryDir dir;
        for (const char *name : {"img10.JPG", "img2.jpeg", "Img1.Bmp", "img3.jpg", "notes.txt", "img4.gif", "jpg", "img5.jpg.txt"})
            putFileBytes(dir.filePath(name), "not decoded");
        QVERIFY(QDir(dir.path()).mkpath("sub.jpg"));
        QVERIFY(QDir(dir.path()).mkpath("deeper"));
        putFileBytes(dir.filePath("deeper/img0.jpg"), "x");
        const Study study = Study::open(dir.path());
        QCOMPARE(namesOf(study), QStringList({"Img1.Bmp", "img2.jpeg", "img3.jpg", "img10.JPG"}));
        QCOMPARE(study.picturePath(1), dir.filePath("img2.jpeg"));
        QCOMPARE(study.countFolder(), dir.filePath("spotra-counts"));
        QVERIFY(!study.countsElsewhere());
        QCOMPARE(study.proposedSummaryPath(), dir.filePath("summary.csv"));
        for (int i = 0; i < study.size(); ++i)
            QCOMPARE(study.picture(i).state, CountState::NotCounted);
        QVERIFY(!QFile::exists(dir.filePath("spotra-counts"))); // opening writes nothing
    }

    void foldersThatAreNoStudy()
    {
        QTemporaryDir dir;
        putFileBytes(dir.filePath("readme.txt"), "x");
        QCOMPARE(errorOf([&] { Study::open(dir.path()); }),
                 QString("The folder %1 holds no pictures").arg(dir.path()));
        QCOMPARE(errorOf([&] { Study::open(dir.filePath("gone")); }), QString("Cannot open folder %1").arg(dir.filePath("gone")));
        QCOMPARE(errorOf([&] { Study::open(dir.filePath("readme.txt")); }),
                 QString("Cannot open folder %1").arg(dir.filePath("readme.txt")));
    }

    // Counts are read from the count files alone: counted (also with no markers), not counted,
    // and a file the reader refuses.
    void listingReadsTheCounts()
    {
        StudyFolder f;
        QVERIFY(QDir(f.folder).mkpath("spotra-counts"));
        putFileBytes(f.countFile("a1.bmp"), "; a1\r\n; Color   X   Y\r\nR 1 1\r\nK 2 2\r\nK 3 3\r\nb 4 4\r\n");
        putFileBytes(f.countFile("a2.bmp"), "; a2\r\n; Color   X   Y\r\n");
        putFileBytes(f.countFile("a10.bmp"), "; a10\r\nR 1 1\r\nG one 2\r\n");
        const Study study = Study::open(f.folder);
        QCOMPARE(study.picture(0).state, CountState::Counted);
        QCOMPARE(study.picture(0).counts, (std::array<std::uint32_t, 4>{1, 0, 1, 2}));
        QCOMPARE(study.picture(0).total(), 4u);
        QCOMPARE(study.picture(1).state, CountState::Counted);
        QCOMPARE(study.picture(1).total(), 0u);
        QCOMPARE(study.picture(2).state, CountState::Unreadable);
        QCOMPARE(study.picture(2).unreadableReason, QString("Invalid numeric input on line 3"));
        QCOMPARE(study.firstToCount(), 0); // all have a count file: the first
    }

    // A count file whose picture is not in the folder is a row of its own, its picture gone (not
    // in the summary); a count kept beside another, "<picture>-<n>.txt", belongs to its picture,
    // and other files are no such rows.
    void listingShowsCountsWhosePictureIsGone()
    {
        StudyFolder f;
        QVERIFY(QDir(f.folder).mkpath("spotra-counts"));
        putFileBytes(f.countFile("a1.bmp"), "; a1\r\nR 1 1\r\n");
        putFileBytes(f.countFile("gone.bmp"), "; gone\r\nG 1 1\r\nG 2 2\r\n");
        putFileBytes(f.countFile("a2.bmp-2"), "; aside\r\nB 1 1\r\n");
        putFileBytes(f.countFile("left.png-3"), "; aside of a gone one\r\nK 1 1\r\n");
        putFileBytes(f.folder + "/spotra-counts/notes.txt", "R 1 1\r\n");
        putFileBytes(f.folder + "/spotra-counts/a1.bmp.regions.geojson", "{}");
        putFileBytes(f.folder + "/spotra-counts/spotra-classes.json", "{}");
        const Study study = Study::open(f.folder);
        QCOMPARE(namesOf(study), QStringList({"a1.bmp", "a2.bmp", "a10.bmp", "gone.bmp", "left.png"}));
        QVERIFY(!study.picture(0).pictureGone);
        QCOMPARE(study.picture(1).counts, (std::array<std::uint32_t, 4>{0, 0, 1, 0}));
        QCOMPARE(study.countSource(1), f.countFile("a2.bmp-2"));
        QVERIFY(study.picture(3).pictureGone);
        QCOMPARE(study.picture(3).state, CountState::Counted);
        QCOMPARE(study.picture(3).counts, (std::array<std::uint32_t, 4>{0, 2, 0, 0}));
        QVERIFY(!study.picture(3).canOpen());
        QVERIFY(study.picture(4).pictureGone);
        QCOMPARE(study.picture(4).total(), 1u);
        QCOMPARE(study.firstToCount(), 2);
        QCOMPARE(study.summaryCsv(), QByteArray("picture,R,G,B,K,total\r\na1.bmp,1,0,0,0,1\r\na2.bmp,0,0,1,0,1\r\na10.bmp,,,,,\r\n"));

        // Counts alone are no study.
        QTemporaryDir empty;
        QVERIFY(QDir(empty.path()).mkpath("spotra-counts"));
        putFileBytes(empty.filePath("spotra-counts/x.bmp.txt"), "R 1 1\r\n");
        QCOMPARE(errorOf([&] { Study::open(empty.path()); }), QString("The folder %1 holds no pictures").arg(empty.path()));
    }

    // Before a picture opens the session has no row: a step back finds none and leaves it so,
    // a step forward opens the first row. A path outside the list has no row either.
    void noRowBeforeTheFirstPictureOpens()
    {
        StudyFolder f;
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        QCOMPARE(session.current(), std::nullopt);
        QCOMPARE(session.step(-1).opened, std::nullopt);
        QCOMPARE(session.current(), std::nullopt);
        ws.addMarker(MarkerClass::R, 5, 5); // another picture's edit: no row to count it in
        QVERIFY(!session.changed());
        QCOMPARE(session.step(1).opened, 0);
        QCOMPARE(session.current(), 0);
        QCOMPARE(session.study().indexOf(f.folder + "/a2.bmp"), 1);
        QCOMPARE(session.study().indexOf(f.folder + "/../a2.bmp"), std::nullopt);
        QCOMPARE(session.study().indexOf(f.folder + "/b2.bmp"), std::nullopt);
    }

    // A picture's count is changed while the history is away from the state last read or kept:
    // an edit undone is no change to keep.
    void changedFollowsTheHistory()
    {
        StudyFolder f;
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        QVERIFY(!session.openPicture(0));
        ws.addMarker(MarkerClass::R, 5, 6);
        QVERIFY(session.changed());
        ws.undo();
        QVERIFY(!session.changed());
        QVERIFY(!session.openPicture(1));
        QVERIFY(!QFile::exists(f.countFile("a1.bmp")));
        ws.addMarker(MarkerClass::G, 7, 8);
        session.keepCount();
        QVERIFY(!session.changed());
        QVERIFY(fileBytes(f.countFile("a2.bmp")).endsWith("\r\nG 7 8\r\n"));
        ws.undo(); // away from what the file holds
        QVERIFY(session.changed());
        ws.redo();
        QVERIFY(!session.changed());
        ws.undo();
        QVERIFY(!session.openPicture(0));
        QVERIFY(!fileBytes(f.countFile("a2.bmp")).contains("G 7 8"));
    }

    // The list follows the folder, by itself while it is watched: a picture added comes in, one
    // renamed keeps its count (its count file follows), one removed goes, or stays as gone when
    // its count is kept, and the open one keeps its row and its count through a rename.
    void listFollowsTheFolder()
    {
        StudyFolder f;
        QVERIFY(QDir(f.folder).mkpath("spotra-counts"));
        putFileBytes(f.countFile("a10.bmp"), "; a10\r\nK 1 1\r\nK 2 2\r\n");
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        QSignalSpy listChanged(&session, &StudySession::listChanged);
        QVERIFY(!session.openPicture(0));
        ws.addMarker(MarkerClass::R, 5, 5);

        putShadedPicture(f.folder + "/a3.bmp", 40);
        QTRY_COMPARE(namesOf(session.study()), QStringList({"a1.bmp", "a2.bmp", "a3.bmp", "a10.bmp"}));
        QVERIFY(listChanged.size() >= 1);
        QCOMPARE(session.current(), 0);

        QVERIFY(QFile::rename(f.folder + "/a10.bmp", f.folder + "/b10.bmp"));
        session.refresh();
        QCOMPARE(namesOf(session.study()), QStringList({"a1.bmp", "a2.bmp", "a3.bmp", "b10.bmp"}));
        QCOMPARE(session.study().picture(3).state, CountState::Counted);
        QCOMPARE(session.study().picture(3).total(), 2u);
        QVERIFY(!QFile::exists(f.countFile("a10.bmp")));
        QCOMPARE(fileBytes(f.countFile("b10.bmp")), QByteArray("; a10\r\nK 1 1\r\nK 2 2\r\n"));

        // Removed, and another added in the same change (it may get the freed inode): no rename.
        QVERIFY(QFile::remove(f.folder + "/a2.bmp"));
        QVERIFY(QFile::remove(f.folder + "/b10.bmp"));
        putShadedPicture(f.folder + "/c7.bmp", 70);
        session.refresh();
        QCOMPARE(namesOf(session.study()), QStringList({"a1.bmp", "a3.bmp", "b10.bmp", "c7.bmp"}));
        QVERIFY(session.study().picture(2).pictureGone);
        QCOMPARE(session.study().picture(2).total(), 2u);
        QCOMPARE(session.study().picture(3).state, CountState::NotCounted);
        QVERIFY(QFile::exists(f.countFile("b10.bmp")));

        // The open picture renamed: its row and its markers follow, and its count goes under the
        // new name.
        QVERIFY(QFile::rename(f.folder + "/a1.bmp", f.folder + "/z1.bmp"));
        session.refresh();
        QCOMPARE(namesOf(session.study()), QStringList({"a3.bmp", "b10.bmp", "c7.bmp", "z1.bmp"}));
        QCOMPARE(session.current(), 3);
        QCOMPARE(session.study().picture(3).total(), 1u); // its live numbers
        ws.addMarker(MarkerClass::G, 6, 6);
        QCOMPARE(session.study().picture(3).total(), 2u);
        QCOMPARE(session.step(-1).opened, 2);
        QVERIFY(fileBytes(f.countFile("z1.bmp")).endsWith("\r\nR 5 5\r\nG 6 6\r\n"));
        QVERIFY(!QFile::exists(f.countFile("a1.bmp")));

        // The open picture removed: its row stays, and its count is kept.
        ws.addMarker(MarkerClass::B, 7, 7);
        QVERIFY(QFile::remove(f.folder + "/c7.bmp"));
        session.refresh();
        QCOMPARE(session.current(), 2);
        QVERIFY(session.study().picture(2).pictureGone);
        QCOMPARE(session.step(-1).opened, 0); // over the gone b10
        QCOMPARE(namesOf(session.study()), QStringList({"a3.bmp", "b10.bmp", "c7.bmp", "z1.bmp"}));
        QCOMPARE(session.study().picture(2).total(), 1u);
        QVERIFY(fileBytes(f.countFile("c7.bmp")).endsWith("\r\nB 7 7\r\n"));
    }

    // Stepping passes over the pictures that cannot be read, saying so once for each and marking
    // them; at the end of the study nothing changes. A picture that can be read again opens.
    void steppingPassesOverUnreadablePictures()
    {
        StudyFolder f;
        QRandomGenerator random(7);
        for (const char *name : {"a2.png", "a3.png"}) {
            QByteArray noise(4000, Qt::Uninitialized);
            for (char &c : noise)
                c = char(random.bounded(256));
            putFileBytes(f.folder + "/" + name, noise);
        }
        QVERIFY(QFile::remove(f.folder + "/a2.bmp"));
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        QCOMPARE(namesOf(session.study()), QStringList({"a1.bmp", "a2.png", "a3.png", "a10.bmp"}));
        QCOMPARE(session.openFirst().opened, 0);
        ws.addMarker(MarkerClass::R, 1, 1);

        StudyStep step = session.step(1);
        QCOMPARE(step.opened, 3);
        QCOMPARE(ws.pictureFileName(), f.folder + "/a10.bmp");
        QCOMPARE(step.skipped.size(), 2);
        QVERIFY(step.skipped[0].startsWith("The picture " + f.folder + "/a2.png cannot be read and is passed over: "));
        QVERIFY(step.skipped[1].startsWith("The picture " + f.folder + "/a3.png cannot be read and is passed over: "));
        QCOMPARE(step.messages().count('\n'), 1);
        for (int i : {1, 2}) {
            QVERIFY(!session.study().picture(i).pictureUnreadable.isEmpty());
            QVERIFY(step.skipped[i - 1].endsWith(session.study().picture(i).pictureUnreadable));
        }
        QVERIFY(fileBytes(f.countFile("a1.bmp")).endsWith("\r\nR 1 1\r\n"));

        step = session.step(1); // the end: nothing changes
        QVERIFY(!step.opened);
        QVERIFY(step.messages().isEmpty());
        QCOMPARE(session.current(), 3);

        step = session.step(-1); // known unreadable: passed over without a word
        QCOMPARE(step.opened, 0);
        QVERIFY(step.skipped.isEmpty());

        QImage fixed(20, 10, QImage::Format_RGB888);
        fixed.fill(Qt::red);
        QVERIFY(fixed.save(f.folder + "/a2.png", "PNG"));
        QCOMPARE(session.step(1).opened, 1);
        QVERIFY(session.study().picture(1).pictureUnreadable.isEmpty());

        // Chosen straight, an unreadable picture fails, and the open one stays.
        QVERIFY(!errorOf([&] { session.openPicture(2); }).isEmpty());
        QCOMPARE(session.current(), 1);
    }

    // Stepping keeps the count of the picture left and brings it back with a fresh history.
    void countKeptAcrossNextAndPrevious()
    {
        StudyFolder f;
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        QCOMPARE(session.study().firstToCount(), 0);
        QVERIFY(!session.openPicture(0));
        QCOMPARE(ws.pictureFileName(), f.folder + "/a1.bmp");
        ws.addMarker(MarkerClass::R, 5, 6);
        ws.addMarker(MarkerClass::K, 30, 20);
        ws.addMarker(MarkerClass::K, 35, 25);
        QVERIFY(session.changed());
        QCOMPARE(session.study().picture(0).counts, (std::array<std::uint32_t, 4>{1, 0, 0, 2})); // live
        const QList<MarkerCentre> placed = centresOf(ws);

        QVERIFY(!session.openPicture(1));
        QCOMPARE(fileBytes(f.countFile("a1.bmp")),
                 QByteArray("; " + QFile::encodeName(f.folder) + "/a1.bmp\r\n; Color   X   Y\r\nR 5 6\r\nK 30 20\r\nK 35 25\r\n"));
        QCOMPARE(session.study().picture(0).state, CountState::Counted);
        QCOMPARE(ws.store().markerCount(), 0);
        QVERIFY(!QFile::exists(f.countFile("a2.bmp"))); // not changed: not written
        QCOMPARE(session.study().picture(1).state, CountState::NotCounted);
        QCOMPARE(session.study().firstToCount(), 1);

        QVERIFY(!session.openPicture(0));
        QVERIFY(sameCentres(centresOf(ws), placed));
        QVERIFY(!ws.history().canUndo());
        QVERIFY(!session.changed());

        // Cleared is a count too: zero markers, counted.
        ws.clearMarkers();
        QVERIFY(!session.openPicture(2));
        QCOMPARE(session.study().picture(0).state, CountState::Counted);
        QCOMPARE(session.study().picture(0).total(), 0u);
        const Study again = Study::open(f.folder);
        QCOMPARE(again.picture(0).state, CountState::Counted);
        QCOMPARE(again.picture(0).total(), 0u);
    }

    // Two programs on one study: a count file this program did not change is left as the other
    // one wrote it.
    void onlyChangedCountsAreWritten()
    {
        StudyFolder f;
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        session.openPicture(0);
        ws.addMarker(MarkerClass::G, 1, 1);
        session.openPicture(1);
        session.openPicture(0);
        const QByteArray otherProgram = "; other\r\n; Color   X   Y\r\nB 9 9\r\nB 8 8\r\n";
        putFileBytes(f.countFile("a1.bmp"), otherProgram);
        session.openPicture(2);
        QCOMPARE(fileBytes(f.countFile("a1.bmp")), otherProgram);
        session.keepCount(); // nothing changed on a10 either
        QVERIFY(!QFile::exists(f.countFile("a10.bmp")));
    }

    // A count file the reader refuses is never replaced: the picture opens without markers and
    // its new count goes beside it, under the name the message gives, after the highest number
    // there. That count is the picture's from then on: read back, shown and summed.
    void unreadableCountIsNeverReplaced()
    {
        StudyFolder f;
        QVERIFY(QDir(f.folder).mkpath("spotra-counts"));
        const QByteArray damaged = "; a2\r\nR 1 1\r\nR 1,5 2\r\n";
        const QByteArray alsoDamaged = "; someone's own file\r\nG 2 x\r\n";
        putFileBytes(f.countFile("a2.bmp"), damaged);
        putFileBytes(f.countFile("a2.bmp-2"), alsoDamaged);
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        const QString aside = f.countFile("a2.bmp-3");
        const std::optional<QString> message = session.openPicture(1);
        QCOMPARE(message.value_or(QString()),
                 QString("The count kept in %1 cannot be read: Invalid numeric input on line 2. The picture opens without "
                         "markers, and its file is left as it is; a new count of this picture will be kept in %2")
                     .arg(f.countFile("a2.bmp-2"), aside));
        QCOMPARE(ws.pictureFileName(), f.folder + "/a2.bmp");
        QCOMPARE(ws.store().markerCount(), 0);
        QCOMPARE(session.study().picture(1).state, CountState::Unreadable);

        session.openPicture(2);
        QVERIFY(session.openPicture(1)); // still unreadable, and still the same new name
        ws.addMarker(MarkerClass::R, 3, 4);
        session.openPicture(0);
        QCOMPARE(fileBytes(f.countFile("a2.bmp")), damaged);
        QCOMPARE(fileBytes(f.countFile("a2.bmp-2")), alsoDamaged);
        QVERIFY(fileBytes(aside).endsWith("\r\nR 3 4\r\n"));
        QCOMPARE(session.study().picture(1).state, CountState::Counted);
        QCOMPARE(session.study().picture(1).total(), 1u);

        // Read back: the count kept beside is the picture's, and the next one goes over it.
        QVERIFY(!session.openPicture(1));
        QVERIFY(sameCentres(centresOf(ws), {{MarkerClass::R, 3, 4}}));
        ws.addMarker(MarkerClass::G, 5, 5);
        session.keepCount();
        QVERIFY(fileBytes(aside).endsWith("\r\nR 3 4\r\nG 5 5\r\n"));
        QVERIFY(!QFile::exists(f.countFile("a2.bmp-4")));
        const Study again = Study::open(f.folder);
        QCOMPARE(again.picture(1).state, CountState::Counted);
        QCOMPARE(again.picture(1).total(), 2u);
        QVERIFY(again.summaryCsv().contains("\r\na2.bmp,1,1,0,0,2\r\n"));
    }

    // Of a picture's count files the highest number is its count, by value; a picture's name has
    // its extension, so "a.png-2.txt" is a.png's and "a-2.png.txt" is a-2.png's. Names that only
    // look alike are no counts.
    void highestNumberedCountFileIsTheCount()
    {
        QTemporaryDir dir;
        for (const char *name : {"a.png", "a-2.png", "b.jpg", "a.png-2"})
            putFileBytes(dir.filePath(name), "x");
        QVERIFY(QDir(dir.path()).mkpath("spotra-counts"));
        const QString counts = dir.filePath("spotra-counts/");
        putFileBytes(counts + "a.png.txt", "R 1 1\r\n");
        putFileBytes(counts + "a.png-2.txt", "G 1 1\r\nG 2 2\r\n");
        putFileBytes(counts + "a-2.png.txt", "K 1 1\r\nK 2 2\r\nK 3 3\r\nK 4 4\r\n");
        putFileBytes(counts + "b.jpg-9.txt", "B 1 1\r\n");
        putFileBytes(counts + "b.jpg-10.txt", "B 1 1\r\nB 2 2\r\nB 3 3\r\n");
        for (const char *name : {"b.jpg-011.txt", "b.jpg-1.txt", "b.jpg-x.txt", "b.jpg-.txt", "a.png-2.txt.txt"})
            putFileBytes(counts + name, "R 1 1\r\nR 1 1\r\nR 1 1\r\nR 1 1\r\nR 1 1\r\nR 1 1\r\n");
        const Study study = Study::open(dir.path());
        QCOMPARE(namesOf(study), QStringList({"a-2.png", "a.png", "b.jpg"}));
        QCOMPARE(study.countSource(0), counts + "a-2.png.txt");
        QCOMPARE(study.countSource(1), counts + "a.png-2.txt");
        QCOMPARE(study.countSource(2), counts + "b.jpg-10.txt");
        QCOMPARE(study.summaryCsv(), QByteArray("picture,R,G,B,K,total\r\na-2.png,0,0,0,4,4\r\na.png,0,2,0,0,2\r\n"
                                                "b.jpg,0,0,3,0,3\r\n"));
        QCOMPARE(study.countTarget(2), counts + "b.jpg-10.txt"); // a plain file read: replaced
    }

    // A count file that is no plain file (a link, a folder, a pipe, an executable file) is neither
    // read nor replaced, and nothing a link names is touched: the picture opens without markers,
    // and its count goes beside it under the next free name, as the message says.
    void countFileThatIsNoPlainFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link to a file outside") << "outside" << "Is a symbolic link";
        QTest::newRow("dangling link") << "dangling" << "Is a symbolic link";
        QTest::newRow("link to another picture's count") << "other count" << "Is a symbolic link";
        QTest::newRow("link to a device") << "device" << "Is a symbolic link";
        QTest::newRow("link to a pipe") << "pipe link" << "Is a symbolic link";
        QTest::newRow("folder") << "folder" << "Is a directory";
        QTest::newRow("pipe") << "pipe" << "Not a regular file";
        QTest::newRow("executable") << "executable" << "Is an executable file";
    }
    void countFileThatIsNoPlainFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        StudyFolder f;
        QTemporaryDir outside;
        QVERIFY(QDir(f.folder).mkpath("spotra-counts"));
        const QByteArray other = "; a1\r\nR 1 1\r\n";
        putFileBytes(f.countFile("a1.bmp"), other);
        const QString name = f.countFile("a2.bmp");
        const QString theirs = outside.filePath("theirs.txt");
        const QByteArray nativeName = QFile::encodeName(name);
        if (kind == "outside") {
            putFileBytes(theirs, "their own words\n");
            QVERIFY(QFile::link(theirs, name));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(theirs, name));
        } else if (kind == "other count") {
            QVERIFY(QFile::link(f.countFile("a1.bmp"), name));
        } else if (kind == "device") {
            QVERIFY(QFile::link("/dev/zero", name));
        } else if (kind == "pipe link") {
            QCOMPARE(::mkfifo(QFile::encodeName(theirs).constData(), 0666), 0);
            QVERIFY(QFile::link(theirs, name));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(name));
        } else if (kind == "pipe") {
            QCOMPARE(::mkfifo(nativeName.constData(), 0666), 0);
        } else {
            putFileBytes(name, "#!/bin/sh\nR 1 1\n");
            QCOMPARE(::chmod(nativeName.constData(), 0755), 0);
        }
        struct stat before;
        QCOMPARE(::lstat(nativeName.constData(), &before), 0);

        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        QCOMPARE(session.study().picture(1).state, CountState::Unreadable);
        QCOMPARE(session.study().picture(1).unreadableReason, reason);
        const QString aside = f.countFile("a2.bmp-2");
        QCOMPARE(session.openPicture(1).value_or(QString()),
                 QString("The count file %1 cannot be replaced: %2. The picture opens without markers, and the file is "
                         "left as it is; a new count of this picture will be kept in %3")
                     .arg(name, reason, aside));
        QCOMPARE(ws.store().markerCount(), 0);
        ws.addMarker(MarkerClass::G, 4, 4);
        QVERIFY(!session.openPicture(0));
        QCOMPARE(ws.store().markerCount(), 1); // a1's own count, not merged with a2's
        QVERIFY(fileBytes(aside).endsWith("\r\nG 4 4\r\n"));
        QCOMPARE(session.study().picture(1).total(), 1u);

        struct stat after;
        QCOMPARE(::lstat(nativeName.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(fileBytes(f.countFile("a1.bmp")), other);
        if (kind == "outside")
            QCOMPARE(fileBytes(theirs), QByteArray("their own words\n"));
        if (kind == "dangling")
            QVERIFY(!QFileInfo::exists(theirs) && QDir(outside.path()).isEmpty());
        const Study again = Study::open(f.folder);
        QCOMPARE(again.picture(1).total(), 1u);
        QCOMPARE(again.countSource(1), aside);
    }

    // A "spotra-counts" that is no folder of the study's own (a link to another folder, a file, a
    // pipe, an executable file) is left alone, and the counts go to the data folder, as for a study
    // folder that cannot be written.
    void countFolderThatIsNoFolderOfItsOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a folder outside") << "link";
        QTest::newRow("file") << "file";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("executable") << "executable";
    }
    void countFolderThatIsNoFolderOfItsOwn()
    {
        QFETCH(QString, kind);
        StudyFolder f;
        QTemporaryDir outside, data;
        const QString countFolder = f.folder + "/spotra-counts";
        const QByteArray native = QFile::encodeName(countFolder);
        putFileBytes(outside.filePath("a1.bmp.txt"), "; theirs\r\nR 1 1\r\n");
        if (kind == "link") {
            QVERIFY(QFile::link(outside.path(), countFolder));
        } else if (kind == "pipe") {
            QCOMPARE(::mkfifo(native.constData(), 0666), 0);
        } else {
            putFileBytes(countFolder, "#!/bin/sh\n");
            if (kind == "executable")
                QCOMPARE(::chmod(native.constData(), 0755), 0);
        }
        struct stat before;
        QCOMPARE(::lstat(native.constData(), &before), 0);
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder, data.path()));
        QVERIFY(session.study().countsElsewhere());
        QVERIFY(session.study().countFolder().startsWith(data.path() + "/studies/"));
        QCOMPARE(session.study().picture(0).state, CountState::NotCounted); // nothing read through it
        QVERIFY(!session.openPicture(0));
        QCOMPARE(ws.store().markerCount(), 0);
        ws.addMarker(MarkerClass::K, 3, 3);
        QVERIFY(!session.openPicture(1));
        QVERIFY(fileBytes(session.study().countFolder() + "/a1.bmp.txt").endsWith("\r\nK 3 3\r\n"));
        struct stat after;
        QCOMPARE(::lstat(native.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(fileBytes(outside.filePath("a1.bmp.txt")), QByteArray("; theirs\r\nR 1 1\r\n"));
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"a1.bmp.txt"});
    }

    // Two windows on one study: a count file another one wrote since this one read it is never
    // written over; this window's count goes beside it under the next free name, with a message.
    // Two windows on different pictures, and one window keeping its own count again, go on as
    // ever.
    void countChangedElsewhereIsKeptApart_data()
    {
        QTest::addColumn<QByteArray>("before"); // the count file when both open the picture; "-" for none
        QTest::addColumn<QString>("first");     // where the window that keeps first writes
        QTest::addColumn<QString>("second");    // where the other one's count goes
        QTest::newRow("counted") << QByteArray("; a1\r\nB 9 9\r\n") << "a1.bmp" << "a1.bmp-2";
        QTest::newRow("not counted") << QByteArray("-") << "a1.bmp" << "a1.bmp-2";
        QTest::newRow("unreadable") << QByteArray("R 1 x\r\n") << "a1.bmp-2" << "a1.bmp-3";
    }
    void countChangedElsewhereIsKeptApart()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, first);
        QFETCH(QString, second);
        StudyFolder f;
        if (before != "-") {
            QVERIFY(QDir(f.folder).mkpath("spotra-counts"));
            putFileBytes(f.countFile("a1.bmp"), before);
        }
        Workspace wsA, wsB;
        wsA.reset();
        wsB.reset();
        StudySession a(wsA, Study::open(f.folder));
        StudySession b(wsB, Study::open(f.folder));
        QSignalSpy toldA(&a, &StudySession::countKeptBeside);
        QSignalSpy toldB(&b, &StudySession::countKeptBeside);
        a.openPicture(0);
        b.openPicture(0);
        wsA.addMarker(MarkerClass::R, 1, 1);
        wsB.addMarker(MarkerClass::G, 2, 2);
        wsB.addMarker(MarkerClass::G, 3, 3);

        a.keepCount();
        QCOMPARE(toldA.size(), 0);
        QVERIFY(fileBytes(f.countFile(first)).endsWith("\r\nR 1 1\r\n"));
        b.keepCount();
        QCOMPARE(toldB.size(), 1);
        QCOMPARE(toldB[0][0].toString(),
                 QString("The count of %1 in %2 was changed by another window or program since it was read here. So as not "
                         "to overwrite that change, this count is kept in %3")
                     .arg(f.folder + "/a1.bmp", f.countFile(first), f.countFile(second)));
        QVERIFY(fileBytes(f.countFile(first)).endsWith("\r\nR 1 1\r\n"));
        QVERIFY(fileBytes(f.countFile(second)).endsWith("\r\nG 2 2\r\nG 3 3\r\n"));
        if (before != "-")
            QCOMPARE(fileBytes(f.countFile("a1.bmp")), first == "a1.bmp" ? fileBytes(f.countFile(first)) : before);

        // Each keeps its own count again: B over its own file, A beside B's newer one.
        wsB.addMarker(MarkerClass::K, 4, 4);
        b.keepCount();
        QCOMPARE(toldB.size(), 1);
        QVERIFY(fileBytes(f.countFile(second)).endsWith("\r\nK 4 4\r\n"));
        wsA.addMarker(MarkerClass::R, 5, 5);
        a.keepCount();
        QCOMPARE(toldA.size(), 1);
        const QString third = f.countFile(second.left(second.size() - 1) + QString::number(second.back().digitValue() + 1));
        QVERIFY(toldA[0][0].toString().endsWith("this count is kept in " + third));
        QVERIFY(fileBytes(third).endsWith("\r\nR 1 1\r\nR 5 5\r\n"));
        QVERIFY(fileBytes(f.countFile(second)).endsWith("\r\nG 2 2\r\nG 3 3\r\nK 4 4\r\n"));

        // The newest is the picture's count, as both see it now.
        const QByteArray expected = before.contains("B 9 9") ? "\r\na1.bmp,2,0,1,0,3\r\n" : "\r\na1.bmp,2,0,0,0,2\r\n";
        QVERIFY(a.study().summaryCsv().contains(expected));
        QVERIFY(b.study().summaryCsv().contains(expected));

        // Windows on different pictures keep theirs where they are.
        a.openPicture(1);
        b.openPicture(2);
        wsA.addMarker(MarkerClass::B, 6, 6);
        wsB.addMarker(MarkerClass::B, 7, 7);
        a.openPicture(0);
        b.openPicture(0);
        QCOMPARE(toldA.size(), 1);
        QCOMPARE(toldB.size(), 1);
        QVERIFY(fileBytes(f.countFile("a2.bmp")).endsWith("\r\nB 6 6\r\n"));
        QVERIFY(fileBytes(f.countFile("a10.bmp")).endsWith("\r\nB 7 7\r\n"));
    }

    // What was read is the whole file, also past a Ctrl-Z that ends the markers: a window keeping
    // a count it read itself writes over it, with nothing to say.
    void countReadHereIsReplacedQuietly()
    {
        StudyFolder f;
        QVERIFY(QDir(f.folder).mkpath("spotra-counts"));
        putFileBytes(f.countFile("a1.bmp"), QByteArray("; a1\r\nR 1 1\r\n\x1A") + QByteArray(40000, 'x'));
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        QSignalSpy told(&session, &StudySession::countKeptBeside);
        QVERIFY(!session.openPicture(0));
        QCOMPARE(ws.store().markerCount(), 1);
        ws.addMarker(MarkerClass::G, 2, 2);
        session.keepCount();
        QCOMPARE(told.size(), 0);
        QVERIFY(fileBytes(f.countFile("a1.bmp")).endsWith("\r\nR 1 1\r\nG 2 2\r\n"));
        QCOMPARE(QDir(f.folder + "/spotra-counts").entryList(QDir::Files), QStringList{"a1.bmp.txt"});
    }

    // The same with two programs: the count another one kept while this one counted the same
    // picture stays, and this one's goes beside it.
    void countKeptByAnotherProgramIsKeptApart()
    {
        StudyFolder f;
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        QSignalSpy told(&session, &StudySession::countKeptBeside);
        QVERIFY(!session.openPicture(0));
        ws.addMarker(MarkerClass::R, 1, 1);
        QProcess other;
        startTestAsChild(other, QString::fromLatin1(OneCountVariable), f.folder);
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        const QByteArray theirs = fileBytes(f.countFile("a1.bmp"));
        QVERIFY(theirs.endsWith("\r\nK 9 9\r\n"));
        session.keepCount();
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0][0].toString().endsWith("this count is kept in " + f.countFile("a1.bmp-2")));
        QCOMPARE(fileBytes(f.countFile("a1.bmp")), theirs);
        QVERIFY(fileBytes(f.countFile("a1.bmp-2")).endsWith("\r\nR 1 1\r\n"));
    }

    // The panel's numbers and the summary follow the count files as they are on disk: a count
    // written by another program is read again, while the open picture's row keeps its markers'.
    void countsWrittenElsewhereAreReadAgain()
    {
        StudyFolder f;
        Workspace wsA, wsB;
        wsA.reset();
        wsB.reset();
        StudySession a(wsA, Study::open(f.folder));
        StudySession b(wsB, Study::open(f.folder));
        a.openPicture(0);
        wsA.addMarker(MarkerClass::R, 1, 1);
        QSignalSpy rowsOfA(&a, &StudySession::pictureCountChanged);
        b.openPicture(2);
        wsB.addMarker(MarkerClass::K, 1, 1);
        wsB.addMarker(MarkerClass::K, 2, 2);
        b.openPicture(0);
        QVERIFY(a.study().summaryCsv().contains("\r\na10.bmp,0,0,0,2,2\r\n")); // at once
        QTRY_COMPARE(a.study().picture(2).total(), 2u);                           // when the folder is watched
        QVERIFY(rowsOfA.contains(QVariantList{2}));
        QCOMPARE(a.study().picture(0).total(), 1u); // A's open picture: its live markers
        wsB.addMarker(MarkerClass::G, 3, 3);
        wsB.addMarker(MarkerClass::G, 4, 4);
        b.openPicture(1); // B's count of a1 beside A's, which A has not kept yet
        a.refresh();
        QCOMPARE(a.study().picture(0).total(), 1u);
        QVERIFY(a.study().summaryCsv().contains("\r\na1.bmp,0,2,0,0,2\r\n"));
    }

    // A study folder this user may not write opens all the same; its counts go to the data
    // folder, and a count found beside the pictures is still read.
    void readOnlyStudyKeepsItsCountsInTheDataFolder()
    {
        StudyFolder f;
        QTemporaryDir data;
        QVERIFY(QDir(f.folder).mkpath("spotra-counts"));
        putFileBytes(f.countFile("a2.bmp"), "; a2\r\nG 4 4\r\n");
        for (const QString &path : {f.folder, f.folder + "/spotra-counts"})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(data.path()).constData(), 0777) == 0);
        QString countFolder;
        runUnprivileged([&] {
            Workspace ws;
            ws.reset();
            StudySession session(ws, Study::open(f.folder, data.path()));
            QVERIFY(session.study().countsElsewhere());
            countFolder = session.study().countFolder();
            QVERIFY(countFolder.startsWith(data.path() + "/studies/"));
            QCOMPARE(session.study().picture(1).state, CountState::Counted);
            QCOMPARE(session.study().firstToCount(), 0);
            session.openPicture(0);
            ws.addMarker(MarkerClass::R, 2, 3);
            session.openPicture(1);
            QCOMPARE(ws.store().markerCount(), 1); // read from beside the pictures
            ws.addMarker(MarkerClass::K, 5, 5);
            session.keepCount();
            // The summary is proposed where the counts go, and a summary the study folder cannot
            // take says where and why.
            QCOMPARE(session.study().proposedSummaryPath(), countFolder + "/summary.csv");
            try {
                session.study().exportSummary(f.folder + "/summary.csv");
                QFAIL("the summary went into a folder that cannot be written");
            } catch (const AppError &e) {
                QCOMPARE(e.message(), QString("File access denied: Permission denied"));
                QCOMPARE(e.fileName(), f.folder + "/summary.csv");
            }
            session.study().exportSummary(session.study().proposedSummaryPath());
        });
        QVERIFY(fileBytes(countFolder + "/summary.csv").startsWith("picture,R,G,B,K,total\r\na1.bmp,1,0,0,0,1\r\n"));
        for (const QString &path : {f.folder, f.folder + "/spotra-counts"})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
        QVERIFY(!QFile::exists(f.countFile("a1.bmp")));
        QCOMPARE(fileBytes(f.countFile("a2.bmp")), QByteArray("; a2\r\nG 4 4\r\n"));
        QVERIFY(fileBytes(countFolder + "/a1.bmp.txt").endsWith("\r\nR 2 3\r\n"));
        QVERIFY(fileBytes(countFolder + "/a2.bmp.txt").endsWith("\r\nG 4 4\r\nK 5 5\r\n"));
        // Writable again: the counts go beside the pictures once more.
        QVERIFY(!Study::open(f.folder, data.path()).countsElsewhere());
    }

    // A count that cannot be written is a failure; the picture and its markers stay, and the
    // count is still due.
    void failedWriteKeepsThePictureAndItsMarkers()
    {
        StudyFolder f;
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        session.openPicture(0);
        for (int i = 0; i < 20; ++i)
            ws.addMarker(MarkerClass::G, i, i);
        QString error;
        runUnderWriteFailure(WriteFailure::WriteError, [&] { error = errorOf([&] { session.openPicture(1); }); });
        QCOMPARE(error, QString("The count of %1 cannot be kept in %2: I/O error 27: File too large. The markers stay as they are")
                            .arg(f.folder + "/a1.bmp", f.countFile("a1.bmp")));
        QCOMPARE(session.current(), 0);
        QCOMPARE(ws.pictureFileName(), f.folder + "/a1.bmp");
        QCOMPARE(ws.store().markerCount(), 20);
        QVERIFY(session.changed());
        QVERIFY(!QFile::exists(f.countFile("a1.bmp")));
        QCOMPARE(session.study().picture(0).state, CountState::NotCounted);
        QVERIFY(!session.openPicture(1)); // the disk has room again
        QCOMPARE(session.study().picture(0).total(), 20u);
    }

    // A picture that cannot be read leaves everything as it was, once the count is kept.
    void unreadablePictureChangesNothing()
    {
        StudyFolder f;
        putFileBytes(f.folder + "/a3.bmp", "BM broken");
        Workspace ws;
        ws.reset();
        StudySession session(ws, Study::open(f.folder));
        session.openPicture(0);
        ws.addMarker(MarkerClass::G, 1, 1);
        QVERIFY(!errorOf([&] { session.openPicture(2); }).isEmpty());
        QCOMPARE(session.current(), 0);
        QCOMPARE(ws.store().markerCount(), 1);
        QVERIFY(QFile::exists(f.countFile("a1.bmp")));
    }

    // The summary as a CSV reader sees it: names that need quoting, empty cells for pictures
    // without a count.
    void summaryReadsBackAsCsv()
    {
        QTemporaryDir dir;
        for (const char *name : {"plain 1.jpg", "comma, 2.jpg", "quote \"3\".jpg", "zürich 4.bmp"})
            putFileBytes(dir.filePath(name), "x");
        QVERIFY(QDir(dir.path()).mkpath("spotra-counts"));
        putFileBytes(dir.filePath("spotra-counts/plain 1.jpg.txt"), "R 1 1\r\nR 2 2\r\nB 1 1\r\n");
        putFileBytes(dir.filePath("spotra-counts/quote \"3\".jpg.txt"), "; nothing counted\r\n");
        putFileBytes(dir.filePath("spotra-counts/zürich 4.bmp.txt"), "K 1 1\r\nR 1 x\r\n");
        const Study study = Study::open(dir.path());
        const QString path = dir.filePath("out/summary.csv");
        QCOMPARE(errorOf([&] { study.exportSummary(path); }), QString("Invalid filename: No such file or directory"));
        study.exportSummary(dir.filePath("summary.csv"));
        const QByteArray bytes = fileBytes(dir.filePath("summary.csv"));
        QVERIFY(bytes.startsWith("picture,R,G,B,K,total\r\n"));
        QVERIFY(bytes.endsWith("\r\n"));
        const QList<QStringList> rows = csvRowsByPython(dir.filePath("summary.csv"));
        const QList<QStringList> expected = {
            {"picture", "R", "G", "B", "K", "total"},
            {"comma, 2.jpg", "", "", "", "", ""},
            {"plain 1.jpg", "2", "0", "1", "0", "3"},
            {"quote \"3\".jpg", "0", "0", "0", "0", "0"},
            {"zürich 4.bmp", "", "", "", "", ""},
        };
        QCOMPARE(rows, expected);
    }

    // Names a spreadsheet would run as formulas are written as text, with a "'" before them, and
    // read back as themselves; a name with such a sign further in, or a count, is written as it is.
    void formulaLikeNamesAreWrittenAsText()
    {
        QTemporaryDir dir;
        const QStringList names = {"=HYPERLINK(1,2).jpg", "+1.jpg", "-2.jpg", "@SUM(A1).jpg", "a=b+c.jpg",
                                   "=x, \"y\".jpg", "'quoted.jpg"};
        for (const QString &name : names)
            putFileBytes(dir.filePath(name), "x");
        QVERIFY(QDir(dir.path()).mkpath("spotra-counts"));
        putFileBytes(dir.filePath("spotra-counts/-2.jpg.txt"), "R 1 1\r\n");
        const Study study = Study::open(dir.path());
        study.exportSummary(dir.filePath("summary.csv"));
        const QList<QStringList> rows = csvRowsByPython(dir.filePath("summary.csv"));
        QCOMPARE(rows.size(), names.size() + 1);
        QMap<QString, QStringList> byName;
        for (const QStringList &row : rows.mid(1))
            byName[textOfCsvField(row[0])] = row;
        QStringList listed;
        for (int i = 0; i < study.size(); ++i)
            listed << study.picture(i).name;
        listed.sort();
        QCOMPARE(QStringList(byName.keys()), listed);
        QCOMPARE(byName["=HYPERLINK(1,2).jpg"][0], QString("'=HYPERLINK(1,2).jpg"));
        QCOMPARE(byName["+1.jpg"][0], QString("'+1.jpg"));
        QCOMPARE(byName["-2.jpg"], (QStringList{"'-2.jpg", "1", "0", "0", "0", "1"}));
        QCOMPARE(byName["@SUM(A1).jpg"][0], QString("'@SUM(A1).jpg"));
        QCOMPARE(byName["a=b+c.jpg"][0], QString("a=b+c.jpg"));
        QCOMPARE(byName["=x, \"y\".jpg"][0], QString("'=x, \"y\".jpg"));
        // A name of its own starting with "'" keeps it: only the sign the writer added is taken off.
        QCOMPARE(byName["'quoted.jpg"][0], QString("'quoted.jpg"));
    }

    // A program killed at any moment loses no more of a study than the recovery file would: every
    // count file is whole, and the markers of the open picture are in the recovery file.
    void killedProgramLosesNoMoreThanTheRecoveryFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("study");
        QVERIFY(QDir().mkpath(folder));
        for (int i = 1; i <= 3; ++i)
            putShadedPicture(folder + QString("/p%1.bmp").arg(i), i * 40);
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildVariable), folder);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        const QStringList childFiles{QString("recovery-%1-*.txt").arg(child.processId())};
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/spotra-counts/p2.bmp.txt") && !QDir(dir.path()).entryList(childFiles).isEmpty(),
                                 20000);
        QTest::qWait(int(random.bounded(400)));
        child.kill();
        QVERIFY(child.waitForFinished());

        const Study study = Study::open(folder);
        int whole = 0;
        for (int i = 0; i < study.size(); ++i) {
            if (study.picture(i).state == CountState::NotCounted)
                continue;
            QVERIFY2(study.picture(i).state == CountState::Counted, qPrintable(QString("seed %1").arg(seed)));
            QCOMPARE(study.picture(i).total(), std::uint32_t(ChildMarkersPerPicture));
            ++whole;
        }
        QVERIFY(whole >= 1);
        const std::vector<KeptCountFile> gone = keptCountsOfGoneWindows(dir.path());
        QVERIFY(!gone.empty());
        const KeptCount kept = readRecoveryFile(gone.front().path);
        QVERIFY(study.indexOf(kept.pictureName).has_value());
        for (size_t i = 0; i < kept.markers.size(); ++i) {
            const MarkerCentre expected = childMarker(int(i));
            QVERIFY2(kept.markers[i].cls == expected.cls && kept.markers[i].x == expected.x && kept.markers[i].y == expected.y,
                     qPrintable(QString("marker %1, seed %2").arg(i).arg(seed)));
        }
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runCountingChild(argc, argv);
    if (qEnvironmentVariableIsSet(OneCountVariable))
        return runOneCountChild(argc, argv);
    QCoreApplication app(argc, argv);
    StudyTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "study_test.moc"
