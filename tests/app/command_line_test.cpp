/*
 * Checks the command line from two sides. Some tests call the argument functions inside this
 * process and compare the resulting window with one driven through the menu; others start the
 * built program and read its exit code, standard output and standard error. initTestCase writes
 * the pictures and marker files they share into a temporary folder and makes it the current one,
 * so relative names in the rows resolve there. The expected numbers in the rows follow from those
 * files, so a change to a file there has to be carried into the rows.
 */
#include "app/command_line.h"
#include "controllers/recovery_file.h"
#include "controllers/settings_file.h"
#include "controllers/study.h"
#include "core/native_name.h"
#include "support/checks.h"
#include "support/fixtures.h"
#include "support/saved_file_checks.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace spotra;

// A picture named on the command line: which file it names, that it opens exactly as
// File > Open image opens that file (picture, title, error box, the name the dialog proposes next),
// and what the program answers in the terminal.
class CommandLineTest : public QObject {
    Q_OBJECT
private:
    // Holds the files of all tests; Qt deletes the folder with this object.
    QTemporaryDir m_dir;
    QString m_startFolder;
    // Cleaned, because the tests compare these names as text with names the program has cleaned
    // itself.
    QString path(const QString &name) const { return QDir::cleanPath(m_dir.filePath(name)); }

    // The program started as from a terminal on a machine without a display, in the locale (by
    // default one the program has no translation for).
    struct Answer {
        // The defaults describe a program that did not end: -1 matches no exit code expected in
        // the rows, which are 0 or 1.
        bool ended = false;
        int exitCode = -1;
        QString out, err;
    };
    // Runs the program to its end and collects what it printed. A run that hangs or cannot be
    // started comes back with ended false and no output, so callers check ended before the rest.
    static Answer runWithoutDisplay(const QStringList &arguments, const QString &locale = "C.UTF-8",
                                    const QString &programFile = SPOTRA_PROGRAM)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables no display is named and the language hangs on LC_ALL alone.
        // LANGUAGE has to go as well, since it can outrank LC_ALL when a translation is chosen.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LANG"})
            env.remove(name);
        env.insert("LC_ALL", locale);
        program.setProcessEnvironment(env);
        program.start(programFile, arguments);
        Answer answer;
        // False after a minute, and also when the program could not be started.
        answer.ended = program.waitForFinished(60000);
        if (!answer.ended) {
            // Waiting after the kill lets the process end before its QProcess object is destroyed.
            program.kill();
            program.waitForFinished();
            return answer;
        }
        // A crash has no exit code of its own, so it is reported as -1 and fails any comparison
        // with 0 or 1.
        answer.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        answer.out = QString::fromLocal8Bit(program.readAllStandardOutput());
        answer.err = QString::fromLocal8Bit(program.readAllStandardError());
        return answer;
    }

    // Discs 12 pixels across at these centres, of colour disc on ground.
    static QList<QPoint> discCentres() { return {{30, 30}, {90, 40}, {50, 95}}; }
    static QImage discs(QRgb ground, QRgb disc)
    {
        QImage picture(130, 130, QImage::Format_RGB32);
        picture.fill(ground);
        // A pixel belongs to the disc when x * x + y * y <= 36: offset (6, 0) gives 36 and is
        // painted, (5, 4) gives 41 and is not. With centres from 30 to 95 the painted pixels stay
        // between 24 and 101, inside the 130 pixels of the picture.
        for (QPoint c : discCentres())
            for (int y = -6; y <= 6; ++y)
                for (int x = -6; x <= 6; ++x)
                    if (x * x + y * y <= 36)
                        picture.setPixel(c + QPoint(x, y), disc);
        return picture;
    }

