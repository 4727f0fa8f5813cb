// Every command that reads or writes a file, run from the real window against the ways the file
// system fails: a missing folder, permissions, a full disk, no descriptors left, and the file
// changed between the dialog and the command. Each failure shows one of the program's messages in
// the error box and the window goes on working; an existing target keeps every byte, a failed
// read leaves the workspace as it was and no temporary file is left behind.
#include "support/saved_file_checks.h"
#include "support/child_process.h"
#include "support/window_fixture.h"
#include "support/workspace_snapshot.h"
#include "controllers/recovery_file.h"

#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace spotra;

namespace {

enum class Command { OpenImage, OpenMask, ImportMarkers, SaveImageBmp, SaveImageJpeg, SaveMask, ExportMarkers };

enum class Fault {
    MissingFolder,       // the chosen name lies in a folder that does not exist
    MissingFile,         // (read) no file has the name
    ReadOnlyFile,        // (write) the existing target may not be written
    UnreadableFile,      // (read) the file may not be read
    ReadOnlyFolder,      // (write) a new file in a folder that may not be written
    UnreadableFolder,    // (read) the folder may not be entered
    FullDisk,            // (write) the file system holding the old target is full
    TooManyOpenFiles,    // no file descriptor is left (in a child process)
    RemovedAfterDialog,  // the file goes away after the dialog
    FolderAfterDialog,   // a folder takes the file's name after the dialog
    ReadOnlyAfterDialog, // (write) a read-only file takes the name after the dialog
    DamagedAfterDialog,  // (read a picture) a cut-off copy takes the name after the dialog
};

bool writes(Command c) { return c >= Command::SaveImageBmp; }

const char *commandName(Command c)
{
    static const char *names[] = {"open image", "open mask", "import markers", "save image as bitmap",
                                  "save image as JPEG", "save mask", "export markers"};
    return names[int(c)];
}

QString extensionOf(Command c)
{
    switch (c) {
    case Command::ImportMarkers:
    case Command::ExportMarkers:
        return QStringLiteral(".txt");
    case Command::SaveImageJpeg:
        return QStringLiteral(".jpg");
    default:
        return QStringLiteral(".bmp");
    }
}

// The faults each kind of command meets, and whether the command must then fail.
struct FaultRow {
    Fault fault;
    const char *name;
    bool fails;
};
const QList<FaultRow> readFaults = {
    {Fault::MissingFolder, "missing folder", true},          {Fault::MissingFile, "missing file", true},
    {Fault::UnreadableFile, "unreadable file", true},        {Fault::UnreadableFolder, "unreadable folder", true},
    {Fault::TooManyOpenFiles, "too many open files", true},  {Fault::RemovedAfterDialog, "removed after the dialog", true},
    {Fault::FolderAfterDialog, "folder after the dialog", true}, {Fault::DamagedAfterDialog, "cut off after the dialog", true},
};
const QList<FaultRow> writeFaults = {
    {Fault::MissingFolder, "missing folder", true},
    {Fault::ReadOnlyFile, "read-only file", true},
    {Fault::ReadOnlyFolder, "read-only folder", true},
    {Fault::FullDisk, "full disk", true},
    {Fault::TooManyOpenFiles, "too many open files", true},
    // The name is free again: the save simply makes the file.
    {Fault::RemovedAfterDialog, "removed after the dialog", false},
    {Fault::FolderAfterDialog, "folder after the dialog", true},
    {Fault::ReadOnlyAfterDialog, "read-only file after the dialog", true},
};

QAction *actionFor(const WindowFixture &w, Command c)
{
    static const char *names[] = {"openImageAction", "openMaskAction", "importMarkersAction", "saveImageAction",
                                  "saveImageAction", "saveMaskAction", "exportMarkersAction"};
    return w.action(names[int(c)]);
}

void setMode(const QString &path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

// Every name in the folder, hidden ones included: a temporary file left behind shows here.
QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A small tmpfs mounted for the life of the object; only the superuser may mount one.
class SmallDisk {
public:
    explicit SmallDisk(const QString &where)
        : m_where(QFile::encodeName(where))
    {
        QDir().mkpath(where);
        if (::geteuid() != 0)
            m_reason = QStringLiteral("mounting a small tmpfs needs the superuser; the test runs as uid %1").arg(::geteuid());
        else if (::mount("tmpfs", m_where.constData(), "tmpfs", 0, "size=256k,mode=0777") != 0)
            m_reason = QStringLiteral("a tmpfs cannot be mounted here (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
        else
            m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted && ::umount(m_where.constData()) != 0)
            ::umount2(m_where.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const QString &reason() const { return m_reason; }

    // Writes into a filler file until the file system refuses more.
    bool fill()
    {
        const int fd = ::open((m_where + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(512, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    QByteArray m_where;
    QString m_reason;
    bool m_mounted = false;
};

struct Totals {
    int faults = 0, intact = 0;
};
Totals totals;

const char *ChildVariable = "SPOTRA_FAULT_CHILD";

// The picture, markers and files a case starts from.
struct Scene {
    QString source;     // a picture the window opens first
    QString goodMask;   // a mask bitmap
    QString goodText;   // a marker text file
};

Scene makeScene(const QString &dir)
{
    Scene s{dir + QStringLiteral("/source.bmp"), dir + QStringLiteral("/good-mask.bmp"),
            dir + QStringLiteral("/good.txt")};
    QImage picture(160, 120, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 3 % 256, y * 2 % 256, (x + y) % 256));
    picture.save(s.source, "BMP");
    QImage mask(160, 120, QImage::Format_RGB888);
    mask.fill(Qt::white);
    for (int i = 0; i < 40; ++i)
        mask.setPixel(i * 4, i * 3, qRgb(255, 0, 0));
    mask.save(s.goodMask, "BMP");
    QByteArray text = "; source.bmp\r\n; Color   X   Y\r\n";
    for (int i = 0; i < 50; ++i)
        text += "RGBK"[i % 4] + QByteArray(" ") + QByteArray::number(i * 3) + ' ' + QByteArray::number(i * 2) + "\r\n";
    putFileBytes(s.goodText, text);
    return s;
}

// Opens the scene's picture in the window and puts markers of every class on it.
void setUpWindow(WindowFixture &w, const Scene &scene)
{
    w.prompts.answer(scene.source);
    actionFor(w, Command::OpenImage)->trigger();
    for (int i = 0; i < 600; ++i)
        w.ws->addMarker(AllMarkerClasses[size_t(i % 4)], i * 7 % 160, i * 13 % 120);
}

// The file a read command is given when all is well.
QString goodInput(Command c, const Scene &scene)
{
    switch (c) {
    case Command::OpenImage:
        return scene.source;
    case Command::OpenMask:
        return scene.goodMask;
    default:
        return scene.goodText;
    }
}

// The child process of the too-many-open-files rows: opens the window as the parent does, runs
// the command on target with no file descriptor to spare and prints what happened.
int runChild()
{
    const QStringList args = qEnvironmentVariable(ChildVariable).split(QLatin1Char('\n'));
    const Command command = Command(args.value(0).toInt());
    const QString dir = args.value(1), target = args.value(2);
    WindowFixture w;
    setUpWindow(w, makeScene(dir));
    // The same command fails once first, on a name in a missing folder, with descriptors to
    // spare: UndefinedBehaviorSanitizer checks a caught exception's type the first time it meets
    // it by probing memory through a pipe, which it cannot make once descriptors run out.
    w.prompts.answer(dir + QStringLiteral("/missing/warm-up") + extensionOf(command));
    actionFor(w, command)->trigger();
    w.prompts.errors.clear();

    const WorkspaceSnapshot before = WorkspaceSnapshot::of(*w.ws);
    w.prompts.answer(target);

    // A thread starting needs descriptors of its own (its event dispatcher's wake-up pipe), and
    // GLib gives up the process when it gets none. The command is what is tried here, not a thread
    // start that the machine's load happens to call for: every worker of the pool is started now
    // and kept.
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    QSemaphore started, release;
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&] {
            started.release();
            release.acquire();
        });
    started.acquire(pool->maxThreadCount());
    release.release(pool->maxThreadCount());
    pool->waitForDone();

    // Every descriptor below the limit is taken, so the next open fails with EMFILE.
    int lowestFree = 0;
    while (::fcntl(lowestFree, F_GETFD) != -1)
        ++lowestFree;
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(lowestFree);
    if (::setrlimit(RLIMIT_NOFILE, &tight) != 0) {
        printf("cannot lower RLIMIT_NOFILE\n");
        return 2;
    }
    actionFor(w, command)->trigger();
    ::setrlimit(RLIMIT_NOFILE, &old);

    for (const auto &error : std::as_const(w.prompts.errors))
        printf("error: %s\n", qPrintable(QString(error.second).replace(QLatin1Char('\n'), QLatin1String("\\n")))); // one line
    if (!writes(command))
        printf("workspace: %s\n", qPrintable(before.differenceIn(*w.ws)));
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Fault)

class FaultInjectionTest : public QObject {
    Q_OBJECT

private slots:
    void commandsMeetFaults_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("fails");
        for (Command c : {Command::OpenImage, Command::OpenMask, Command::ImportMarkers, Command::SaveImageBmp,
                          Command::SaveImageJpeg, Command::SaveMask, Command::ExportMarkers}) {
            for (const FaultRow &f : writes(c) ? writeFaults : readFaults) {
                if (f.fault == Fault::DamagedAfterDialog && c == Command::ImportMarkers)
                    continue; // a cut marker text keeps its whole lines, by design
                QTest::addRow("%s, %s", commandName(c), f.name) << c << f.fault << f.fails;
            }
        }
    }

    void commandsMeetFaults()
    {
        QFETCH(Command, command);
        QFETCH(Fault, fault);
        QFETCH(bool, fails);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Open to everyone, so an unprivileged user meets only the permission under test.
        setMode(root.path(), 0777);
        const Scene scene = makeScene(root.path());
        WindowFixture w;
        setUpWindow(w, scene);
        QCOMPARE(w.prompts.errors.size(), 0);

        const QString folder = root.path() + QStringLiteral("/case");
        QDir().mkpath(folder);
        setMode(folder, 0777);
        const QString extension = extensionOf(command);
        QString target = folder + QStringLiteral("/target") + extension;

        // What the target holds before: the old file a save must keep, the file a read is given.
        QByteArray oldBytes = writes(command) ? QByteArray("old contents that must survive\n")
                                              : fileBytes(goodInput(command, scene));
        bool hasOld = true;
        bool unprivileged = false;
        std::unique_ptr<SmallDisk> disk;

        switch (fault) {
        case Fault::MissingFolder:
            target = folder + QStringLiteral("/missing/target") + extension;
            hasOld = false;
            break;
        case Fault::MissingFile:
            hasOld = false;
            break;
        case Fault::ReadOnlyFile:
        case Fault::UnreadableFile:
            putFileBytes(target, oldBytes);
            setMode(target, fault == Fault::ReadOnlyFile ? 0444 : 0200);
            unprivileged = true;
            break;
        case Fault::ReadOnlyFolder:
            hasOld = false;
            unprivileged = true;
            break;
        case Fault::UnreadableFolder:
            putFileBytes(target, oldBytes);
            unprivileged = true;
            break;
        case Fault::FullDisk:
            disk = std::make_unique<SmallDisk>(folder);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->reason()));
            putFileBytes(target, oldBytes);
            QVERIFY2(disk->fill(), "the small disk did not fill up");
            break;
        case Fault::ReadOnlyAfterDialog:
            unprivileged = true;
            [[fallthrough]];
        default:
            putFileBytes(target, oldBytes);
            break;
        }
        const QStringList entriesBefore = entriesOf(folder);
        if (fault == Fault::ReadOnlyFolder || fault == Fault::UnreadableFolder)
            setMode(folder, fault == Fault::ReadOnlyFolder ? 0555 : 0);

        const WorkspaceSnapshot before = WorkspaceSnapshot::of(*w.ws);
        const int errorsBefore = int(w.prompts.errors.size());
        QStringList shown;
        QString childWorkspace;

        if (fault == Fault::TooManyOpenFiles) {
            QProcess child;
            QDir().mkpath(root.path() + QStringLiteral("/child"));
            startTestAsChild(child, QLatin1String(ChildVariable),
                             QStringLiteral("%1\n%2\n%3").arg(int(command)).arg(root.path() + QStringLiteral("/child"), target));
            QVERIFY(child.waitForFinished(120000));
            const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     qPrintable(QStringLiteral("the child ended with %1: %2%3")
                                    .arg(child.exitCode())
                                    .arg(output, QString::fromLocal8Bit(child.readAllStandardError()))));
            for (const QString &line : output.split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("error: ")))
                    shown << line.mid(7).replace(QLatin1String("\\n"), QLatin1String("\n"));
                else if (line.startsWith(QLatin1String("workspace: ")))
                    childWorkspace = line.mid(11);
            }
        } else {
            switch (fault) {
            case Fault::RemovedAfterDialog:
                w.prompts.afterAnswer = [&] {
                    QFile::remove(target);
                    hasOld = false;
                };
                break;
            case Fault::FolderAfterDialog:
                w.prompts.afterAnswer = [&] {
                    QFile::remove(target);
                    QDir().mkdir(target);
                };
                break;
            case Fault::ReadOnlyAfterDialog:
                w.prompts.afterAnswer = [&] {
                    QFile::remove(target);
                    oldBytes = "a read-only file put here after the dialog\n";
                    putFileBytes(target, oldBytes);
                    setMode(target, 0444);
                };
                break;
            case Fault::DamagedAfterDialog:
                w.prompts.afterAnswer = [&] {
                    QFile::remove(target);
                    putFileBytes(target, oldBytes.left(oldBytes.size() / 2));
                    oldBytes = oldBytes.left(oldBytes.size() / 2);
                };
                break;
            default:
                break;
            }
            w.prompts.answer(target);
            const auto run = [&] { actionFor(w, command)->trigger(); };
            if (unprivileged) {
                try {
                    runUnprivileged(run);
                } catch (const std::exception &e) {
                    setMode(folder, 0777);
                    QSKIP(qPrintable(QStringLiteral("cannot run as an unprivileged user: %1").arg(e.what())));
                }
            } else {
                run();
            }
            w.prompts.afterAnswer = nullptr;
            for (qsizetype i = errorsBefore; i < w.prompts.errors.size(); ++i)
                shown << w.prompts.errors[i].second;
        }
        ++totals.faults;
        setMode(folder, 0777);

