/*
 * Compares the system-specific file and memory calls with their plain counterparts on real
 * temporary files, and checks fixed results where the two are meant to differ. Gathered writes go
 * through a helper that resumes after short writes, so the file's bytes can be compared whatever
 * each call managed to write. The memory test works on an anonymous mapping and looks at its
 * contents after the advice and the faulting in.
 */
#include "core/platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace spotra;

namespace {

using WriteGathered = ssize_t (*)(int, const iovec *, int);

// Writes the pieces whole through write, going on after short writes as the file writer does.
bool writeAll(WriteGathered write, int fd, std::vector<QByteArray> pieces)
{
    // Index of the first piece not yet written whole. The pieces are the function's own copies, so
    // they can be shortened from the front as bytes go out.
    size_t next = 0;
    while (next < pieces.size()) {
        // Built anew each round, since removing bytes from a piece changes its length and may
        // change where its data lies.
        std::vector<iovec> batch;
        for (size_t i = next; i < pieces.size(); ++i)
            batch.push_back({pieces[i].data(), size_t(pieces[i].size())});
        ssize_t written = write(fd, batch.data(), int(batch.size()));
        if (written < 0)
            return false;
        // Spreads the count over the pieces. If 8 bytes of "", "first,", and the long run of x
        // were written, the empty piece takes 0, "first," takes 6, and the run loses 2 and stays
        // next.
        while (written > 0 && next < pieces.size()) {
            const ssize_t step = std::min<ssize_t>(written, pieces[next].size());
            pieces[next].remove(0, step);
            written -= step;
            if (pieces[next].isEmpty())
                ++next;
        }
        // The loop above stops as soon as the count is used up, which may be just before empty
        // pieces. Left there, they would make a write of 0 bytes that moves nothing forward, and
        // the outer loop would not end.
        while (next < pieces.size() && pieces[next].isEmpty())
            ++next;
    }
    return true;
}

// A file that cannot be opened reads as empty, which fails the comparisons here because they
// expect some text.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    // The system's way and the plain way leave the same bytes in the file.
    void gatheredWritesLeaveThePiecesInOrder_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("system") << false;
        QTest::newRow("plain") << true;
    }
    void gatheredWritesLeaveThePiecesInOrder()
    {
        QFETCH(bool, plain);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pieces"));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // Empty pieces at the front and in the middle must neither add bytes nor stop the writing.
        const std::vector<QByteArray> pieces{"", "first,", QByteArray(100000, 'x'), "", ",last"};
        QVERIFY(writeAll(plain ? &platform::plain::writeGathered : &platform::writeGathered, fd, pieces));
        ::close(fd);
        QCOMPARE(fileBytes(path), QByteArray("first,") + QByteArray(100000, 'x') + ",last");
    }

    // Both ways answer alike for files and folders of every mode.
    void accessAsTheEffectiveUserAgrees()
    {
        QTemporaryDir dir;
        const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("file")));
        // The temporary QFile creates the file and closes it again at the end of the statement.
        QVERIFY(QFile(QString::fromUtf8(file)).open(QIODevice::WriteOnly));
        const QByteArray missing = QFile::encodeName(dir.filePath(QStringLiteral("missing")));
        const QByteArray folder = QFile::encodeName(dir.path());
        // The two ways are compared with each other and not with a fixed answer, because that
        // depends on who runs the test: root may read a file of mode 0000.
        for (mode_t mode : {0000, 0400, 0600, 0700, 0755}) {
            QCOMPARE(::chmod(file.constData(), mode), 0);
            for (int ask : {R_OK, W_OK, X_OK, R_OK | X_OK, W_OK | X_OK})
                QCOMPARE(platform::effectiveUserMay(file, ask), platform::plain::effectiveUserMay(file, ask));
        }
        for (int ask : {R_OK, W_OK | X_OK}) {
            QCOMPARE(platform::effectiveUserMay(missing, ask), false);
            QCOMPARE(platform::plain::effectiveUserMay(missing, ask), false);
            QCOMPARE(platform::effectiveUserMay(folder, ask), true);
            QCOMPARE(platform::plain::effectiveUserMay(folder, ask), true);
        }
    }

    // A rename that never replaces: the name taken stays as it was; the plain way says it cannot
    // promise that, so the caller looks first.
    void renameNeverReplaces()
    {
        QTemporaryDir dir;
        const QByteArray from = QFile::encodeName(dir.filePath(QStringLiteral("from")));
        const QByteArray to = QFile::encodeName(dir.filePath(QStringLiteral("to")));
        QFile f(QString::fromUtf8(from)), t(QString::fromUtf8(to));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("moving") == 6);
        f.close();
        QVERIFY(t.open(QIODevice::WriteOnly) && t.write("there") == 5);
        t.close();
        // Cleared first, so an error left by an earlier call is not taken for this one's.
        errno = 0;
        const int done = platform::renameWithoutReplacing(from, to);
        // Kept at once, as reading the file below may change errno.
        const int error = errno;
        QCOMPARE(fileBytes(QString::fromUtf8(to)), QByteArray("there"));
        // The target was checked before this, so it must be untouched even where the call is not
        // supported. A return of 0 does not skip; it fails the next check.
        if (done != 0 && (error == ENOSYS || error == EINVAL))
            QSKIP("this system or file system cannot rename without replacing");
        QCOMPARE(done, -1);
        QCOMPARE(error, EEXIST);
        QVERIFY(QFile::remove(QString::fromUtf8(to)));
        QCOMPARE(platform::renameWithoutReplacing(from, to), 0);
        QCOMPARE(fileBytes(QString::fromUtf8(to)), QByteArray("moving"));
        QVERIFY(!QFile::exists(QString::fromUtf8(from)));

        // The name "from" is free by now, so the refusal cannot come from a name already taken.
        errno = 0;
        QCOMPARE(platform::plain::renameWithoutReplacing(to, from), -1);
        QCOMPARE(errno, ENOSYS);
        QVERIFY(QFile::exists(QString::fromUtf8(to)));
    }

    // A held file stays reachable through its descriptor after its name goes.
    void heldFileOutlivesItsName_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("system") << false;
        QTest::newRow("plain") << true;
    }
    void heldFileOutlivesItsName()
    {
        QFETCH(bool, plain);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("held"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
        file.close();
        const QByteArray native = QFile::encodeName(path);
        const int fd = plain ? platform::plain::holdFile(native) : platform::holdFile(native);
        QVERIFY(fd >= 0);
        struct stat before;
        QCOMPARE(::fstat(fd, &before), 0);
        QVERIFY(QFile::remove(path));
        struct stat after;
        QCOMPARE(::fstat(fd, &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        // No name is left, yet the same inode with its 4 bytes is still there, kept by the
        // descriptor alone.
        QCOMPARE(after.st_nlink, nlink_t(0));
        QCOMPARE(after.st_size, off_t(4));
        ::close(fd);
        QCOMPARE(platform::holdFile(native), -1);
    }

    // Pages advised into huge pages and faulted in ahead keep what was written and read as zero
    // where nothing was.
    void advisedPagesKeepTheirBytes()
    {
        // 8 MiB, so that whole 2 MiB huge pages fit in wherever the mapping starts.
        constexpr std::size_t Length = std::size_t(8) << 20;
        void *mapped = ::mmap(nullptr, Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(mapped != MAP_FAILED);
        auto *bytes = static_cast<unsigned char *>(mapped);
        // Written before the advice, so the faulting in meets a page that already has contents to
        // preserve.
        std::memset(bytes, 0x5A, 4096);
        platform::adviseHugePages(bytes, Length);
        platform::populateForWriting(bytes, Length); // where the system cannot, nothing changes
        // Results are gathered in flags and checked after munmap, because a failing QVERIFY
        // returns at once and would leave the mapping behind.
        bool kept = true;
        for (std::size_t i = 0; i < 4096; ++i)
            kept = kept && bytes[i] == 0x5A;
        bool zero = true;
        // A step of 997 touches each later stretch of 4096 bytes at least four times.
        for (std::size_t i = 4096; i < Length; i += 997)
            zero = zero && bytes[i] == 0;
        ::munmap(mapped, Length);
        QVERIFY(kept);
        QVERIFY(zero);
    }
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "platform_test.moc"
