// The installed program as a desktop sees it: a staged install (DESTDIR) of the build, checked with
// Debian's own validators, and the Debian package made from it.

#include "window/program_icon.h"
#include "model/marker_class.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace spotra;

namespace {

// Constants of one file are initialised from top to bottom, so AppId must stay above the paths
// built from it. The paths have no leading slash: staged() puts the root and a slash before them,
// and the package listing is compared with them once its "./" is cut off.
const QString AppId = QStringLiteral(SPOTRA_APP_ID);
const QString LauncherPath = QStringLiteral("usr/share/applications/%1.desktop").arg(AppId);
const QString MetainfoPath = QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(AppId);
const QString ProgramPath = QStringLiteral("usr/bin/Spotra");

// The first arg() fills both places of %1, so side 16 gives the folder 16x16; the second fills in
// the application id.
QString iconPath(int side)
{
    return QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(side).arg(AppId);
}

// The installed files, the pixel checks and the package listing all draw on this list. The package
// must hold exactly the expected files, so a size added to the install has to be added here as
// well.
const QList<int> IconSides = {16, 22, 24, 32, 48, 64, 128, 256};

// The exit code stays -1 unless the program ended normally, so a test for 0 also fails for one
// that could not start, crashed or ran too long.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    QString problem; // why the program could not be run or did not end
};