        // The error box, with the program's own words, exactly when the command cannot be done.
        if (fails) {
            QVERIFY2(shown.size() == 1, qPrintable(QStringLiteral("error boxes shown: \"%1\"").arg(shown.join("\", \""))));
            QVERIFY2(isProgramMessage(shown.first()), qPrintable(QStringLiteral("not the program's message: ") + shown.first()));
            // It names the file, and on a full disk says so in words.
            QVERIFY2(shown.first().contains(target), qPrintable(shown.first()));
            if (fault == Fault::FullDisk)
                QVERIFY2(shown.first().contains(QLatin1String("No space left on device")), qPrintable(shown.first()));
        } else {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
        }

        // The old target, or what took its place, is untouched; nothing else appears beside it.
        const QFileInfo info(target);
        if (fault == Fault::FolderAfterDialog) {
            QVERIFY2(info.isDir() && entriesOf(target).isEmpty(), "the folder put in the file's place changed");
        } else if (hasOld && (fails || !writes(command))) {
            QCOMPARE(fileBytes(target), oldBytes);
            ++totals.intact;
        }
        QStringList expectedEntries = entriesBefore;
        if (fault == Fault::RemovedAfterDialog && !writes(command))
            expectedEntries.removeAll(info.fileName());
        if (!fails && writes(command) && !expectedEntries.contains(info.fileName())) {
            expectedEntries << info.fileName();
            expectedEntries.sort();
        }
        QCOMPARE(entriesOf(folder), expectedEntries);
        disk.reset();

