/*
 * Writes marker text files, imports them into a workspace and exports them again, checking bytes,
 * markers, class counters and error messages at each turn. Most tests put an empty workspace on a
 * 640 x 480 picture, call importMarkerText or exportMarkerText on a file in a temporary folder,
 * and compare the store with short "L x y" lines. Failures are provoked through the real system:
 * permission bits, resource limits, pipes, links and devices. Two small guard classes set up such
 * conditions and undo them at the end of their scope, so the call under test has to run while the
 * guard lives.
 */
#include "workspace_files/marker_text.h"
#include "files/file_io.h"
#include "files/text_file_errors.h"
#include "model/workspace.h"
#include "support/checks.h"
#include "support/saved_file_checks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace spotra;

namespace {

// What an export writes ahead of the markers when the picture has no name: the name line is then
// just "; ", followed by the column titles. Tests append their expected marker lines to it.
const QByteArray Header = "; \r\n; Color   X   Y\r\n";

// Puts the workspace on a 640 x 480 picture with no markers, under the given name.
void onPicture(Workspace &ws, const QString &name = QString())
{
    // The pixels are left unset, since only the size matters here. Centres may lie from 0 to 640
    // and from 0 to 480, both ends included, as the import rows below expect.
    ws.openPicture(QImage(640, 480, QImage::Format_RGB888), name);
}

// The markers as "L x y", class letter and centre, in index order.
QStringList markerLines(const Workspace &ws)
{
    // Reads the centres back from the store rather than from the file, so any limiting to the
    // picture shows in the result.
    QStringList lines;
    for (int k = 0; k < ws.store().markerCount(); ++k) {
        const QPoint c = ws.store().centre(k);
        lines << QStringLiteral("%1 %2 %3").arg(classLetter(ws.store().marker(k).cls)).arg(c.x()).arg(c.y());
    }
    return lines;
}

// The store's own running counts, in classIndex order. Compared with countersOf, which counts
// afresh from the expected lines, they reveal a store whose counters no longer match its markers.
QList<int> counters(const Workspace &ws)
{
    const auto &counts = ws.store().classCounts();
    return {counts[0], counts[1], counts[2], counts[3]};
}

// The counters the marker lines call for.
QList<int> countersOf(const QStringList &lines)
{
    // Each line must begin with a valid class letter, because the result of classFromLetter is
    // dereferenced unchecked. {"G 1 1", "B 2 2", "G 3 3"} gives 2 at G's index, 1 at B's and 0
    // elsewhere.
    QList<int> counts{0, 0, 0, 0};
    for (const QString &line : lines)
        ++counts[classIndex(*classFromLetter(line.at(0).toLatin1()))];
    return counts;
}

bool sameMarkers(const std::vector<Marker> &a, const std::vector<Marker> &b)
{
    // With both end iterators given, std::equal also returns false for lists of different length.
    // The top-left corners are compared, not the centres, so a rounding slip between the two would
    // show.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Marker &m, const Marker &n) {
        return m.cls == n.cls && m.left == n.left && m.top == n.top;
    });
}

// The reverse of markerLines. The lines must have exactly one blank between fields and a valid
// letter; nothing is checked, and a number that does not parse becomes 0.
void addMarkers(Workspace &ws, const QStringList &lines)
{
    for (const QString &line : lines) {
        const QStringList f = line.split(' ');
        ws.addMarker(*classFromLetter(f[0].at(0).toLatin1()), f[1].toInt(), f[2].toInt());
    }
}

// Hidden and System take in dot files, pipes and dangling links, so a temporary file left behind
// by an export cannot go unnoticed. The order is by name, and expected lists must be written in
// that order.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes a file or folder unwritable for this process: by its permission bits for a normal user,
// by the immutable flag for the superuser, whom permission bits do not stop. Undone on scope exit.
class WriteProtection {
public:
    // Does not report failure by itself: callers must ask ok() and skip the test when the
    // protection could not be set, for instance on a file system without the immutable flag.
    explicit WriteProtection(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        struct stat st;
        if (::stat(m_path.constData(), &st) != 0)
            return;
        // Keeps the twelve permission bits without the file type, so that the destructor can put
        // back exactly what was there. For the change itself 0644 becomes 0444.
        m_mode = st.st_mode & 07777;
        if (::geteuid() != 0)
            m_done = ::chmod(m_path.constData(), m_mode & ~0222) == 0 ? ByMode : None;
        else
            m_done = setImmutable(true) ? ByFlag : None;
    }
    // Has to run before the temporary folder around the path is removed, since a protected folder
    // or an immutable file cannot be deleted. Declaring the guard in an inner block after the
    // QTemporaryDir ensures this order, also when QSKIP returns early.
    ~WriteProtection()
    {
        if (m_done == ByMode)
            ::chmod(m_path.constData(), m_mode);
        else if (m_done == ByFlag)
            setImmutable(false);
    }
    bool ok() const { return m_done != None; }

private:
    bool setImmutable(bool on)
    {
        // Reading is enough for the flag calls, and an immutable file can still be opened this
        // way, which clearing the flag depends on.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            // Changes the one bit within the flags just read, so other attributes of the file
            // survive both setting and clearing.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    // Records which kind of protection took effect, and so which one to undo. It stays None when
    // stat fails, and the destructor then touches nothing.
    enum { None, ByMode, ByFlag } m_done = None;
    QByteArray m_path;
    mode_t m_mode = 0;
};

// Lowers a resource limit for as long as it lives.
class LimitGuard {
public:
    LimitGuard(int resource, rlim_t value)
        : m_resource(resource)
    {
        ::getrlimit(m_resource, &m_old);
        rlimit tight = m_old;
        // Only the soft limit is lowered. The hard limit stays, and that is what allows a normal
        // user's process to raise the soft one again in the destructor.
        tight.rlim_cur = value;
        m_ok = ::setrlimit(m_resource, &tight) == 0;
    }
    ~LimitGuard() { ::setrlimit(m_resource, &m_old); }
    bool ok() const { return m_ok; }

private:
    int m_resource;
    rlimit m_old{};
    bool m_ok = false;
};

} // namespace

