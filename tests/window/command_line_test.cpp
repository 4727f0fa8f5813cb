/*
 * Checks how a picture argument becomes a file name, how that file opens in a window, and what the
 * program prints when it ends without one. Names and opening are tested by direct calls, the
 * terminal answers by running the built program as a child process. initTestCase writes the input
 * files once and makes their temporary folder the current one; the relative names in the tables
 * depend on that, also in the child process, which inherits the folder.
 */
#include "support/checks.h"
#include "support/saved_file_checks.h"
#include "support/window_fixture.h"
#include "window/command_line.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace spotra;

// A picture named on the command line: which file it names, that it opens exactly as
// File > Open image opens that file (picture, title, error box, the name the dialog proposes next),
// and what the program answers in the terminal.
class CommandLineTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_startFolder;
    // cleanPath removes ".." and doubled separators, so the expected names can be compared as
    // plain text.
    QString path(const QString &name) const { return QDir::cleanPath(m_dir.filePath(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        QVERIFY(picture.save(path("small.bmp"), "BMP"));
        QVERIFY(picture.save(path("small.jpg"), "JPEG", 95));
        QVERIFY(picture.save(path(QString::fromUtf8("été 1.jpg")), "JPEG", 95));
        putFileBytes(path("text.bmp"), "this is no picture\n");
        putFileBytes(path("count.txt"), "R 10 20\r\n");
        // Made to pair with second.txt by distance. R 10 10 and R 12 10 are 2 pixels apart, R 30
        // 10 and R 45 10 are 15 apart, so the radius decides whether one or two R markers match. G
        // occurs only here and K only in second.txt, so neither can match.
        putFileBytes(path("reference.txt"), "; first count\r\n; Color   X   Y\r\nR 10 10\r\nR 30 10\r\nG 50 50\r\n");
        putFileBytes(path("second.txt"), "; second count\r\n; Color   X   Y\r\nR 12 10\r\nR 45 10\r\nK 0 0\r\n");
        putFileBytes(path("malformed.txt"), "R 1 2\r\nG one 2\r\n");
        // A folder with a picture's suffix, used as a step in a relative name and as a count that
        // cannot be read.
        QVERIFY(QDir(m_dir.path()).mkdir("folder.jpg"));
        // Relative names are taken against the current folder.
        m_startFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    // Leaves the temporary folder before m_dir removes it, since some systems refuse to delete a
    // process's current folder.
    void cleanupTestCase() { QDir::setCurrent(m_startFolder); }

    void argumentNamesLocalFile_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("file");
        // Fully encoded, because the rows below append text that is already percent-escaped.
        const QString folderUrl = QUrl::fromLocalFile(m_dir.path()).toString(QUrl::FullyEncoded);
        QTest::newRow("relative name") << "small.bmp" << path("small.bmp");
        QTest::newRow("relative with dots") << "./folder.jpg/../small.bmp" << path("small.bmp");
        QTest::newRow("absolute name") << path("small.jpg") << path("small.jpg");
        // No such file is made: this table is about names alone, and the rows with colons have no
        // files behind them either.
        QTest::newRow("name starting with a dash") << "-x.jpg" << path("-x.jpg");
        QTest::newRow("file URL") << folderUrl + "/small.jpg" << path("small.jpg");
        // The path part of the URL begins with a slash, so putting it after the host gives a
        // complete URL. The host localhost means this machine, so the name counts as local.
        QTest::newRow("file URL, localhost") << "file://localhost" + QUrl::fromLocalFile(path("small.jpg")).path(QUrl::FullyEncoded)
                                            << path("small.jpg");
        // In UTF-8 é is the two bytes C3 A9, and %20 is the blank, so the escapes decode to "été
        // 1.jpg".
        QTest::newRow("file URL, escaped blank and UTF-8") << folderUrl + "/%C3%A9t%C3%A9%201.jpg" << path(QString::fromUtf8("été 1.jpg"));
        // Could be read as a URL with the scheme "a", yet it must come out as a file in the
        // current folder.
        QTest::newRow("name with a colon, no URL") << "a:b.jpg" << path("a:b.jpg");
        QTest::newRow("folder with a colon") << "ab:c/d:/e.jpg" << path("ab:c/d:/e.jpg");
    }
    void argumentNamesLocalFile()
    {
        QFETCH(QString, argument);
        QFETCH(QString, file);
        QString named;
        // Run inside errorOf so that an error is reported as text instead of leaving the test
        // function.
        VERIFY_NO_PROBLEM(errorOf([&] { named = localFileOfArgument(argument); }));
        QCOMPARE(named, file);
    }

    void remoteArgumentIsRefused_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("web") << "https://example.org/small.jpg";
        // The scheme is file, but unlike localhost above the host is another machine.
        QTest::newRow("other host") << "file://server/tmp/small.jpg";
        QTest::newRow("sftp") << "sftp://host/small.jpg";
    }
    void remoteArgumentIsRefused()
    {
        QFETCH(QString, argument);
        QCOMPARE(errorOf([&] { localFileOfArgument(argument); }), "Cannot open file " + argument);
    }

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
    // Opens the same file in two windows, by argument and through the menu, and compares the
    // results. The fixed values checked afterwards catch the case where both ways go wrong alike.
    void opensAsOpenImage()
    {
        QFETCH(QString, argument);
        QFETCH(QString, file);
        QFETCH(bool, opens);
        WindowFixture byArgument;
        // Tells the outcomes apart: opening a picture leaves no markers, while a failed opening
        // keeps this one.
        byArgument.ws->addMarker(MarkerClass::G, 5, 5);
        openPictureArgument(*byArgument.window, argument);

        WindowFixture byMenu;
        byMenu.ws->addMarker(MarkerClass::G, 5, 5);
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
            // A failure shows one error box and leaves the empty picture, its title and the marker
            // as they were.
            QCOMPARE(byArgument.prompts.errors.size(), 1);
            QCOMPARE(byArgument.prompts.errors[0].first, WindowFixture::Title);
            QCOMPARE(byArgument.window->windowTitle(), "[Empty] - " + WindowFixture::Title);
            QCOMPARE(byArgument.ws->layers().base.size(), QSize(625, 385));
            QCOMPARE(byArgument.ws->store().markerCount(), 1);
        }
        // The next Open image dialog proposes the same name either way.
        byArgument.prompts.cancel();
        byArgument.action("openImageAction")->trigger();
        byMenu.prompts.cancel();
        byMenu.action("openImageAction")->trigger();
        // Holds for the failing rows too: a file that could not be opened is still the name
        // proposed next.
        QCOMPARE(byArgument.prompts.dialogs.last().proposedName, file);
        QCOMPARE(byMenu.prompts.dialogs.last().proposedName, file);
    }

    void remoteArgumentShowsErrorBox()
    {
        WindowFixture w;
        openPictureArgument(*w.window, "https://example.org/small.jpg");
        QCOMPARE(w.prompts.errors.size(), 1);
        // The box ends the message with a full stop, which the error text compared in
        // remoteArgumentIsRefused does not have.
        QCOMPARE(w.prompts.errors[0].second, "Cannot open file https://example.org/small.jpg.");
        QCOMPARE(w.window->windowTitle(), "[Empty] - " + WindowFixture::Title);
    }

    // The program itself, started as from a terminal on a machine without a display: these answers
    // end it before any window, and need no window system.
    void answersInTerminal_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "Spotra " SPOTRA_VERSION "\n" << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "Spotra " SPOTRA_VERSION "\n" << "";
        // xcb needs a display and the child process gets none, so exit code 0 shows that the
        // version is printed before any window system is contacted.
        QTest::newRow("--version, a window system named") << QStringList{"-platform", "xcb", "--version"} << 0
                                                           << "Spotra " SPOTRA_VERSION "\n" << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: %1 [options] [picture]" << "";
        QTest::newRow("-h, with a picture") << QStringList{"-h", "small.jpg"} << 0 << "Usage: %1 [options] [picture]" << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << "" << "Unknown option 'bogus'.";
        QTest::newRow("two pictures") << QStringList{"small.jpg", "small.bmp"} << 1 << ""
                                      << "Spotra: one picture at most, 2 given. Try --help.";

        const QString header = "class,window,reference,matched,missed,extra,precision,recall,f1,radius\r\n";
        // With radius 10 the R pair 2 pixels apart matches and the pair 15 apart does not: 1
        // matched, 1 missed, 1 extra, so precision and recall are 1/2. A ratio that would divide
        // by zero stays blank: G has no marker in second.txt, so its precision is blank while its
        // recall is 0/1. F1 is blank when either of them is. Over all classes 1 of 3 matches on
        // both sides, giving 0.333.
        QTest::newRow("compare, radius half the first marker size")
            << QStringList{"--compare", "reference.txt", "second.txt"} << 0
            << header + "R,2,2,1,1,1,0.500,0.500,0.500,10\r\n"
                        "G,0,1,0,1,0,,0.000,,10\r\n"
                        "B,0,0,0,0,0,,,,10\r\n"
                        "K,1,0,0,0,1,0.000,,,10\r\n"
                        "all,3,3,1,2,2,0.333,0.333,0.333,10\r\n"
            << "";
        // The second R pair is exactly 15 pixels apart and matches, so the radius itself is
        // included. Both R markers now match, and the total becomes 2 of 3, or 0.667.
        QTest::newRow("compare with a radius")
            << QStringList{"--compare", "--radius", "15", "reference.txt", "second.txt"} << 0
            << header + "R,2,2,2,0,0,1.000,1.000,1.000,15\r\n"
                        "G,0,1,0,1,0,,0.000,,15\r\n"
                        "B,0,0,0,0,0,,,,15\r\n"
                        "K,1,0,0,0,1,0.000,,,15\r\n"
                        "all,3,3,2,1,1,0.667,0.667,0.667,15\r\n"
            << "";
        // Gives the option after the files and in its "=" form. Each marker meets itself at
        // distance 0, and the classes without markers still show blank ratios instead of 1.000.
        QTest::newRow("compare a count with itself, a half-pixel radius")
            << QStringList{"--compare", "reference.txt", "reference.txt", "--radius=0.5"} << 0
            << header + "R,2,2,2,0,0,1.000,1.000,1.000,0.5\r\n"
                        "G,1,1,1,0,0,1.000,1.000,1.000,0.5\r\n"
                        "B,0,0,0,0,0,,,,0.5\r\n"
                        "K,0,0,0,0,0,,,,0.5\r\n"
                        "all,3,3,3,0,0,1.000,1.000,1.000,0.5\r\n"
            << "";
        QTest::newRow("compare, reference missing")
            << QStringList{"--compare", "missing.txt", "second.txt"} << 1 << ""
            << "Spotra: The count in missing.txt cannot be read: File not found";
        QTest::newRow("compare, count malformed")
            << QStringList{"--compare", "reference.txt", "malformed.txt"} << 1 << ""
            << "Spotra: The count in malformed.txt cannot be read: Invalid numeric input";
        // The expected text stops at the colon, leaving the reason open; that works because the
        // error output is searched for this text, not compared whole.
        QTest::newRow("compare, a folder") << QStringList{"--compare", "reference.txt", "folder.jpg"} << 1 << ""
                                           << "Spotra: The count in folder.jpg cannot be read: ";
        QTest::newRow("compare, one file") << QStringList{"--compare", "reference.txt"} << 1 << ""
                                           << "Spotra: --compare takes two marker text files, REFERENCE and COUNT; 1 given. Try --help.";
        // "-1" must be taken as the value of --radius, not as another option, or the message would
        // be a different one.
        QTest::newRow("compare, negative radius")
            << QStringList{"--compare", "reference.txt", "second.txt", "--radius", "-1"} << 1 << ""
            << "Spotra: --radius takes a number of pixels from 0 to 1000, not '-1'. Try --help.";
        QTest::newRow("compare, radius no number")
            << QStringList{"--compare", "reference.txt", "second.txt", "--radius", "ten"} << 1 << ""
            << "--radius takes a number of pixels from 0 to 1000, not 'ten'.";
        QTest::newRow("radius without compare") << QStringList{"--radius", "3", "small.jpg"} << 1 << ""
                                                << "Spotra: --radius belongs to --compare. Try --help.";
    }
    void answersInTerminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without the first two a Unix child finds no display, even when the tests run on a
        // desktop. The platform setting goes too, as a value such as offscreen would let a window
        // open without a display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        program.setProcessEnvironment(env);
        program.start(SPOTRA_PROGRAM, arguments);
        // A program that opened its window would run until someone closed it, so the wait has a
        // limit of 30 seconds. The process is ended before the check below can return from the
        // test.
        const bool ended = program.waitForFinished(30000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, "the program did not end: it opened its window");
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString complaint = QString::fromLocal8Bit(program.readAllStandardError());
        // Only the usage rows hold a "%1". It stands for the program's path, and the output need
        // only begin with the filled-in text; other rows must match in full.
        if (out.contains("%1"))
            QVERIFY2(printed.startsWith(out.arg(SPOTRA_PROGRAM)), qPrintable(printed));
        else
            QCOMPARE(printed, out);
        // Libraries may write warnings of their own here, so a row that expects no error rejects
        // only text that mentions the program or an option.
        if (err.isEmpty())
            QVERIFY2(!complaint.contains("Spotra") && !complaint.contains("option"), qPrintable(complaint));
        else
            QVERIFY2(complaint.contains(err), qPrintable(complaint));
    }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