        // A failed read changes nothing.
        if (!writes(command)) {
            VERIFY_NO_PROBLEM(fault == Fault::TooManyOpenFiles ? childWorkspace : before.differenceIn(*w.ws));
        }

        // A save that went ahead wrote what a save to a fresh name writes; and the window goes on:
        // the same command on a sound file works.
        const QString good = writes(command) ? root.path() + QStringLiteral("/afterwards") + extension
                                             : goodInput(command, scene);
        w.prompts.answer(good);
        actionFor(w, command)->trigger();
        const qsizetype expectedErrors = errorsBefore + (fault == Fault::TooManyOpenFiles ? 0 : shown.size());
        if (w.prompts.errors.size() != expectedErrors)
            QFAIL(qPrintable(QStringLiteral("the command failed again on a sound file: ") + w.prompts.errors.last().second));
        if (writes(command)) {
            QVERIFY(!fileBytes(good).isEmpty());
            if (!fails)
                QCOMPARE(fileBytes(target), fileBytes(good));
        }
        QVERIFY(w.window->isVisible());
    }

    // A study whose counts lie on a disk that fills up: stepping says why the count cannot be kept
    // and keeps the picture; Exit quits all the same, saying where the count is, and Recover last
    // count brings it back.
    void studyOnFullDisk()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.path() + QStringLiteral("/study");
        QDir().mkpath(folder);
        const Scene scene = makeScene(root.path());
        for (const char *name : {"p1.bmp", "p2.bmp"})
            QVERIFY(QFile::copy(scene.source, folder + QLatin1Char('/') + QLatin1String(name)));
        SmallDisk disk(folder + QStringLiteral("/spotra-counts"));
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY2(disk.fill(), "the small disk did not fill up");
        const QString recoveryFolder = root.path() + QStringLiteral("/recovery");
        const QString countFile = folder + QStringLiteral("/spotra-counts/p1.bmp.txt");
        {
            WindowFixture w(recoveryFolder);
            w.prompts.answer(folder);
            w.action("openFolderAction")->trigger();
            QCOMPARE(w.ws->pictureFileName(), folder + QStringLiteral("/p1.bmp"));
            for (int i = 0; i < 30; ++i)
                w.ws->addMarker(AllMarkerClasses[size_t(i % 4)], i * 5, i * 3);
            w.action("nextPictureAction")->trigger();
            QCOMPARE(w.prompts.errors.size(), 1);
            const QString stepError = w.prompts.errors.last().second;
            QVERIFY2(stepError.contains(countFile + QStringLiteral(": I/O error 28: No space left on device")),
                     qPrintable(stepError));
            QCOMPARE(w.ws->pictureFileName(), folder + QStringLiteral("/p1.bmp"));
            QCOMPARE(w.ws->store().markerCount(), 30);

            const QString recovery = w.window->findChild<RecoveryKeeper *>("recoveryKeeper")->path();
            QVERIFY(w.window->close()); // at once, the first time
            QCOMPARE(w.prompts.errors.size(), 2);
            const QString exitError = w.prompts.errors.last().second;
            QVERIFY2(exitError.contains(QStringLiteral("No space left on device")), qPrintable(exitError));
            QVERIFY2(exitError.contains(QStringLiteral("The count is kept in the recovery file ") + recovery +
                                        QStringLiteral("; Edit > Recover last count brings it back")),
                     qPrintable(exitError));
            QVERIFY(!QFile::exists(countFile));
        }
        WindowFixture again(recoveryFolder);
        again.action("recoverCountAction")->trigger();
        QVERIFY(again.prompts.errors.isEmpty());
        QCOMPARE(again.ws->pictureFileName(), folder + QStringLiteral("/p1.bmp"));
        QCOMPARE(again.ws->store().markerCount(), 30);
    }

    void cleanupTestCase()
    {
        qInfo("%d faults injected, %d existing files found intact", totals.faults, totals.intact);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runChild();
    FaultInjectionTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "fault_injection_test.moc"
