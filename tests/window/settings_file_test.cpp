/*
 * Checks what a window makes of its settings file, whatever kind of thing stands at that path. The
 * program plays two parts: started plainly it runs the tests, and started with the variable
 * ChildVariable names it opens one window, prints how many recent entries it has and ends. The
 * parent lays out a configuration folder, points the child at it through XDG_CONFIG_HOME, waits,
 * then compares the printed line and what is left on disk. The list test needs no child and calls
 * settingsList directly.
 */
#include "support/window_fixture.h"
#include "support/child_process.h"
#include "controllers/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace spotra;

namespace {

const char *const ChildVariable = "SPOTRA_SETTINGS_CHILD";

// The child: a window starts as the program's does (its recent list filled, its place restored),
// tells how many recent entries its menu holds, and closes (which writes its place).
int runWindowChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    int entries = -1;
    {
        WindowFixture w;
        w.window->restoreWindowPlacement();
        entries = int(w.window->findChild<QMenu *>(QStringLiteral("recentMenu"))->actions().size());
        w.window->close();
    }
    // The parent compares the whole output with this line, so the child may print nothing else to
    // standard output. It comes after the block, once the window is closed and destroyed.
    std::printf("recent %d\n", entries);
    return 0;
}

// Writes the settings file with this many recent entries, /pictures/0.jpg first.
void putRecentEntries(const QString &path, int count)
{
    // QSettings reads an INI value with unquoted commas as a list; a count of 1 would give a plain
    // string instead.
    QByteArray text = "[General]\nrecent=";
    for (int i = 0; i < count; ++i)
        text += (i ? ", " : "") + QByteArray("/pictures/") + QByteArray::number(i) + ".jpg";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text + "\n");
}

} // namespace

// The settings file as the user's configuration folder holds it, read by a real window in a program
// of its own (so that nothing of this one's settings is cached).
class SettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    void startsWhateverTheFileIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("kept"); // the file is left as it was
        QTest::newRow("ordinary file, read and written") << "three" << 3 << false;
        QTest::newRow("none yet") << "none" << 0 << false;
        QTest::newRow("many entries, trimmed on read") << "many" << MainWindow::RecentLimit << false;
        // Ten times the entries of the row above: 20000 are read and cut to the limit, 200000 are
        // not read at all, so none are shown.
        QTest::newRow("far too large, not read") << "huge" << 0 << true;
        QTest::newRow("FIFO, neither read nor replaced") << "fifo" << 0 << true;
        QTest::newRow("folder") << "folder" << 0 << true;
        // The device is /dev/zero, which has no end, so reading all of it would never return.
        QTest::newRow("link to a device") << "device" << 0 << true;
    }
    void startsWhateverTheFileIs()
    {
        QFETCH(QString, kind);
        QFETCH(int, shown);
        QFETCH(bool, kept);
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath("Spotra"));
        const QString path = config.filePath("Spotra/Spotra.conf");
        if (kind == "three")
            putRecentEntries(path, 3);
        else if (kind == "many")
            putRecentEntries(path, 20000); // about 400 KB
        else if (kind == "huge")
            putRecentEntries(path, 200000);
        else if (kind == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir(config.path()).mkpath("Spotra/Spotra.conf"));
        else if (kind == "device")
            QVERIFY(QFile::link("/dev/zero", path));
        const QFileInfo before(path);
        const qint64 sizeBefore = before.exists() ? before.size() : -1;

        QProcess child;
        QProcessEnvironment configHome;
        configHome.insert("XDG_CONFIG_HOME", config.path());
        startTestAsChild(child, QString::fromLatin1(ChildVariable), "1", configHome);
        QVERIFY(child.waitForStarted());
        if (!child.waitForFinished(60000)) {
            // A reader blocked on the FIFO is let go by a writer; either way the child ends here.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK the open fails at once when nobody is reading the FIFO, so the test
            // itself does not hang here.
            if (fd >= 0)
                ::close(fd);
            child.kill();
            child.waitForFinished();
            QFAIL("the window did not start within a minute");
        }
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), QString("recent %1").arg(shown));

        const QFileInfo after(path);
        if (kept) {
            QCOMPARE(after.isFile(), before.isFile());
            QCOMPARE(after.isDir(), before.isDir());
            QCOMPARE(after.isSymLink(), before.isSymLink());
            // A FIFO that had been deleted would pass the three comparisons above, being neither
            // file, folder nor link, so its type is asked for directly.
            if (kind == "fifo") {
                struct stat st {};
                QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
                QVERIFY(S_ISFIFO(st.st_mode));
            }
            if (before.isFile())
                QCOMPARE(after.size(), sizeBefore);
        } else {
            // The window's place was written into the user's own file.
            QVERIFY(after.isFile());
            QVERIFY(QFile(path).open(QIODevice::ReadOnly));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The prepared files hold only the recent list, so this key shows that the child wrote
            // to the file, or made it where there was none.
            QVERIFY(file.readAll().contains("geometry"));
        }
    }

    void listsAreTrimmedOnRead_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one entry reads as a string") << QVariant("/a.jpg") << QStringList{"/a.jpg"};
        QTest::newRow("within the limit") << QVariant(QStringList{"/a", "/b"}) << QStringList{"/a", "/b"};
        QTest::newRow("beyond the limit, the first ones")
            << QVariant(QStringList{"/1", "/2", "/3", "/4", "/5"}) << QStringList{"/1", "/2", "/3"};
        QTest::newRow("empty entries dropped") << QVariant(QStringList{"", "/a", ""}) << QStringList{"/a"};
        QTest::newRow("nothing") << QVariant() << QStringList{};
    }
    void listsAreTrimmedOnRead()
    {
        QFETCH(QVariant, value);
        QFETCH(QStringList, expected);
        // The expected lists in the rows assume this limit of 3.
        QCOMPARE(settingsList(value, 3), expected);
    }
};

int main(int argc, char **argv)
{
    // The part is chosen before anything else: the child makes its own QApplication, of which a
    // process may hold only one, and must not run the tests, or it would start children in turn.
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runWindowChild(argc, argv);
    QApplication app(argc, argv);
    SettingsFileTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "settings_file_test.moc"
