#include "controllers/recent_list.h"
#include "core/native_name.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace spotra;

namespace {

// A recent list kept in a settings file of a temporary folder.
struct Fixture {
    QTemporaryDir dir;
    QString settingsPath = dir.filePath("settings.conf");
    RecentList recent{[this] { return std::make_unique<QSettings>(settingsPath, QSettings::IniFormat); }};

    QString put(const QString &name)
    {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        return file.fileName();
    }
};

} // namespace

class RecentListTest : public QObject {
    Q_OBJECT

private slots:
    // Newest first, each path once, at most Limit of them, as clean absolute paths; kept in the file.
    void newestFirstOnceEach()
    {
        Fixture f;
        QCOMPARE(f.recent.entries(), QStringList());
        const QString a = f.put("a.bmp"), b = f.put("b.bmp");
        f.recent.add(a);
        f.recent.add(b);
        f.recent.add(a);
        QCOMPARE(f.recent.entries(), QStringList({a, b}));
        f.recent.add(f.dir.path() + "/./sub/../b.bmp");
        QCOMPARE(f.recent.entries(), QStringList({b, a}));
        for (int i = 0; i < RecentList::Limit + 3; ++i)
            f.recent.add(f.dir.filePath(QString("p%1.bmp").arg(i)));
        const QStringList entries = f.recent.entries();
        QCOMPARE(entries.size(), RecentList::Limit);
        QCOMPARE(entries.first(), f.dir.filePath(QString("p%1.bmp").arg(RecentList::Limit + 2)));
        // Read back by another list on the same file.
        RecentList again([&] { return std::make_unique<QSettings>(f.settingsPath, QSettings::IniFormat); });
        QCOMPARE(again.entries(), entries);
    }

    // A name whose bytes are not UTF-8 would come back from the settings file as another name.
    void nameThatIsNotUtf8IsNotKept()
    {
        Fixture f;
        const QString plain = f.put("plain.bmp");
        f.recent.add(plain);
        f.recent.add(nameFromNative(QFile::encodeName(f.dir.path()) + "/caf\xe9.bmp"));
        QCOMPARE(f.recent.entries(), QStringList({plain}));
    }

    // An entry says what it names now; one no longer there leaves the list.
    void entriesAsTheyAreNow()
    {
        Fixture f;
        const QString picture = f.put("a.bmp");
        QDir().mkpath(f.dir.filePath("study"));
        const QString folder = f.dir.filePath("study");
        f.recent.add(picture);
        f.recent.add(folder);
        QVERIFY(f.recent.entryAt(folder) == RecentList::Entry::Folder);
        QVERIFY(f.recent.entryAt(picture) == RecentList::Entry::Picture);
        QVERIFY(QFile::remove(picture));
        QVERIFY(!f.recent.entryAt(picture));
        QCOMPARE(f.recent.entries(), QStringList({folder}));
        QCOMPARE(RecentList::entryGone(picture).message(),
                 picture + " is no longer there; it has been removed from the recent list");
    }
};

QTEST_GUILESS_MAIN(RecentListTest)
#include "recent_list_test.moc"