// Starts the program directly, without a shell, so blanks and dollar signs in an argument reach it
// unchanged. Blocks until the program ends, for at most four minutes.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run result;
    // waitForFinished also returns false when the program could not be started; a crash does end
    // the process, hence the separate look at the exit status.
    if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit) {
        result.problem = program + QStringLiteral(": ") + process.errorString();
        // Ends a program that is still running and waits for it, so that the QProcess is not
        // destroyed while its child is alive.
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QString describe(const QString &what, const Run &r)
{
    // Both outputs go in with one arg() call: with two calls, a "%5" printed by the program would
    // be taken as the place for the second.
    return QStringLiteral("%1: %2 exit %3\n%4%5").arg(what, r.problem).arg(r.exitCode).arg(r.out, r.err);
}

// The value of key in the [Desktop Entry] group of a launcher file.
QString desktopEntryValue(const QString &launcherFile, const QString &key)
{
    QFile file(launcherFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // False until the right header is met. Other groups, such as those for extra actions, may have
    // a Name or Exec of their own, which must not be returned.
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Any header switches the flag, so leaving the group ends the search in it. A key must
        // start the line and be followed directly by "=": asking for Exec passes over TryExec, and
        // asking for Name passes over a translated Name[de]. The value is returned as written,
        // with its escapes in place.
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    // A missing file, group or key gives the same null string, which fails the comparisons with a
    // real value.
    return {};
}

} // namespace

// initTestCase installs the build once, and most tests then only read that tree. The unusual
// prefix and the package get folders of their own beside it, so the tests do not depend on each
// other's order.
class InstallTest : public QObject {
    Q_OBJECT
private:
    // Holds the staged trees and the package; the folder is removed with the test object.
    QTemporaryDir m_dir;
    QString m_root; // the staged install: DESTDIR with prefix /usr

    QString staged(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

private slots:
    // Qt Test runs this before the other tests and skips them if it fails. DESTDIR is put before
    // the prefix, so the program lands in usr/bin below m_root, while the paths written into the
    // launcher still begin with /usr.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("root"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), m_root);
        const Run install = run(QStringLiteral(SPOTRA_CMAKE),
                                {QStringLiteral("--install"), QStringLiteral(SPOTRA_BUILD_DIR), QStringLiteral("--prefix"),
                                 QStringLiteral("/usr")},
                                env);
        QVERIFY2(install.problem.isEmpty() && install.exitCode == 0, qPrintable(describe(QStringLiteral("cmake --install"), install)));
    }

    void installsProgramLauncherMetadataAndIcons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << ProgramPath;
        QTest::newRow("launcher") << LauncherPath;
        QTest::newRow("AppStream data") << MetainfoPath;
        for (int side : IconSides)
            QTest::addRow("icon %d", side) << iconPath(side);
    }
    void installsProgramLauncherMetadataAndIcons()
    {
        QFETCH(QString, path);
        const QFileInfo file(staged(path));
        QVERIFY2(file.isFile(), qPrintable(path));
        QVERIFY(file.size() > 0);
        // Compared both ways: the program must be executable, and a launcher, metadata file or
        // icon must not be.
        QCOMPARE(file.isExecutable(), path == ProgramPath);
    }

    void launcherPassesValidator()
    {
        const Run check = run(QStringLiteral("desktop-file-validate"), {staged(LauncherPath)});
        QVERIFY2(check.problem.isEmpty() && check.exitCode == 0, qPrintable(describe(QStringLiteral("desktop-file-validate"), check)));
        // Hints and warnings are printed even when the file passes; there should be none.
        QVERIFY2(check.out.trimmed().isEmpty() && check.err.trimmed().isEmpty(), qPrintable(check.out + check.err));
    }

    void launcherStartsInstalledProgramWithOneFile()
    {
        const QString launcher = staged(LauncherPath);
        const QString exec = desktopEntryValue(launcher, QStringLiteral("Exec"));
        // The program by its full installed path, then the one local file chosen ("Open with").
        QCOMPARE(exec, QStringLiteral("/usr/bin/Spotra %f"));
        QCOMPARE(desktopEntryValue(launcher, QStringLiteral("TryExec")), QStringLiteral("/usr/bin/Spotra"));
        // Takes the part of Exec before the first blank, /usr/bin/Spotra, and looks for it below
        // the staged root. The path starts with a slash, so m_root is put before it directly and
        // not through staged().
        QVERIFY(QFileInfo(m_root + exec.section(QLatin1Char(' '), 0, 0)).isExecutable());
        QCOMPARE(desktopEntryValue(launcher, QStringLiteral("Icon")), AppId);
        QCOMPARE(desktopEntryValue(launcher, QStringLiteral("Name")), QStringLiteral("Spotra"));
        // The list may close with a semicolon; the empty part after it is dropped, as it would
        // fail the image/ check below.
        const QStringList types = desktopEntryValue(launcher, QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Every picture type the program opens is offered under "Open with".
        for (const char *type : {"image/bmp", "image/jpeg", "image/png", "image/tiff"})
            QVERIFY2(types.contains(QLatin1String(type)), qPrintable(types.join(' ')));
        // The other direction: no type outside image/ may be claimed, or the program would be
        // offered for files that are not pictures.
        for (const QString &type : types)
            QVERIFY2(type.startsWith(QLatin1String("image/")), qPrintable(type));
    }

    // A prefix with blanks and shell characters, as a home folder may have: the launcher quotes
    // the program as the Desktop Entry rules say, so the validator still passes it.
    void launcherQuotesUnusualPrefix()
    {
        const QString prefix = QStringLiteral("/opt/my programs $1 (new)");
        // A root of its own keeps this install apart from the one the other tests read.
        const QString root = m_dir.filePath(QStringLiteral("unusual"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), root);
        const Run install = run(QStringLiteral(SPOTRA_CMAKE),
                                {QStringLiteral("--install"), QStringLiteral(SPOTRA_BUILD_DIR), QStringLiteral("--prefix"), prefix}, env);
        QVERIFY2(install.problem.isEmpty() && install.exitCode == 0, qPrintable(describe(QStringLiteral("cmake --install"), install)));
        const QString launcher = root + prefix + QStringLiteral("/share/applications/") + AppId + QStringLiteral(".desktop");
        const Run check = run(QStringLiteral("desktop-file-validate"), {launcher});
        QVERIFY2(check.problem.isEmpty() && check.exitCode == 0 && (check.out + check.err).trimmed().isEmpty(),
                 qPrintable(describe(QStringLiteral("desktop-file-validate"), check)));
        // TryExec is a plain path and takes no quotes, unlike Exec below.
        QCOMPARE(desktopEntryValue(launcher, QStringLiteral("TryExec")), prefix + QStringLiteral("/bin/Spotra"));
        QVERIFY(QFileInfo(root + prefix + QStringLiteral("/bin/Spotra")).isExecutable());
        // The file itself holds two backslashes before $1. Reading the value as a desktop entry
        // string turns them into one, and the quoting rule of Exec then turns backslash and dollar
        // into a plain dollar, which gives the prefix back. The helper returns the raw text, so
        // both are expected here.
        QCOMPARE(desktopEntryValue(launcher, QStringLiteral("Exec")), QStringLiteral("\"/opt/my programs \\\\$1 (new)/bin/Spotra\" %f"));
    }

    void metadataPassesValidator()
    {
        // With --no-net the links are not fetched, so the result does not depend on a connection;
        // --strict makes warnings fail the check too.
        const Run check = run(QStringLiteral("appstreamcli"),
                              {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--strict"), staged(MetainfoPath)});
        QVERIFY2(check.problem.isEmpty() && check.exitCode == 0, qPrintable(describe(QStringLiteral("appstreamcli validate"), check)));
    }

    void metadataNamesLauncherAndScreenshot()
    {
        QFile file(staged(MetainfoPath));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString id, launchable, screenshot, description;
        // Takes elements by name at any depth. For a repeated id, launchable or image the last one
        // counts; for paragraphs the first one that has text.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.name();
            if (name == QLatin1String("id"))
                id = xml.readElementText();
            else if (name == QLatin1String("launchable"))
                launchable = xml.readElementText();
            else if (name == QLatin1String("image"))
                screenshot = xml.readElementText();
            else if (name == QLatin1String("p") && description.isEmpty())
                description = xml.readElementText().simplified();
        }
        // atEnd() is also true after an error, so the loop may have stopped early. This check
        // comes first to report broken XML as such and not as a missing value. readElementText
        // raises an error as well if it meets a child element.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(id, AppId);
        // The metadata names the launcher by its file name alone, without the folder.
        QCOMPARE(launchable, QFileInfo(LauncherPath).fileName());
        QVERIFY2(screenshot.startsWith(QLatin1String("https://")) && screenshot.endsWith(QLatin1String(".png")), qPrintable(screenshot));
        QVERIFY2(description.startsWith(QLatin1String("Spotra is a desktop program for counting objects")), qPrintable(description));
    }

    void iconsAreTheProgramIconAtTheirSizes_data()
    {
        QTest::addColumn<int>("side");
        for (int side : IconSides)
            QTest::addRow("%d", side) << side;
    }
    void iconsAreTheProgramIconAtTheirSizes()
    {
        QFETCH(int, side);
        QImage icon(staged(iconPath(side)));
        QVERIFY2(!icon.isNull(), qPrintable(iconPath(side)));
        QCOMPARE(icon.size(), QSize(side, side));
        // One format for all, so the colours and the comparison of whole images below do not
        // depend on how the PNG was stored.
        icon = icon.convertToFormat(QImage::Format_ARGB32);
        // One marker of each class, R G over B K, on a transparent square.
        const int q = side / 4;
        // Indexed by classIndex, so the order here must follow it. For side 32, q is 8 and the
        // centres are (8,8), (24,8), (8,24) and (24,24); for side 22 the division rounds down to
        // 5, giving 5 and 15.
        const QPoint centres[] = {{q, q}, {3 * q, q}, {q, 3 * q}, {3 * q, 3 * q}};
        for (MarkerClass c : AllMarkerClasses)
            QCOMPARE(icon.pixel(centres[classIndex(c)]), classColor(c));
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(side - 1, side - 1)), 0);
        // At this size the whole picture is compared with the icon the running program makes; the
        // other sizes are checked at the centres and two corners.
        if (side == 32) {
            const QImage window = programIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(icon, window);
        }
    }

    void installedProgramAnswersVersion()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the program start where there is no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Run version = run(staged(ProgramPath), {QStringLiteral("--version")}, env);
        QVERIFY2(version.problem.isEmpty() && version.exitCode == 0, qPrintable(describe(QStringLiteral("Spotra --version"), version)));
        QCOMPARE(version.out.trimmed(), QStringLiteral("Spotra " SPOTRA_VERSION));
    }

    void packageHoldsTheInstalledFilesAndDependencies()
    {
        const QString packageDir = m_dir.filePath(QStringLiteral("package"));
        const Run cpack = run(QStringLiteral(SPOTRA_CPACK),
                              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                               QStringLiteral(SPOTRA_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), packageDir});
        QVERIFY2(cpack.problem.isEmpty() && cpack.exitCode == 0, qPrintable(describe(QStringLiteral("cpack"), cpack)));
        const QStringList debs = QDir(packageDir).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // Must hold before first() is called below, which needs a list that is not empty.
        QCOMPARE(debs.size(), 1);
        const QString deb = QDir(packageDir).filePath(debs.first());

        // The package's files: exactly the staged install's, executables marked so, owned by root.
        const Run contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
        QVERIFY2(contents.problem.isEmpty() && contents.exitCode == 0, qPrintable(describe(QStringLiteral("dpkg-deb -c"), contents)));
        QStringList files;
        for (const QString &line : contents.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A line has mode, owner, size, date, time and path. A path with a blank or a symbolic
            // link with its target would give more than six fields and fail here.
            QVERIFY2(fields.size() == 6 && fields[1] == QLatin1String("root/root"), qPrintable(line));
            // Folders are listed too, but the comparison is about files.
            if (fields[0].startsWith(QLatin1Char('d')))
                continue;
            const QString path = fields[5].mid(2); // after "./"
            files.append(path);
            QCOMPARE(fields[0], path == ProgramPath ? QStringLiteral("-rwxr-xr-x") : QStringLiteral("-rw-r--r--"));
        }
        QStringList expected = {ProgramPath, LauncherPath, MetainfoPath};
        for (int side : IconSides)
            expected.append(iconPath(side));
        // Sorted on both sides, so the order in the archive does not matter; a missing, extra or
        // doubled file still shows.
        files.sort();
        expected.sort();
        QCOMPARE(files, expected);

        // A failed call gives an empty string, which the checks below do not accept for the name,
        // the version, the dependencies or the description.
        const auto field = [&](const QString &name) {
            const Run r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, name});
            return r.exitCode == 0 ? r.out.trimmed() : QString();
        };
        QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("spotra"));
        QCOMPARE(field(QStringLiteral("Version")), QStringLiteral(SPOTRA_VERSION));
        // Taken from the machine that runs the test, so the check is not tied to one processor
        // type.
        QCOMPARE(field(QStringLiteral("Architecture")), run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).out.trimmed());
        // The libraries the program links (from dpkg-shlibdeps) and the display plug-ins it loads.
        const QString depends = field(QStringLiteral("Depends"));
        // A name must follow the start or a comma and be followed by a version in brackets, a
        // comma or the end, so a longer package name that merely contains it does not count.
        // Escaping keeps the plus signs of libstdc++6 literal.
        for (const char *package : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libjpeg62-turbo", "libtiff6", "libpng16-16", "qt6-qpa-plugins"})
            QVERIFY2(depends.contains(QRegularExpression(QStringLiteral("(^|, )%1( \\(|,|$)").arg(QRegularExpression::escape(QLatin1String(package))))),
                     qPrintable(QStringLiteral("%1 missing from Depends: %2").arg(QLatin1String(package), depends)));
        QVERIFY2(!field(QStringLiteral("Description")).isEmpty(), "no description");
    }
};

// Not the GUILESS variant: programIcon().pixmap() needs a GUI application object.
QTEST_MAIN(InstallTest)
#include "install_test.moc"