private slots:
    // QtTest runs this once before the other tests and their _data functions, so the rows can
    // already use path() and the files written here.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The size matters to the rows for --propose: half of the shorter side, 30, is the 15
        // named there as the largest diameter.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        QVERIFY(picture.save(path("small.bmp"), "BMP"));
        QVERIFY(picture.save(path("small.jpg"), "JPEG", 95));
        QVERIFY(picture.save(path(QString::fromUtf8("été 1.jpg")), "JPEG", 95));
        putFileBytes(path("text.bmp"), "this is no picture\n");
        // The text starts with "th", bytes 0x74 0x68, which the expected JPEG error for this file
        // quotes.
        putFileBytes(path("text.png"), "this is no picture\n");
        putFileBytes(path("cut short.jpg"), fixtureBytes("truncated.jpg"));
        putFileBytes(path("count.txt"), "R 10 20\r\n");
        // Against second.txt the first R markers are 2 pixels apart, (10, 10) and (12, 10), and
        // the other two are 15 apart, (30, 10) and (45, 10). Radius 10 therefore pairs one R and
        // radius 15 both. G stands in this file alone and K in the other alone, which gives one
        // missed and one extra marker.
        putFileBytes(path("reference.txt"), "; first count\r\n; Color   X   Y\r\nR 10 10\r\nR 30 10\r\nG 50 50\r\n");
        putFileBytes(path("second.txt"), "; second count\r\n; Color   X   Y\r\nR 12 10\r\nR 45 10\r\nK 0 0\r\n");
        // Crowded counts: 10000 markers 3 pixels apart, and the same 1 pixel to the right.
        QByteArray crowd, shifted;
        // k runs through 100 rows of 100: k = 205 gives x = 3 * 5 = 15 and y = 3 * 2 = 6. The
        // line's end, with y and the line break, is the same in both files.
        for (int k = 0; k < 10000; ++k) {
            const QByteArray y = ' ' + QByteArray::number(3 * (k / 100)) + "\r\n";
            crowd += "R " + QByteArray::number(3 * (k % 100)) + y;
            shifted += "R " + QByteArray::number(3 * (k % 100) + 1) + y;
        }
        putFileBytes(path("crowd.txt"), crowd);
        putFileBytes(path("crowd shifted.txt"), shifted);
        putFileBytes(path("malformed.txt"), "R 1 2\r\nG one 2\r\n");
        // A folder with a picture's ending: it serves the relative name with dots and the
        // comparison that is given a folder.
        QVERIFY(QDir(m_dir.path()).mkdir("folder.jpg"));
        QVERIFY(discs(qRgb(20, 20, 20), qRgb(230, 230, 230)).save(path("bright discs.bmp"), "BMP"));
        QVERIFY(discs(qRgb(240, 240, 240), qRgb(40, 40, 40)).save(path("dark discs.bmp"), "BMP"));
        // Red differs between disc and ground, 220 against 0, while blue is 0 everywhere; a search
        // in the blue channel thus has nothing to find.
        QVERIFY(discs(qRgb(0, 0, 0), qRgb(220, 0, 0)).save(path("red discs.bmp"), "BMP"));
        // Relative names are taken against the current folder.
        m_startFolder = QDir::currentPath();
        // The programs started by the tests inherit this folder too, so short names in their
        // arguments mean the files written above.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanupTestCase()
    {
        // Leaves the temporary folder before it is deleted with m_dir.
        QDir::setCurrent(m_startFolder);
        // Qt lists no name that is not UTF-8, so its temporary folder cannot remove this one.
        ::unlink(rawPicture().constData());
    }

    // The bytes of a picture whose name is not UTF-8 (a Latin-1 "é"), made once.
    QByteArray rawPicture() const { return QFile::encodeName(m_dir.path()) + "/disc\xe9s.bmp"; }
    // Being a void private slot without arguments, this is also run by QtTest as a test of its
    // own. The check for the file lets it be called again without harm, and each test that needs
    // the picture calls it, so such a test can be run alone.
    void putRawPicture()
    {
        if (::access(rawPicture().constData(), F_OK) == 0)
            return;
        // Qt's file functions take a name as text, which cannot carry the lone byte 0xE9. The copy
        // is written under a plain name and then renamed by the C function, which takes bytes.
        putFileBytes(path("raw.bmp"), fileBytes(path("bright discs.bmp")));
        QCOMPARE(::rename(QFile::encodeName(path("raw.bmp")).constData(), rawPicture().constData()), 0);
    }

    // --propose on a name that is not UTF-8 (given as its bytes, as a shell gives it) finds the
    // picture and names it by its bytes in the marker text's first line.
    void proposesOnANameThatIsNotUtf8()
    {
        putRawPicture();
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The same variables as in runWithoutDisplay; the two lists have to be kept in step.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LANG"})
            env.remove(name);
        env.insert("LC_ALL", "C.UTF-8");
        program.setProcessEnvironment(env);
        // The script names the picture relative to this folder. The argument after the script
        // becomes $0, so exec puts the program in the shell's place and the exit code read below
        // is the program's. Octal 351 is the byte 0xE9.
        program.setWorkingDirectory(m_dir.path());
        // QProcess hands its arguments over as UTF-8: the shell makes the byte.
        program.start("/bin/sh", {"-c", R"sh(exec "$0" --propose "$(printf 'disc\351s.bmp')" --diameter 12)sh", SPOTRA_PROGRAM});
        QVERIFY(program.waitForFinished(60000));
        // Kept as bytes, since decoding would replace the byte the test looks for.
        const QByteArray out = program.readAllStandardOutput();
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
        const QList<QByteArray> lines = out.split('\n');
        QCOMPARE(lines[0], "; " + rawPicture() + "\r");
        // Two heading lines, one line per disc and the empty piece after the last line break: 2 +
        // 3 + 1 = 6. Splitting at \n leaves the \r at the end of each line, as the comparison
        // before this one shows.
        QCOMPARE(lines.size(), 2 + discCentres().size() + 1);
    }

    // A picture named by such bytes opens in the window; the title shows U+FFFD for the byte, and
    // the recent list, kept as UTF-8 text, does not take a name it would break.
    void pictureArgumentThatIsNotUtf8Opens()
    {
        putRawPicture();
        WindowFixture w;
        // Compared again at the end: opening must leave the recent list exactly as it was.
        const QStringList recentBefore = w.window->recentEntries();
        const QString name = nameFromNative(rawPicture());
        openPictureArgument(*w.window, name);
        QCOMPARE(w.prompts.errors, {});
        // The name is kept in the form nameFromNative gave it, which still leads to the file. The
        // replacement character belongs to the title, where the bytes ef bf bd spell U+FFFD in
        // UTF-8.
        QCOMPARE(w.ws->pictureFileName(), name);
        QCOMPARE(w.ws->pictureSize(), QSize(130, 130));
        QCOMPARE(w.window->windowTitle(), path(QString::fromUtf8("disc\xef\xbf\xbds.bmp - ")) + WindowFixture::Title);
        QCOMPARE(w.window->recentEntries(), recentBefore);
    }

    void argumentNamesLocalFile_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("file");
        // Encoded fully, so that the rows can append escaped names such as %C3%A9, the two UTF-8
        // bytes of "é".
        const QString folderUrl = QUrl::fromLocalFile(m_dir.path()).toString(QUrl::FullyEncoded);
        QTest::newRow("relative name") << "small.bmp" << path("small.bmp");
        QTest::newRow("relative with dots") << "./folder.jpg/../small.bmp" << path("small.bmp");
        QTest::newRow("absolute name") << path("small.jpg") << path("small.jpg");
        // No such file exists: the function works out a name and does not ask for the file.
        QTest::newRow("name starting with a dash") << "-x.jpg" << path("-x.jpg");
        QTest::newRow("file URL") << folderUrl + "/small.jpg" << path("small.jpg");
        QTest::newRow("file URL, localhost") << "file://localhost" + QUrl::fromLocalFile(path("small.jpg")).path(QUrl::FullyEncoded)
                                            << path("small.jpg");
        QTest::newRow("file URL, escaped blank and UTF-8") << folderUrl + "/%C3%A9t%C3%A9%201.jpg" << path(QString::fromUtf8("été 1.jpg"));
        QTest::newRow("name with a colon, no URL") << "a:b.jpg" << path("a:b.jpg");
        // Colons and slashes do not make a URL by themselves: even with ":/" inside, this is a
        // relative name in the current folder.
        QTest::newRow("folder with a colon") << "ab:c/d:/e.jpg" << path("ab:c/d:/e.jpg");
    }
    void argumentNamesLocalFile()
    {
        QFETCH(QString, argument);
        QFETCH(QString, file);
        QString named;
        // Any error fails here with its own text, before the empty name could fail the comparison
        // less clearly.
        VERIFY_NO_PROBLEM(errorOf([&] { named = localFileOfArgument(argument); }));
        QCOMPARE(named, file);
    }

    void remoteArgumentIsRefused_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("web") << "https://example.org/small.jpg";
        // A file URL is local with an empty host or localhost, as in the rows of
        // argumentNamesLocalFile. With another host it is refused, not read as /tmp/small.jpg on
        // this machine.
        QTest::newRow("other host") << "file://server/tmp/small.jpg";
        QTest::newRow("sftp") << "sftp://host/small.jpg";
    }
    void remoteArgumentIsRefused()
    {
        QFETCH(QString, argument);
        QCOMPARE(errorOf([&] { localFileOfArgument(argument); }), "Cannot open file " + argument);
    }

    // Each row gives the argument, the full name a user would choose in the dialog, and whether
    // that file opens.
    void opensAsOpenImage_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opens");
        QTest::newRow("bitmap") << "small.bmp" << path("small.bmp") << true;
        QTest::newRow("JPEG by URL") << QUrl::fromLocalFile(path("small.jpg")).toString() << path("small.jpg") << true;
        QTest::newRow("missing") << "missing.jpg" << path("missing.jpg") << false;
        QTest::newRow("no bitmap inside") << "text.bmp" << path("text.bmp") << false;
        QTest::newRow("text read as JPEG, as the dialog would") << "count.txt" << path("count.txt") << false;
        // A folder opens as a study, as File > Open folder would (study_window_test).
    }
    // Drives two separate windows to the same file, one by argument and one by menu, and compares
    // them. The checks against fixed values follow, because two windows that were wrong in the
    // same way would still agree.
    void opensAsOpenImage()
    {
        QFETCH(QString, argument);
        QFETCH(QString, file);
        QFETCH(bool, opens);
        WindowFixture byArgument;
        // The marker shows whether opening cleared the count: it is gone after a picture has
        // opened, and still there after a failure.
        byArgument.ws->addMarker(MarkerClass::G, 5, 5);
        openPictureArgument(*byArgument.window, argument);

        WindowFixture byMenu;
        byMenu.ws->addMarker(MarkerClass::G, 5, 5);
        // The answer has to be set before the action is triggered, as the dialog takes it while
        // the action runs.
        byMenu.prompts.answer(file);
        byMenu.action("openImageAction")->trigger();

        QCOMPARE(byArgument.prompts.errors, byMenu.prompts.errors);
        QCOMPARE(byArgument.window->windowTitle(), byMenu.window->windowTitle());
        QCOMPARE(byArgument.ws->layers().base, byMenu.ws->layers().base);
        QCOMPARE(byArgument.ws->store().markerCount(), byMenu.ws->store().markerCount());
        QCOMPARE(byArgument.counter(MarkerClass::G), byMenu.counter(MarkerClass::G));
        if (opens) {
            QCOMPARE(byArgument.prompts.errors.size(), 0);
            QCOMPARE(byArgument.window->windowTitle(), file + " - " + WindowFixture::Title);
            QCOMPARE(byArgument.ws->layers().base.size(), QSize(40, 30));
            QCOMPARE(byArgument.ws->store().markerCount(), 0);
        } else {
            QCOMPARE(byArgument.prompts.errors.size(), 1);
            QCOMPARE(byArgument.prompts.errors[0].first, WindowFixture::Title);
            QCOMPARE(byArgument.window->windowTitle(), "[Empty] - " + WindowFixture::Title);
            // After a failure the window keeps its empty picture of 625 x 385, with the marker
            // placed before.
            QCOMPARE(byArgument.ws->layers().base.size(), QSize(625, 385));
            QCOMPARE(byArgument.ws->store().markerCount(), 1);
        }
        // The next Open image dialog proposes the same name either way.
        byArgument.prompts.cancel();
        // The dialog is cancelled, since its proposed name is all that is wanted. The name is the
        // file's full path even when the file failed to open.
        byArgument.action("openImageAction")->trigger();
        byMenu.prompts.cancel();
        byMenu.action("openImageAction")->trigger();
        QCOMPARE(byArgument.prompts.dialogs.last().proposedName, file);
        QCOMPARE(byMenu.prompts.dialogs.last().proposedName, file);
    }

    void remoteArgumentShowsErrorBox()
    {
        WindowFixture w;
        openPictureArgument(*w.window, "https://example.org/small.jpg");
        QCOMPARE(w.prompts.errors.size(), 1);
        // The box adds a full stop to the message that localFileOfArgument raises in
        // remoteArgumentIsRefused.
        QCOMPARE(w.prompts.errors[0].second, "Cannot open file https://example.org/small.jpg.");
        QCOMPARE(w.window->windowTitle(), "[Empty] - " + WindowFixture::Title);
    }

    // The program itself, started as from a terminal on a machine without a display: these answers
    // end it before any window, and need no window system.
    void answersInTerminal_data()
    {
        // How a row is read depends on its texts. An out text with %1 gives the start of the
        // output, with %1 replaced by the program's path; any other has to match in full. An err
        // text has to occur somewhere in the complaint.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Spotra " SPOTRA_VERSION "\n" << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "Spotra " SPOTRA_VERSION "\n" << "";
        // The named window system needs a display and the run has none, so an answer here proves
        // that the program replied without connecting to one.
        QTest::newRow("--version, a window system named") << QStringList{"-platform", "xcb", "--version"} << 0
                                                           << "Spotra " SPOTRA_VERSION "\n" << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: %1 [options] [picture]" << "";
        QTest::newRow("-h, with a picture") << QStringList{"-h", "small.jpg"} << 0 << "Usage: %1 [options] [picture]" << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << "" << "Unknown option 'bogus'.";
        QTest::newRow("two pictures") << QStringList{"small.jpg", "small.bmp"} << 1 << ""
                                      << "Spotra: one picture at most, 2 given. Try --help.";

        const QString header = "class,window,reference,matched,missed,extra,precision,recall,f1,radius\r\n";
        // "window" counts the second file, "reference" the first. For R one pair of two gives 1 /
        // 2 = 0.500. A ratio with nothing to divide by stays empty: G has no marker in the window,
        // so no precision, and K none in the reference, so no recall. The last line sums the
        // classes: 1 of 3 is 0.333.
        QTest::newRow("compare, radius half the first marker size")
            << QStringList{"--compare", "reference.txt", "second.txt"} << 0
            << header + "R,2,2,1,1,1,0.500,0.500,0.500,10\r\n"
                        "G,0,1,0,1,0,,0.000,,10\r\n"
                        "B,0,0,0,0,0,,,,10\r\n"
                        "K,1,0,0,0,1,0.000,,,10\r\n"
                        "all,3,3,1,2,2,0.333,0.333,0.333,10\r\n"
            << "";
        // The second R pair is exactly 15 apart and now matches, so a distance equal to the radius
        // counts. In all, 2 of 3 pairs give 0.667.
        QTest::newRow("compare with a radius")
            << QStringList{"--compare", "--radius", "15", "reference.txt", "second.txt"} << 0
            << header + "R,2,2,2,0,0,1.000,1.000,1.000,15\r\n"
                        "G,0,1,0,1,0,,0.000,,15\r\n"
                        "B,0,0,0,0,0,,,,15\r\n"
                        "K,1,0,0,0,1,0.000,,,15\r\n"
                        "all,3,3,2,1,1,0.667,0.667,0.667,15\r\n"
            << "";
        // Options may follow the files and take their value after "=". The radius is printed as
        // 0.5, without further zeros.
        QTest::newRow("compare a count with itself, a half-pixel radius")
            << QStringList{"--compare", "reference.txt", "reference.txt", "--radius=0.5"} << 0
            << header + "R,2,2,2,0,0,1.000,1.000,1.000,0.5\r\n"
                        "G,1,1,1,0,0,1.000,1.000,1.000,0.5\r\n"
                        "B,0,0,0,0,0,,,,0.5\r\n"
                        "K,0,0,0,0,0,,,,0.5\r\n"
                        "all,3,3,3,0,0,1.000,1.000,1.000,0.5\r\n"
            << "";
        // Every marker reaches some 300 of the other count: all are paired with their own.
        QTest::newRow("compare crowded counts")
            << QStringList{"--compare", "crowd.txt", "crowd shifted.txt", "--radius", "30"} << 0
            << header + "R,10000,10000,10000,0,0,1.000,1.000,1.000,30\r\n"
                        "G,0,0,0,0,0,,,,30\r\n"
                        "B,0,0,0,0,0,,,,30\r\n"
                        "K,0,0,0,0,0,,,,30\r\n"
                        "all,10000,10000,10000,0,0,1.000,1.000,1.000,30\r\n"
            << "";
        QTest::newRow("compare, reference missing")
            << QStringList{"--compare", "missing.txt", "second.txt"} << 1 << ""
            << "Spotra: The count in missing.txt cannot be read: File not found";
        QTest::newRow("compare, count malformed")
            << QStringList{"--compare", "reference.txt", "malformed.txt"} << 1 << ""
            << "Spotra: The count in malformed.txt cannot be read: Invalid numeric input on line 2";
        // The text after the colon is left open; the row fixes just the part that names the file.
        QTest::newRow("compare, a folder") << QStringList{"--compare", "reference.txt", "folder.jpg"} << 1 << ""
                                           << "Spotra: The count in folder.jpg cannot be read: ";
        QTest::newRow("compare, one file") << QStringList{"--compare", "reference.txt"} << 1 << ""
                                           << "Spotra: --compare takes two marker text files, REFERENCE and COUNT; 1 given. Try --help.";
        // "-1" has to arrive as the value of --radius, not as an option of its own.
        QTest::newRow("compare, negative radius")
            << QStringList{"--compare", "reference.txt", "second.txt", "--radius", "-1"} << 1 << ""
            << "Spotra: --radius takes a number of pixels from 0 to 1000, not '-1'. Try --help.";
        QTest::newRow("compare, radius no number")
            << QStringList{"--compare", "reference.txt", "second.txt", "--radius", "ten"} << 1 << ""
            << "--radius takes a number of pixels from 0 to 1000, not 'ten'.";
        QTest::newRow("radius without compare") << QStringList{"--radius", "3", "small.jpg"} << 1 << ""
                                                << "Spotra: --radius belongs to --compare. Try --help.";

        QTest::newRow("propose, no picture") << QStringList{"--propose"} << 1 << ""
                                             << "Spotra: --propose takes one picture; 0 given. Try --help.";
        QTest::newRow("propose, diameter too small") << QStringList{"--propose", "small.jpg", "--diameter", "2"} << 1 << ""
                                                     << "Spotra: --diameter takes a whole number of pixels from 3, not '2'. Try --help.";
        // small.jpg is 40 x 30, and half of 30 is 15, so 16 is the first diameter refused.
        QTest::newRow("propose, diameter past half the picture")
            << QStringList{"--propose", "small.jpg", "--diameter", "16"} << 1 << ""
            << "Spotra: The object diameter must be from 3 to 15 pixels";
        QTest::newRow("propose, objects neither bright nor dark")
            << QStringList{"--propose", "small.jpg", "--objects", "grey"} << 1 << ""
            << "Spotra: --objects takes bright or dark, not 'grey'. Try --help.";
        QTest::newRow("propose, unknown channel") << QStringList{"--propose", "small.jpg", "--channel", "alpha"} << 1 << ""
                                                  << "Spotra: --channel takes brightness, red, green or blue, not 'alpha'. Try --help.";
        QTest::newRow("propose, sensitivity out of range")
            << QStringList{"--propose", "small.jpg", "--sensitivity", "101"} << 1 << ""
            << "Spotra: --sensitivity takes a whole number from 1 to 100, not '101'. Try --help.";
        QTest::newRow("propose, missing picture") << QStringList{"--propose", "missing.jpg"} << 1 << ""
                                                  << "Spotra: Cannot open file " + path("missing.jpg") + ": No such file or directory";
        // A file that does not start as a PNG is handed to the JPEG reader whatever its name says,
        // so the message carries the JPEG error and then a hint about the name.
        QTest::newRow("propose, no PNG under a .png name") << QStringList{"--propose", "text.png"} << 1 << ""
            << "Spotra: JPEG error #53: Not a JPEG file: starts with 0x74 0x68; the name says PNG, but the file does not "
               "start as one";
        QTest::newRow("propose, no picture inside") << QStringList{"--propose", "text.bmp"} << 1 << ""
                                                    << "Spotra: Bitmap image is not valid: the file does not start with BM";
        QTest::newRow("diameter without propose") << QStringList{"--diameter", "9", "small.jpg"} << 1 << ""
                                                  << "Spotra: --diameter belongs to --propose. Try --help.";
        QTest::newRow("compare and propose") << QStringList{"--propose", "small.jpg", "--compare"} << 1 << ""
                                             << "Spotra: --compare and --propose go one at a time. Try --help.";
    }
    void answersInTerminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Answer answer = runWithoutDisplay(arguments);
        QVERIFY2(answer.ended, "the program did not end: it opened its window");
        QCOMPARE(answer.exitCode, exitCode);
        const QString &printed = answer.out;
        const QString &complaint = answer.err;
        // The help is compared by its beginning alone, which leaves its wording free to change;
        // other output has to match to the last character.
        if (out.contains("%1"))
            QVERIFY2(printed.startsWith(out.arg(SPOTRA_PROGRAM)), qPrintable(printed));
        else
            QCOMPARE(printed, out);
        // With no complaint expected, just the program's own messages and those about options are
        // ruled out. Other text on standard error, such as a system warning, does not fail the
        // row.
        if (err.isEmpty())
            QVERIFY2(!complaint.contains("Spotra") && !complaint.contains("option"), qPrintable(complaint));
        else
            QVERIFY2(complaint.contains(err), qPrintable(complaint));
    }

    // --propose prints the objects it finds as a marker text file of R markers, on the picture's
    // own path, with the defaults of the Propose markers dialog where no option is given.
    void proposesInTerminal_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("findsDiscs");
        QTest::newRow("bright objects guessed") << QStringList{"--propose", "bright discs.bmp", "--diameter", "12"}
                                                << "bright discs.bmp" << true;
        QTest::newRow("dark objects guessed") << QStringList{"--diameter=12", "--propose", "dark discs.bmp"}
                                              << "dark discs.bmp" << true;
        QTest::newRow("dark objects named") << QStringList{"--propose", "dark discs.bmp", "--diameter", "12", "--objects", "dark"}
                                            << "dark discs.bmp" << true;
        // No diameter is given, so the default has to suit discs 12 pixels across.
        QTest::newRow("default diameter and sensitivity") << QStringList{"--propose", "bright discs.bmp"}
                                                          << "bright discs.bmp" << true;
        QTest::newRow("red channel") << QStringList{"--propose", "red discs.bmp", "--diameter", "12", "--channel", "red",
                                                    "--sensitivity", "60"}
                                     << "red discs.bmp" << true;
        // Finding nothing is no error: the program still ends with 0 and prints the two heading
        // lines.
        QTest::newRow("blue channel, nothing there")
            << QStringList{"--propose", "red discs.bmp", "--diameter", "12", "--channel", "blue"} << "red discs.bmp" << false;
    }
    void proposesInTerminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, picture);
        QFETCH(bool, findsDiscs);
        const Answer answer = runWithoutDisplay(arguments);
        QVERIFY2(answer.ended, "the program did not end: it opened its window");
        QVERIFY2(answer.exitCode == 0, qPrintable(answer.err));
        QCOMPARE(answer.err, QString());
        const QStringList lines = answer.out.split("\r\n");
        // The smallest valid answer is two heading lines and the empty piece after the last line
        // break, three in all.
        QVERIFY2(lines.size() >= 3 && lines.last().isEmpty(), qPrintable(answer.out));
        QCOMPARE(lines[0], "; " + path(picture));
        QCOMPARE(lines[1], "; Color   X   Y");
        QList<QPoint> found;
        for (const QString &line : lines.mid(2, lines.size() - 3)) {
            const QStringList fields = line.split(' ');
            QVERIFY2(fields.size() == 3 && fields[0] == "R", qPrintable(line));
            found << QPoint(fields[1].toInt(), fields[2].toInt());
        }
        if (!findsDiscs) {
            QCOMPARE(found.size(), 0);
            return;
        }
        // The number is checked together with the nearness below. The discs lie far more than 4
        // pixels apart, so no proposal can serve two of them, and three proposals near three discs
        // means one for each.
        QCOMPARE(found.size(), discCentres().size());
        for (QPoint centre : discCentres()) {
            const bool near = std::any_of(found.begin(), found.end(),
                                          [&](QPoint p) { return (p - centre).manhattanLength() <= 2; });
            QVERIFY2(near, qPrintable(QString("no proposal near %1,%2 in\n%3").arg(centre.x()).arg(centre.y()).arg(answer.out)));
        }
        // The file reads back as Import markers reads it.
        putFileBytes(path("proposed.txt"), answer.out.toUtf8());
        WindowFixture w;
        w.prompts.answer(path("proposed.txt"));
        w.action("importMarkersAction")->trigger();
        QCOMPARE(w.prompts.errors.size(), 0);
        // A line that the import did not accept would leave the counter short of the number
        // printed.
        QCOMPARE(w.counter(MarkerClass::R), QString::number(found.size()));
    }

    // The Russian help names the values it speaks of in Russian too: the options' values, the
    // picture, the files of a comparison; what the program reads as words (bright|dark) stays.
    void russianHelpNamesItsValuesInRussian()
    {
        // The exit code and the names are checked in the output of one run; a second run further
        // down checks a message about a mistake.
        const Answer answer = runWithoutDisplay({"--help"}, "ru_RU.UTF-8");
        QVERIFY2(answer.ended, "the program did not end: it opened its window");
        QCOMPARE(answer.exitCode, 0);
        static const QRegularExpression latin("[A-Za-z]");
        // Finds what stands in <...> or [...]. One of the two groups is filled for each match, and
        // the loop below takes that one.
        static const QRegularExpression names(R"(<([^>]*)>|\[([^\]]*)\])");
        QStringList placeholders;
        for (const QRegularExpressionMatch &m : names.globalMatch(answer.out))
            placeholders << (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
        // Without this lower bound the loop below would pass on a help in which no name was found
        // at all.
        QVERIFY2(placeholders.size() >= 6, qPrintable(answer.out));
        for (const QString &name : placeholders)
            QVERIFY2(name == "bright|dark" || !name.contains(latin), qPrintable(name + "\n" + answer.out));
        // The values are named alike in the options and in the descriptions (which the help wraps).
        const QString help = answer.out.simplified();
        // These are looked up in the simplified text, where line breaks and runs of blanks have
        // become single blanks; in the raw output a phrase could be split by the wrapping.
        for (const char *phrase : {"--compare ЭТАЛОН ПОДСЧЁТ.", "--propose КАРТИНКА.", "--radius <РАДИУС>",
                                   "не дальше чем на РАДИУС пикселей", "[картинка]"})
            QVERIFY2(help.contains(QString::fromUtf8(phrase)), phrase);
        // The opposite check: no English name may be left beside its translation.
        for (const char *english : {"REFERENCE", "COUNT", "PICTURE", "[picture]", "<channel>"})
            QVERIFY2(!answer.out.contains(english), english);
        const Answer mistake = runWithoutDisplay({"--compare", "one.txt"}, "ru_RU.UTF-8");
        QVERIFY2(mistake.err.contains("--compare принимает два текстовых файла меток, ЭТАЛОН и ПОДСЧЁТ; задано: 1."),
                 qPrintable(mistake.err));
    }

    // --propose of a picture whose file ends early proposes on what opened, and says on standard
    // error that the lower part is missing; of a whole picture it says nothing there.
    void proposeSaysWhenThePictureEndsEarly_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("err");
        // The file is opened as far as it goes, so the exit code is 0 here too and the notice is
        // the one difference on standard error.
        QTest::newRow("cut short") << "cut short.jpg"
                                   << "Spotra: " + path("cut short.jpg") + " ends early: the lower part of the picture is missing\n";
        QTest::newRow("whole") << "small.jpg" << "";
    }
    void proposeSaysWhenThePictureEndsEarly()
    {
        QFETCH(QString, picture);
        QFETCH(QString, err);
        // Diameter 5 is within the 3 to 15 pixels that small.jpg allows.
        const Answer answer = runWithoutDisplay({"--propose", picture, "--diameter", "5"});
        QVERIFY2(answer.ended, "the program did not end: it opened its window");
        QCOMPARE(answer.exitCode, 0);
        // Compared in full, line break included, so any further text on standard error fails the
        // test.
        QCOMPARE(answer.err, err);
        // Just the heading is compared, as this test does not depend on which markers are found.
        QVERIFY2(answer.out.startsWith("; " + path(picture) + "\r\n; Color   X   Y\r\n"), qPrintable(answer.out));
    }

    // The help and the mistakes speak the user's language; the version and the comparison's table,
    // which other programs read, stay as they are.
    void answersInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString header = "class,window,reference,matched,missed,extra,precision,recall,f1,radius\r\n";
        for (const char *locale : {"ru_RU.UTF-8", "en_US.UTF-8"}) {
            // The locale picks the expected text. In the rows for the version and the table the
            // same text is expected for both.
            const bool russian = QByteArray(locale).startsWith("ru");
            QTest::addRow("%s, --help", locale)
                << locale << QStringList{"--help"} << 0
                << (russian ? "Ручной подсчёт объектов на картинке." : "Count objects on a picture by hand.") << "";
            QTest::addRow("%s, --version", locale)
                << locale << QStringList{"--version"} << 0 << "Spotra " SPOTRA_VERSION "\n" << "";
            QTest::addRow("%s, two pictures", locale)
                << locale << QStringList{"small.jpg", "small.bmp"} << 1 << ""
                << (russian ? "Spotra: не больше одной картинки, задано: 2. См. --help."
                            : "Spotra: one picture at most, 2 given. Try --help.");
            QTest::addRow("%s, compare, reference missing", locale)
                << locale << QStringList{"--compare", "missing.txt", "second.txt"} << 1 << ""
                << (russian ? "Spotra: Не удаётся прочитать подсчёт в missing.txt: Файл не найден"
                            : "Spotra: The count in missing.txt cannot be read: File not found");
            QTest::addRow("%s, propose, a wrong value", locale)
                << locale << QStringList{"--propose", "small.bmp", "--objects", "grey"} << 1 << ""
                << (russian ? "Spotra: --objects принимает bright или dark, а не 'grey'. См. --help."
                            : "Spotra: --objects takes bright or dark, not 'grey'. Try --help.");
            // The heading and the first line are enough to show that neither column names nor
            // decimal points follow the locale.
            QTest::addRow("%s, compare", locale)
                << locale << QStringList{"--compare", "reference.txt", "reference.txt"} << 0
                << header + "R,2,2,2,0,0,1.000,1.000,1.000,10\r\n" << "";
        }
    }
    // The application names itself Spotra, and Qt's place for its settings is named so:
    // Spotra/Spotra.conf in the configuration folder, whatever the program file's name. What
    // follows that name keeps following it: the name it answers in the terminal under, and its
    // data folder (a program file of another name keeps its counts apart).
    void programFilesStayWhereTheyWere()
    {
        QTemporaryDir home;
        const QString counter = home.filePath("bin/Counter");
        QVERIFY(QDir(home.path()).mkpath("bin"));
        // The link starts the same program under another file name, so whatever follows the file's
        // name shows "Counter".
        QVERIFY(QFile::link(SPOTRA_PROGRAM, counter));
        QCOMPARE(runWithoutDisplay({"--version"}, "C.UTF-8", counter).out, "Counter " SPOTRA_VERSION "\n");
        QVERIFY(runWithoutDisplay({"a.bmp", "b.bmp"}, "C.UTF-8", counter).err.startsWith("Counter: one picture at most"));

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This run has to open its window, which the offscreen platform allows without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Both folders are moved under the temporary home, so the run leaves the user's own
        // settings and data alone and the settings file can be looked for at a known place.
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        program.setProcessEnvironment(env);
        program.start(counter, {path("small.bmp")});
        QVERIFY(program.waitForStarted());
        // The picture opened goes into the recent list, which is written at once.
        const QString settings = home.filePath("config/Spotra/Spotra.conf");
        // The program goes on running, so the file is polled until the name appears, for at most
        // 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(fileBytes(settings).contains("small.bmp"), 30000);
        // The window would stay open; the program is ended once the settings have been seen.
        program.kill();
        program.waitForFinished();
        // Just the one folder may appear: one called "Counter" would mean that the settings follow
        // the program file's name.
        QCOMPARE(QDir(home.filePath("config")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Spotra"});

        // In this program, named as the program names itself: the data folder is where Qt put an
        // application's data while it had only its file's name.
        const QString ownName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
        // The three places are read first and compared after the name is restored. A failing
        // QCOMPARE leaves the function at once and would otherwise leave the changed name behind.
        const QString settingsNamed = settingsFilePath();
        const QString studyData = Study::defaultDataRoot();
        const QString recoveryData = RecoveryKeeper::defaultFolder();
        QCoreApplication::setApplicationName(ownName);
        QCOMPARE(settingsNamed, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Spotra/Spotra.conf");
        // This test's program file is command_line_test, and the data folder follows that name
        // although the application was called ApplicationName at the time.
        const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/command_line_test";
        QCOMPARE(studyData, dataFolder);
        QCOMPARE(recoveryData, dataFolder);
    }

    // QtTest finds the rows by the function's name with _data added, so the test standing between
    // the two does not matter.
    void answersInTheUsersLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Answer answer = runWithoutDisplay(arguments, locale);
        QVERIFY2(answer.ended, "the program did not end: it opened its window");
        QCOMPARE(answer.exitCode, exitCode);
        QVERIFY2(answer.out.contains(out), qPrintable(answer.out));
        // Stricter than answersInTerminal: where no complaint is expected, standard error has to
        // be entirely empty.
        QVERIFY2(err.isEmpty() ? answer.err.isEmpty() : answer.err.contains(err), qPrintable(answer.err));
    }
};

// The tests that build a WindowFixture need the GUI application that this macro creates.
QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