// The program's own words of a file error, before the system's reason ("File access denied" of
// "File access denied: Permission denied"); empty when the message gives no reason.
QString describedPart(const QString &message)
{
    // Cuts at the first ": ", so a reason that has colons of its own does not matter. Tests use
    // this where the system's reason may differ from case to case but the program's own words must
    // not.
    const qsizetype colon = message.indexOf(QStringLiteral(": "));
    return colon > 0 ? message.left(colon) : QString();
}

// Qt Test runs the private slots in order of declaration, and a slot with a partner named _data
// runs once per row of that partner. Each row starts with a fresh Workspace, but files in m_dir
// stay from one row to the next.
class MarkerTextTest : public QObject {
    Q_OBJECT

private:
    // Shared by the tests that look at one file at a time. Tests that compare a folder's whole
    // contents make a QTemporaryDir of their own, because this one fills up as the tests run.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Runs once before the tests. If it fails, Qt Test runs none of them, so none has to check the
    // folder again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Each row holds the file's bytes, the markers expected in the store and the expected message,
    // empty for success. A row may have both markers and a message: what was read before the
    // malformed number stays.
    void importLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("markers");
        QTest::addColumn<QString>("error");
        // The malformed number's message names the line it stands on.
        const QString invalid = QStringLiteral("Invalid numeric input on line 1");
        const QString invalidOn2 = QStringLiteral("Invalid numeric input on line 2");

        QTest::newRow("lower-case letter") << QByteArray("r 10 20\r\n") << QStringList{"R 10 20"} << QString();
        QTest::newRow("every class, either case") << QByteArray("g 1 2\r\nB 3 4\r\nk 5 6\r\nK 7 8\r\n")
                                                  << QStringList{"G 1 2", "B 3 4", "K 5 6", "K 7 8"} << QString();
        // The class letter must be the very first character. Any other line is skipped without an
        // error, as a comment is.
        QTest::newRow("blank before the letter") << QByteArray(" R 10 20\r\n") << QStringList{} << QString();
        QTest::newRow("no blank after the letter") << QByteArray("R10 20\r\n") << QStringList{"R 10 20"} << QString();
        // Blanks and line ends alike are passed over in search of a number, so x and y may stand
        // on later lines. The next marker is then looked for on the line after y.
        QTest::newRow("numbers on the following lines") << QByteArray("R\r\n10\r\n20\r\nG 3 4\r\n")
                                                        << QStringList{"R 10 20", "G 3 4"} << QString();
        QTest::newRow("rest of the line ignored") << QByteArray("R 1 2 G 3 4\r\n") << QStringList{"R 1 2"} << QString();
        // Where the file ends before a number is found, the number counts as 0 and no error is
        // raised.
        QTest::newRow("letter alone, last line ended") << QByteArray("R\r\n") << QStringList{"R 0 0"} << QString();
        QTest::newRow("letter alone, last line open") << QByteArray("R") << QStringList{"R 0 0"} << QString();
        QTest::newRow("one number on the last line") << QByteArray("R 5") << QStringList{"R 5 0"} << QString();
        QTest::newRow("letter read as x") << QByteArray("R\r\nG 1 2\r\n") << QStringList{} << invalidOn2;
        QTest::newRow("word at the start of a line") << QByteArray("R 1 2\r\nBlue\r\nG 3 4\r\n") << QStringList{"R 1 2"} << invalidOn2;
        QTest::newRow("decimal above the range") << QByteArray("R 2147483648 5\r\n") << QStringList{} << invalid;
        QTest::newRow("decimal below the range") << QByteArray("R 5 -2147483649\r\n") << QStringList{} << invalid;
        // The extremes of a signed 32-bit number are still well formed. They are accepted first
        // and limited to the picture afterwards, here to 0 and, in the next row, to 640.
        QTest::newRow("lowest decimal") << QByteArray("R -2147483648 5\r\n") << QStringList{"R 0 5"} << QString();
        QTest::newRow("highest decimal, plus sign") << QByteArray("R +2147483647 -0\r\n") << QStringList{"R 640 0"} << QString();
        QTest::newRow("comma") << QByteArray("R 1,5 2\r\n") << QStringList{} << invalid;
        QTest::newRow("decimal point") << QByteArray("R 1.5 2\r\n") << QStringList{} << invalid;
        QTest::newRow("sign alone") << QByteArray("R - 2\r\n") << QStringList{} << invalid;
        QTest::newRow("digits then a letter") << QByteArray("R 12a 2\r\n") << QStringList{} << invalid;
        QTest::newRow("byte above ASCII") << QByteArray("R 1 \xe9\r\n") << QStringList{} << invalid;
        // The prefixes $, x, X, 0x and 0X all mean hexadecimal: $1A is 26, x20 is 32, 0X1f is 31
        // and 0xa is 10. Leading zeros do not make a number too large.
        QTest::newRow("hex prefixes") << QByteArray("R $1A x20\r\nG 0X1f 0xa\r\nB X0 $000000000000000000000000000002\r\n")
                                      << QStringList{"R 26 32", "G 31 10", "B 0 2"} << QString();
        // $FFFFFFFF is read as -1 and so limited to 0, while $7FFFFFFF is 2147483647 and limited
        // to 480. Were the first taken as unsigned, x would come out as 640.
        QTest::newRow("hex is signed 32-bit") << QByteArray("R $FFFFFFFF $7FFFFFFF\r\n") << QStringList{"R 0 480"} << QString();
        QTest::newRow("hex above 32 bits") << QByteArray("R $100000000 1\r\n") << QStringList{} << invalid;
        QTest::newRow("hex prefix alone") << QByteArray("R $ 1\r\n") << QStringList{} << invalid;
        QTest::newRow("0x alone") << QByteArray("R 0x 1\r\n") << QStringList{} << invalid;
        QTest::newRow("sign before a hex prefix") << QByteArray("R -$1 1\r\n") << QStringList{} << invalid;
        QTest::newRow("hex digit out of range") << QByteArray("R $1g 1\r\n") << QStringList{} << invalid;
        QTest::newRow("hex digits without a prefix") << QByteArray("R 1A 1\r\n") << QStringList{} << invalid;
        // x takes the first 32 characters, all zeros, and gives 0. The remaining "12" is then read
        // as y, and the 7 falls to the ignored rest of the line.
        QTest::newRow("x cut after 32 characters") << QByteArray("R " + QByteArray(32, '0') + "12 7\r\n")
                                                   << QStringList{"R 0 12"} << QString();
        QTest::newRow("centre limited to the picture") << QByteArray("R 700 -9\r\n") << QStringList{"R 640 0"} << QString();
        // Control bytes separate numbers as blanks do. The literal is split because a hexadecimal
        // escape takes every hex digit that follows, so the 2 would otherwise become part of \x0b.
        QTest::newRow("control bytes between numbers") << QByteArray("R\t1\x01\x0b" "2\r\n") << QStringList{"R 1 2"} << QString();
        // The length must be given, as a plain C string would end at the leading NUL. The 14 bytes
        // include the literal's closing NUL, so the file also ends in one, and the last number
        // must still read as 4.
        QTest::newRow("line beginning with a NUL") << QByteArray("\0R 1 2\r\nG 3 4", 14) << QStringList{"G 3 4"} << QString();
        QTest::newRow("empty file") << QByteArray() << QStringList{} << QString();
        QTest::newRow("comment lines only") << QByteArray("; /data/s1.bmp\r\n; Color   X   Y\r\n") << QStringList{} << QString();
        QTest::newRow("empty line, CR LF") << QByteArray("R 1 2\r\n\r\nG 3 4\r\n") << QStringList{"R 1 2", "G 3 4"} << QString();
        QTest::newRow("empty line, LF") << QByteArray("R 1 2\n\nG 3 4\n") << QStringList{"R 1 2", "G 3 4"} << QString();
        QTest::newRow("CR line ends") << QByteArray("; /data/s1.bmp\r; Color   X   Y\rR 1 2\r\rG 3 4\rB 5 6")
                                      << QStringList{"R 1 2", "G 3 4", "B 5 6"} << QString();
        // CR, LF and CR LF each end one line, whichever came before. An empty line between two
        // markers is skipped.
        QTest::newRow("mixed line ends") << QByteArray("R 1 2\rG 3 4\n\r\nB 5 6\r\n\nK 7 8")
                                         << QStringList{"R 1 2", "G 3 4", "B 5 6", "K 7 8"} << QString();
        // Files from editors: a UTF-8 byte order mark is the first character of its line.
        QTest::newRow("byte order mark before a comment") << QByteArray("\xEF\xBB\xBF; /data/s1.bmp\r\nR 1 2\r\n")
                                                          << QStringList{"R 1 2"} << QString();
        // The mark takes the place of the class letter as first character, so this line is skipped
        // like any line without one. In the row above the line was a comment anyway, and nothing
        // is lost.
        QTest::newRow("byte order mark before a marker") << QByteArray("\xEF\xBB\xBFR 1 2\r\nG 3 4\r\n")
                                                         << QStringList{"G 3 4"} << QString();
        QTest::newRow("tabs between fields, blanks after") << QByteArray("R\t1\t2 \t \r\nG 3 4   \nB 5\t6\t")
                                                           << QStringList{"R 1 2", "G 3 4", "B 5 6"} << QString();
        QTest::newRow("Ctrl-Z ends the input") << QByteArray("R 1 2\r\n\x1A\r\nG 3 4\r\n") << QStringList{"R 1 2"} << QString();
        // The input ends at byte 1A: x is 12, and the missing y becomes 0. The literal is split so
        // that the digits 34 do not join the escape.
        QTest::newRow("Ctrl-Z inside a line") << QByteArray("R 12\x1A" "34\r\nG 3 4\r\n") << QStringList{"R 12 0"} << QString();
        QTest::newRow("Ctrl-Z hides a bad line") << QByteArray("R 1 2\x1A\r\nG x y\r\n") << QStringList{"R 1 2"} << QString();
    }
    void importLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, markers);
        QFETCH(QString, error);
        const QString name = path("lines.txt");
        putFileBytes(name, file);
        Workspace ws;
        onPicture(ws);
        QCOMPARE(errorOf([&] { importMarkerText(ws, name); }), error);
        QCOMPARE(markerLines(ws), markers);
        // Checks the counters apart from the markers, also after a failed import, which must leave
        // the two in agreement.
        QCOMPARE(counters(ws), countersOf(markers));
    }

    void exportBytes_data()
    {
        QTest::addColumn<QString>("imageFileName");
        QTest::addColumn<QStringList>("markers");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("two markers") << QString("D:\\scans\\s1.bmp") << QStringList{"R 120 45", "K 7 300"}
                                     << QByteArray("; D:\\scans\\s1.bmp\r\n; Color   X   Y\r\nR 120 45\r\nK 7 300\r\n");
        QTest::newRow("every class, picture corners") << QString("/data/s1.jpg") << QStringList{"G 0 0", "B 640 480", "R 639 1"}
                                                      << QByteArray("; /data/s1.jpg\r\n; Color   X   Y\r\nG 0 0\r\nB 640 480\r\nR 639 1\r\n");
        // The name goes out as UTF-8, so each of the two accented letters takes two bytes.
        QTest::newRow("path outside ASCII") << QString::fromUtf8("/home/zoë/Zählung.bmp") << QStringList{"B 1 2"}
                                            << QByteArray("; /home/zo\xc3\xab/Z\xc3\xa4hlung.bmp\r\n; Color   X   Y\r\nB 1 2\r\n");
        // Line breaks and Ctrl-Z in a name become question marks. Written as they are, the line
        // break would start a new line "R 5 x" that the import reads as a marker with a malformed
        // y, and the Ctrl-Z would end the import before the first real marker.
        QTest::newRow("path with line breaks and Ctrl-Z") << QString("/tmp/a\nR 5 x\r\x1A.bmp") << QStringList{"G 3 4"}
                                                          << QByteArray("; /tmp/a?R 5 x??.bmp\r\n; Color   X   Y\r\nG 3 4\r\n");
    }
    void exportBytes()
    {
        QFETCH(QString, imageFileName);
        QFETCH(QStringList, markers);
        QFETCH(QByteArray, expected);
        const QString name = path("export.txt");
        // Far longer than any row's export, so old bytes left at the end of the file would show in
        // the comparison.
        putFileBytes(name, QByteArray(4000, 'x')); // replaced whole, without asking
        Workspace ws;
        onPicture(ws, imageFileName);
        addMarkers(ws, markers);
        QCOMPARE(errorOf([&] { exportMarkerText(ws, name); }), QString());
        QCOMPARE(fileBytes(name), expected);

        // Reading the export into a second workspace must give the same lines. This also holds for
        // the path rows, because the name stays within its comment line.
        Workspace back;
        onPicture(back);
        QCOMPARE(errorOf([&] { importMarkerText(back, name); }), QString());
        QCOMPARE(markerLines(back), markers);
    }

    void exportWithNoMarkersBeforeAnyPicture()
    {
        Workspace ws;
        ws.reset();
        const QString name = path("empty.txt");
        exportMarkerText(ws, name);
        QCOMPARE(fileBytes(name), Header);
    }

    // A full store goes out and comes back unchanged: classes, centres, order and counters. The
    // file is far bigger than one read, so numbers and line ends fall across read boundaries.
    void roundTripOfFullStore()
    {
        Workspace ws;
        onPicture(ws);
        // An odd size cannot be halved evenly. As sameMarkers compares corners, this checks that
        // the way from corner to centre and back loses nothing.
        ws.resizeMarkers(21);
        // The remainders run from 0 to 640 and from 0 to 480, so centres on the far edges are
        // included, and the classes take turns.
        for (int i = 0; i < MarkerStore::MaxMarkers; ++i)
            ws.addMarker(AllMarkerClasses[size_t(i % 4)], (i * 7) % 641, (i * 13) % 481);
        const std::vector<Marker> before = ws.store().markers();
        const QList<int> countsBefore = counters(ws);
        const QString name = path("full.txt");
        QCOMPARE(errorOf([&] { exportMarkerText(ws, name); }), QString());
        // Even the shortest line, "R 0 0" with CR LF, has 7 bytes, so 65535 markers need at least
        // 458745 bytes, well beyond the 131072 asked for here.
        QVERIFY(QFileInfo(name).size() > 2 * 64 * 1024);

        ws.clearMarkers();
        QCOMPARE(errorOf([&] { importMarkerText(ws, name); }), QString());
        QCOMPARE(ws.store().markerCount(), MarkerStore::MaxMarkers);
        QVERIFY(sameMarkers(ws.store().markers(), before));
        QCOMPARE(counters(ws), countsBefore);

        // Full: good lines add nothing and show no error, and a bad line at the end is still found.
        putFileBytes(name, "R 1 2\r\nG 3 4\r\n");
        QCOMPARE(errorOf([&] { importMarkerText(ws, name); }), QString());
        putFileBytes(name, "R 1 2\r\nG 3 4\r\n" + QByteArray("K 5 6\r\n").repeated(20000) + "B 7 1.5\r\n");
        QCOMPARE(errorOf([&] { importMarkerText(ws, name); }), QString("Invalid numeric input on line 20003"));
        QCOMPARE(ws.store().markerCount(), MarkerStore::MaxMarkers);
        QVERIFY(sameMarkers(ws.store().markers(), before));
        QCOMPARE(counters(ws), countsBefore);
    }

    void draggedOffCentreComesBackOnThePicture()
    {
        Workspace ws;
        onPicture(ws);
        ws.addMarker(MarkerClass::K, 100, 110);
        // The point is the marker's top-left corner, not its centre. With 10 pixels from corner to
        // centre, (-14, 100) puts the centre at (-4, 110), just off the picture.
        ws.moveMarker(0, QPoint(-14, 100));
        const QString name = path("dragged.txt");
        exportMarkerText(ws, name);
        // The export writes the centre as it is, negative or not. The limiting happens on import,
        // which brings -4 back as 0.
        QCOMPARE(fileBytes(name), "; \r\n; Color   X   Y\r\nK -4 110\r\n");
        ws.clearMarkers();
        importMarkerText(ws, name);
        QCOMPARE(markerLines(ws), QStringList{"K 0 110"});
    }

    // What an import read before it failed stays, as one step of the history.
    void failedImportIsOneStep()
    {
        Workspace ws;
        onPicture(ws);
        addMarkers(ws, {"K 1 1"});
        const QString name = path("failing.txt");
        putFileBytes(name, "B 5 5\r\nB 6 6\r\nG 7 x\r\nR 8 8\r\n");
        QCOMPARE(errorOf([&] { importMarkerText(ws, name); }), QString("Invalid numeric input on line 3"));
        QCOMPARE(markerLines(ws), (QStringList{"K 1 1", "B 5 5", "B 6 6"}));
        // A single undo must remove both B markers and leave the K that was there before. The redo
        // then brings both back together.
        ws.undo();
        QCOMPARE(markerLines(ws), QStringList{"K 1 1"});
        ws.redo();
        QCOMPARE(ws.store().classCount(MarkerClass::B), 2);
    }

    void importAppendsBehindPresentMarkers()
    {
        Workspace ws;
        onPicture(ws);
        addMarkers(ws, {"G 1 1", "B 2 2"});
        const QString name = path("append.txt");
        putFileBytes(name, "R 3 3\r\nK 4 4\r\n");
        importMarkerText(ws, name);
        // The second import of the same file adds its markers again: equal markers are neither
        // merged nor refused.
        importMarkerText(ws, name);
        const QStringList expected{"G 1 1", "B 2 2", "R 3 3", "K 4 4", "R 3 3", "K 4 4"};
        QCOMPARE(markerLines(ws), expected);
        QCOMPARE(counters(ws), countersOf(expected));
    }

    void importOpenFailureLeavesStore_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing file") << "none.txt" << "File not found";
        QTest::newRow("missing folder") << "nofolder/m.txt" << "Invalid filename";
        QTest::newRow("file used as a folder") << "plain.txt/m.txt" << "Invalid filename";
        QTest::newRow("a folder") << "." << "File access denied";
        // Opening a pipe for reading normally waits until someone writes to it. An import that did
        // so would hang this test instead of failing it.
        QTest::newRow("a named pipe") << "pipe.txt" << "File access denied";
    }
    void importOpenFailureLeavesStore()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        putFileBytes(path("plain.txt"), "R 1 1\r\n");
        // The shared folder outlives the row, and mkfifo fails on a name that exists, so the pipe
        // is made for the first row and kept.
        if (!QFileInfo::exists(path("pipe.txt")))
            QCOMPARE(::mkfifo(QFile::encodeName(path("pipe.txt")).constData(), 0666), 0);
        Workspace ws;
        onPicture(ws);
        addMarkers(ws, {"B 5 5"});
        QCOMPARE(describedPart(errorOf([&] { importMarkerText(ws, path(name)); })), error);
        QCOMPARE(markerLines(ws), QStringList{"B 5 5"});
        QCOMPARE(counters(ws), countersOf({"B 5 5"}));
    }

    void importWithTooManyOpenFiles()
    {
        const QString name = path("limit.txt");
        putFileBytes(name, "R 1 1\r\n");
        Workspace ws;
        onPicture(ws);
        // The lowest free descriptor becomes the limit, so the next open cannot get one.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(lowest >= 0);
        ::close(lowest);
        QString error;
        {
            // The limit is one above the highest descriptor allowed. If 5 is the lowest free one,
            // a limit of 5 permits 0 to 4, all of them in use. The block ends before the
            // comparisons, so these and the second import run under the old limit again.
            LimitGuard guard(RLIMIT_NOFILE, rlim_t(lowest));
            QVERIFY(guard.ok());
            error = errorOf([&] { importMarkerText(ws, name); });
        }
        QCOMPARE(error, QString("Too many open files: Too many open files in this program"));
        QCOMPARE(ws.store().markerCount(), 0);
        importMarkerText(ws, name); // the descriptor of the failed try was not lost
        QCOMPARE(ws.store().markerCount(), 1);
    }

    void importOfUnreadableFile()
    {
        // Permission bits do not stop the superuser from reading, so the refusal cannot be
        // provoked there.
        if (::geteuid() == 0)
            QSKIP("the superuser reads every file");
        const QString name = path("secret.txt");
        putFileBytes(name, "R 1 1\r\n");
        QVERIFY(QFile::setPermissions(name, QFileDevice::WriteOwner));
        Workspace ws;
        onPicture(ws);
        QCOMPARE(errorOf([&] { importMarkerText(ws, name); }), QString("File access denied: Permission denied"));
        QCOMPARE(ws.store().markerCount(), 0);
        QFile::remove(name);
    }

    // In the targets, %1 stands for the row's own temporary folder. The last two rows have none
    // and are used as they are.
    void exportFailureLeavesFolder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing folder") << "%1/nofolder/m.txt" << "Invalid filename";
        QTest::newRow("file used as a folder") << "%1/plain.txt/m.txt" << "Invalid filename";
        QTest::newRow("onto a folder") << "%1/sub" << "File access denied";
        QTest::newRow("empty name") << "" << "Invalid filename";
        // The kernel's sysfs lets no one create files of their own in it, not even the superuser,
        // so this row needs no special set-up.
        QTest::newRow("system folder") << "/sys/spotra-markers.txt" << "File access denied";
    }
    void exportFailureLeavesFolder()
    {
        QFETCH(QString, target);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        putFileBytes(dir.filePath("plain.txt"), "old");
        Workspace ws;
        onPicture(ws);
        addMarkers(ws, {"R 1 2"});
        // QString::arg prints a warning when the text has no place marker, hence the test before
        // it.
        const QString name = target.contains("%1") ? target.arg(dir.path()) : target;
        QCOMPARE(describedPart(errorOf([&] { exportMarkerText(ws, name); })), error);
        // After each refusal the folder must hold just what was put there: no new target and no
        // temporary file, with the old contents untouched.
        QCOMPARE(entriesOf(dir.path()), (QStringList{"plain.txt", "sub"}));
        QCOMPARE(fileBytes(dir.filePath("plain.txt")), QByteArray("old"));
        QVERIFY(entriesOf(dir.filePath("sub")).isEmpty());
        QVERIFY(!QFileInfo::exists("/sys/spotra-markers.txt"));
    }

    void exportOntoReadOnlyFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("locked.txt");
        putFileBytes(name, "old");
        Workspace ws;
        onPicture(ws);
        addMarkers(ws, {"R 1 2"});
        QString error;
        {
            // Renaming a new file over an old one needs write permission on the folder only. A
            // read-only target is therefore not protected by the system against replacement by
            // rename, and the export has to refuse it by itself.
            WriteProtection lock(name);
            if (!lock.ok())
                QSKIP("cannot make a file read-only here");
            error = errorOf([&] { exportMarkerText(ws, name); });
        }
        QCOMPARE(describedPart(error), QString("File access denied"));
        QCOMPARE(fileBytes(name), QByteArray("old"));
        QCOMPARE(entriesOf(dir.path()), QStringList{"locked.txt"});
    }

    // No temporary file can be made in a protected folder: a writable file in it is written in
    // place, and a new name is refused.
    void exportIntoProtectedFolder()
    {
        QTemporaryDir dir;
        const QString kept = dir.filePath("kept.txt");
        // Longer than the new contents, so an export written in place must also cut the file to
        // its new length.
        putFileBytes(kept, QByteArray(100, 'x'));
        Workspace ws;
        onPicture(ws);
        addMarkers(ws, {"R 1 2"});
        QString inPlace, newName;
        {
            WriteProtection lock(dir.path());
            if (!lock.ok())
                QSKIP("cannot protect a folder here");
            // Both exports run under the same lock. The first finds a file that may be written,
            // while the second would have to create an entry in the folder, which the lock
            // forbids.
            inPlace = errorOf([&] { exportMarkerText(ws, kept); });
            newName = errorOf([&] { exportMarkerText(ws, dir.filePath("new.txt")); });
        }
        QCOMPARE(inPlace, QString());
        QCOMPARE(fileBytes(kept), Header + "R 1 2\r\n");
        QCOMPARE(describedPart(newName), QString("File access denied"));
        QCOMPARE(entriesOf(dir.path()), QStringList{"kept.txt"});
    }

    // A write that fails half-way (here: the file-size limit) leaves the old file as it was and
    // no temporary file behind.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("old.txt");
        putFileBytes(name, "; old count\r\nR 1 1\r\n");
        Workspace ws;
        onPicture(ws);
        // Each line, such as "G 100 200" with CR LF, has 11 bytes. Fifty of them make 550, so the
        // limit of 100 bytes set below is passed in the middle of the markers.
        for (int i = 0; i < 50; ++i)
            ws.addMarker(MarkerClass::G, 100 + i, 200 + i);
        QString error;
        {
            // Passing the file-size limit raises SIGXFSZ, whose default action ends the process.
            // With the signal ignored, write fails with EFBIG instead, and the export can report
            // it.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            LimitGuard guard(RLIMIT_FSIZE, 100);
            QVERIFY(guard.ok());
            error = errorOf([&] { exportMarkerText(ws, name); });
            std::signal(SIGXFSZ, oldHandler);
        }
        QCOMPARE(error, QString("I/O error %1: File too large").arg(EFBIG));
        QCOMPARE(fileBytes(name), QByteArray("; old count\r\nR 1 1\r\n"));
        QCOMPARE(entriesOf(dir.path()), QStringList{"old.txt"});
    }

    // A device is written straight into, never replaced by a regular file.
    void exportToFullDevice()
    {
        struct stat st;
        // On Linux this device accepts an open but fails each write with ENOSPC, which gives a
        // full disk without filling one.
        if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode))
            QSKIP("no /dev/full here");
        Workspace ws;
        onPicture(ws);
        addMarkers(ws, {"R 1 2"});
        QCOMPARE(errorOf([&] { exportMarkerText(ws, "/dev/full"); }), QString("I/O error %1: No space left on device").arg(ENOSPC));
        // Still a character device: an export that renamed a finished file into place could, when
        // run as the superuser, have left a regular file here.
        QVERIFY(::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode));
    }

    void replacementKeepsPermissionsAndLinks()
    {
        QTemporaryDir dir;
        const QString real = dir.filePath("real.txt");
        const QString link = dir.filePath("link.txt");
        putFileBytes(real, "old");
        // Mode 0640 differs from the 0644 that a new file gets under the common umask of 022, so a
        // replacement that did not carry the mode over would be noticed.
        QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QVERIFY(QFile::link(real, link));
        Workspace ws;
        onPicture(ws);
        addMarkers(ws, {"B 9 8"});
        exportMarkerText(ws, link);
        // The export was given the link's name. The link must remain a link, with the new text in
        // the file it points to; renaming over the link itself would leave the real file with its
        // old contents.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fileBytes(real), Header + "B 9 8\r\n");
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(real).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
        QCOMPARE(entriesOf(dir.path()), (QStringList{"link.txt", "real.txt"}));
    }

    // A name the program chose by itself is neither read nor replaced through a link, nor when a
    // folder, a pipe, a device or an executable file holds it: whatever is there stays, and what
    // a link names is not touched. A plain file is replaced as ever.
    void namesOfTheProgramsOwnFollowNoLink_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link to a file") << "link" << "Is a symbolic link";
        QTest::newRow("dangling link") << "dangling" << "Is a symbolic link";
        QTest::newRow("link to a device") << "device link" << "Is a symbolic link";
        QTest::newRow("folder") << "folder" << "Is a directory";
        QTest::newRow("pipe") << "pipe" << "Not a regular file";
        QTest::newRow("executable") << "executable" << "Is an executable file";
        QTest::newRow("plain file") << "plain" << "";
    }
    void namesOfTheProgramsOwnFollowNoLink()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir, outside;
        const QString name = dir.filePath("count.txt");
        const QString elsewhere = outside.filePath("theirs.txt");
        if (kind == "link" || kind == "dangling") {
            // For a dangling link the target is not created, and the check at the end can then
            // tell whether a write through the link made it.
            if (kind == "link")
                putFileBytes(elsewhere, "R 1 1\r\n");
            QVERIFY(QFile::link(elsewhere, name));
        } else if (kind == "device link") {
            // A read through this link would find no end of file, so the refusal must come before
            // any reading.
            QVERIFY(QFile::link("/dev/zero", name));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("count.txt"));
        } else if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0666), 0);
        } else {
            putFileBytes(name, "R 1 1\r\n");
            if (kind == "executable")
                QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0755), 0);
        }
        struct stat before;
        // lstat describes the link itself, whereas stat would describe what it points to and miss
        // a replaced link.
        QCOMPARE(::lstat(QFile::encodeName(name).constData(), &before), 0);

        // The callback drops the markers, as only the error matters. The two writers that follow
        // try the same name in turn, and none of the three calls may disturb what the others find
        // there.
        const QString readError = errorOf([&] {
            readMarkerTextFile(name, [](const MarkerCentre &) {}, {LinkAtName::Refused, {}});
        });
        const QString writeError = errorOf([&] { replaceTextFile(name, "B 2 2\r\n", LinkAtName::Refused); });
        const QString saveError = errorOf([&] { writeFileAtomically(name, QByteArray("B 3 3\r\n"), LinkAtName::Refused); });
        if (kind == "plain") {
            QCOMPARE(readError, QString());
            QCOMPARE(writeError, QString());
            QCOMPARE(saveError, QString());
            // Both writers succeed on a plain file, so the contents are those of the later one.
            QCOMPARE(fileBytes(name), QByteArray("B 3 3\r\n"));
            return;
        }
        QCOMPARE(writeError, "File access denied: " + reason);
        QCOMPARE(saveError, QString("Cannot create file %1: %2").arg(name, reason));
        // The first test covers "link" and "device link"; "dangling" does not contain that word
        // and needs its own. For a folder or a pipe it is enough that reading fails, whatever the
        // words.
        if (kind.contains("link") || kind == "dangling")
            QCOMPARE(readError, "File access denied: " + reason);
        else if (kind != "executable") // an executable file is read as any other
            QVERIFY(!readError.isEmpty());
        struct stat after;
        QCOMPARE(::lstat(QFile::encodeName(name).constData(), &after), 0);
        // The same inode number and mode show that the entry was neither replaced nor changed in
        // its permissions, which equal contents alone would not prove.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(entriesOf(dir.path()), QStringList{"count.txt"});
        if (kind == "link")
            QCOMPARE(fileBytes(elsewhere), QByteArray("R 1 1\r\n"));
        else if (kind == "executable")
            QCOMPARE(fileBytes(name), QByteArray("R 1 1\r\n"));
        else
            QVERIFY(entriesOf(outside.path()).isEmpty());
    }

    // The program's words first, then the system's reason in words; the file is named.
    void errorNumbersGiveMessages_data()
    {
        QTest::addColumn<int>("errnum");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // ENOENT alone does not say whether the file or its folder is missing. These rows expect
        // textFileError to look at the folder: if it exists the file was not found, otherwise the
        // name is invalid. A bare name counts as lying in an existing folder.
        QTest::newRow("ENOENT, folder there") << ENOENT << "%1/none.txt" << "File not found: No such file or directory";
        QTest::newRow("ENOENT, bare name") << ENOENT << "none.txt" << "File not found: No such file or directory";
        QTest::newRow("ENOENT, folder missing") << ENOENT << "%1/nofolder/none.txt" << "Invalid filename: No such file or directory";
        QTest::newRow("ENOENT, folder is a file") << ENOENT << "%1/plain.txt/none.txt" << "Invalid filename: No such file or directory";
        QTest::newRow("ENOTDIR") << ENOTDIR << "%1/plain.txt/none.txt" << "Invalid filename: Not a directory";
        QTest::newRow("EACCES") << EACCES << "%1/x" << "File access denied: Permission denied";
        QTest::newRow("EPERM") << EPERM << "%1/x" << "File access denied: Operation not permitted";
        QTest::newRow("EROFS") << EROFS << "%1/x" << "File access denied: Read-only file system";
        QTest::newRow("EISDIR") << EISDIR << "%1/x" << "File access denied: Is a directory";
        QTest::newRow("EMFILE") << EMFILE << "%1/x" << "Too many open files: Too many open files in this program";
        QTest::newRow("ENFILE") << ENFILE << "%1/x" << "Too many open files: Too many open files in the system";
        // The numbers in these messages are Linux's values for the constants, so these rows hold
        // on that system only.
        QTest::newRow("ENOSPC") << ENOSPC << "%1/x" << "I/O error 28: No space left on device";
        QTest::newRow("EIO") << EIO << "%1/x" << "I/O error 5: Input/output error";
        QTest::newRow("EDQUOT") << EDQUOT << "%1/x" << "I/O error 122: Disk quota exceeded";
        // One the program has no words of its own for: the system's.
        QTest::newRow("ESTALE") << ESTALE << "%1/x" << "I/O error 116: " + qt_error_string(ESTALE);
    }
    void errorNumbersGiveMessages()
    {
        QFETCH(int, errnum);
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Needed for the rows where a plain file stands in the place of a folder.
        putFileBytes(path("plain.txt"), "x");
        const QString full = name.contains("%1") ? name.arg(m_dir.path()) : name;
        const AppError error = textFileError(errnum, full);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.fileName(), full);
    }

    // The malformed number's line, counted across every kind of line end and across reads.
    void malformedNumberNamesItsLine_data()
    {
        // The markers column counts the good markers before the bad number, without regard to the
        // store's limit.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("markers");
        QTest::newRow("CR LF") << QByteArray("; a\r\n; Color   X   Y\r\nR 1 2\r\nR 1 2\r\nR 1 2\r\nR 1 2\r\nK 7 x\r\n") << 7 << 4;
        QTest::newRow("LF, empty line") << QByteArray("; c\nR 1 2\nG 3 4\n\nB x 1\n") << 5 << 2;
        QTest::newRow("lone CR") << QByteArray("R 1 2\rG 3 4\rB 5 y") << 3 << 2;
        QTest::newRow("CR, then CR LF") << QByteArray("R 1 2\r\r\nG 3 $") << 3 << 1;
        QTest::newRow("numbers on later lines") << QByteArray("R\r\n1\r\n\r\nz\r\n") << 4 << 0;
        QTest::newRow("bad x before a bad y") << QByteArray("G a\nb\n") << 1 << 0;
        QByteArray many = "; many\r\n";
        for (int i = 0; i < 70000; ++i)
            many += "K 5 6\r\n";
        // One comment line and 70000 markers come before the bad line, hence 70002. That is more
        // markers than the store holds, so the test also shows that lines are still counted once
        // it is full.
        QTest::newRow("past the first reads") << many + "B 7 1.5\r\n" << 70002 << 70000;
    }
    void malformedNumberNamesItsLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(int, markers);
        const QString name = path("lines.txt");
        putFileBytes(name, file);
        Workspace ws;
        onPicture(ws);
        QCOMPARE(errorOf([&] { importMarkerText(ws, name); }), QString("Invalid numeric input on line %1").arg(line));
        // Limits the expected count to the store's capacity: 70000 good lines leave 65535 markers.
        QCOMPARE(ws.store().markerCount(), std::min(markers, int(MarkerStore::MaxMarkers)));
    }

    // Lines past the store's room add nothing, and the import says how many there were.
    void importTellsWhatTheFullStoreLeftOut()
    {
        Workspace ws;
        onPicture(ws);
        // Leaves room for three. Of the five markers in the file the two G and the B fit, and both
        // K are left out, so the import returns 2. The comment line is not counted.
        for (int i = 0; i < MarkerStore::MaxMarkers - 3; ++i)
            ws.addMarker(MarkerClass::R, 1, 1);
        const QString name = path("more.txt");
        putFileBytes(name, "; more\r\nG 1 1\r\nG 2 2\r\nB 3 3\r\nK 4 4\r\nK 5 5\r\n");
        QCOMPARE(importMarkerText(ws, name), std::size_t(2));
        QCOMPARE(ws.store().markerCount(), MarkerStore::MaxMarkers);
        QCOMPARE(ws.store().classCount(MarkerClass::K), 0);
        // With no room left, all five lines are reported as left out.
        QCOMPARE(importMarkerText(ws, name), std::size_t(5));

        // A million lines on an empty store.
        QByteArray million;
        // Each line has 8 bytes, so the reserved 9 million are enough to build the file without
        // growing the array.
        million.reserve(9 * 1000000);
        for (int i = 0; i < 1000000; ++i)
            million += "R 10 20\n";
        putFileBytes(name, million);
        Workspace empty;
        onPicture(empty);
        QCOMPARE(importMarkerText(empty, name), std::size_t(1000000 - MarkerStore::MaxMarkers));
        QCOMPARE(empty.store().markerCount(), MarkerStore::MaxMarkers);
        // 1000000 less 65535 is 934465, the number the notice ends with.
        QCOMPARE(storeFullNotice(1000000 - MarkerStore::MaxMarkers, MarkerStore::MaxMarkers),
                 QString("Markers not added because the store is full (65535 at most): 934465"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed; QImage works without one. The
// include after it brings in the meta-object code that moc makes for a Q_OBJECT class declared in
// a source file, without which the program would not link.
QTEST_GUILESS_MAIN(MarkerTextTest)
#include "marker_text_test.moc"
