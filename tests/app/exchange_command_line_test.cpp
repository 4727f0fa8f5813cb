/*
 * Runs the built program as a child process for each case and judges it by its exit code, its two
 * output streams and the files it leaves. Inputs are written into one temporary directory, run()
 * starts the program and returns an Answer, and read() fetches what was written. That directory is
 * shared by the test functions and by the rows of a data-driven one, so a name used twice meets
 * the earlier file. Inside convertsThroughEveryType the steps depend on their order, since several
 * read an earlier step's output.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// --convert and --measure, run as from a terminal without a display: what they write, and that a
// file they cannot read leaves nothing behind.
class ExchangeCommandLineTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // run() sets no working directory, so a file in m_dir has to be named by its full path.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // An exitCode still at -1 means that the program did not end normally in time, so a comparison
    // with 0 or 1 fails.
    struct Answer {
        int exitCode = -1;
        QByteArray out, err;
    };
    static Answer run(const QStringList &arguments)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An inherited display or platform plugin could hide that the program needs a screen.
        // LANGUAGE can choose the language of messages even beside LC_ALL, and the tests compare
        // English text.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LANG"})
            env.remove(name);
        // LC_ALL outranks the other LC_ variables. UTF-8 matches the toUtf8() used on the expected
        // messages.
        env.insert("LC_ALL", "C.UTF-8");
        program.setProcessEnvironment(env);
        program.start(SPOTRA_PROGRAM, arguments);
        Answer answer;
        // False on a timeout and also when the program could not be started; both return the
        // untouched Answer. The second wait lets the killed process end before QProcess is
        // destroyed.
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return answer;
        }
        // After a crash exitCode() means nothing, so -1 stands in for it.
        answer.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        answer.out = program.readAllStandardOutput();
        answer.err = program.readAllStandardError();
        return answer;
    }
    // Replaces what the file held, byte for byte, as no text mode changes the line ends. A failed
    // check returns from this helper only: the test is marked as failed, but its caller runs on.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // A missing file reads as empty, so only a comparison with non-empty content also proves that
    // the file exists.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Through every type and back to the marker text: the same markers, the names on the way.
    void convertsThroughEveryType()
    {
        write(path("start.txt"), "; /pictures/probe.tif\r\n; Color   X   Y\r\nR 1 2\r\nG 3 4\r\nR -5 6\r\nK 7 8\r\n");
        // G is left without a name on purpose: its name field must stay empty in the table.
        const QString names = QStringLiteral("R=Ki-67 positive,K=Stroma");
        Answer a = run({"--convert", path("start.txt"), path("a.csv"), "--names", names});
        QCOMPARE(a.exitCode, 0);
        QVERIFY2(a.err.isEmpty(), a.err.constData());
        // The markers keep the order of the text file, and the negative x passes through
        // unclipped.
        QCOMPARE(read(path("a.csv")), QByteArray("class,name,x,y\r\nR,Ki-67 positive,1,2\r\nG,,3,4\r\n"
                                                 "R,Ki-67 positive,-5,6\r\nK,Stroma,7,8\r\n"));
        QCOMPARE(run({"--convert", path("a.csv"), path("b.xml")}).exitCode, 0);
        QVERIFY(read(path("b.xml")).contains("<MarkerX>-5</MarkerX>"));
        QCOMPARE(run({"--convert", path("b.xml"), path("c.geojson"), "--names", names}).exitCode, 0);
        QVERIFY(read(path("c.geojson")).contains("\"name\":\"Stroma\""));
        // Back by the names alone: a table whose class column is empty.
        write(path("d.csv"), "name,x,y\r\nStroma,7,8\r\nki-67 positive,1,2\r\n");
        QCOMPARE(run({"--convert", path("d.csv"), path("d.txt"), "--names", names}).exitCode, 0);
        // Skips the two heading lines and joins the rest again, so line ends are compared too.
        // "ki-67 positive" found its class R although its case differs from the name given.
        QCOMPARE(read(path("d.txt")).split('\n').mid(2).join('\n'), QByteArray("K 7 8\r\nR 1 2\r\n"));
        // GeoJSON keeps the classes' names, so they are needed to read it back.
        QCOMPARE(run({"--convert", path("c.geojson"), path("e.txt")}).exitCode, 1);
        QCOMPARE(run({"--convert", path("c.geojson"), path("e.txt"), "--names", names}).exitCode, 0);
        // The order is not that of start.txt: both R markers now come before G. The picture's name
        // is gone from the first line.
        QCOMPARE(read(path("e.txt")), QByteArray("; \r\n; Color   X   Y\r\nR 1 2\r\nR -5 6\r\nG 3 4\r\nK 7 8\r\n"));
    }

    // The window's capacity is no limit here: every marker is kept.
    void keepsEveryMarker()
    {
        QByteArray text = "; \r\n; Color   X   Y\r\n";
        // Each k gets a position of its own, counted along rows of 1000: 69999 becomes 999 69. A
        // lost, doubled or swapped marker would therefore show in the final comparison.
        for (int k = 0; k < 70000; ++k)
            text += "B " + QByteArray::number(k % 1000) + ' ' + QByteArray::number(k / 1000) + "\r\n";
        write(path("many.txt"), text);
        QCOMPARE(run({"--convert", path("many.txt"), path("many.csv")}).exitCode, 0);
        // 70000 markers and the heading line.
        QCOMPARE(read(path("many.csv")).count('\n'), 70001);
        QCOMPARE(run({"--convert", path("many.csv"), path("many2.txt")}).exitCode, 0);
        QCOMPARE(read(path("many2.txt")), text);
    }

    // Bad input: one line on standard error naming the file and the line, exit 1, no output file
    // (and an existing one as it was).
    void refusesBadInput_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("named"); // the file the message names
        QTest::addColumn<QString>("err");   // what follows the file's name
        QTest::newRow("csv") << "bad.csv" << QByteArray("class,x,y\r\nR,1,2\r\nR,1,two\r\n") << "bad-out.txt"
                             << "bad.csv" << ", line 3: 'two' is no number";
        QTest::newRow("text") << "bad.txt" << QByteArray("R 1 2\nG 1,5 2\n") << "bad-out.csv"
                              << "bad.txt" << ": Invalid numeric input on line 2";
        QTest::newRow("xml") << "bad.xml" << QByteArray("<CellCounter_Marker_File>\n<a></b>") << "bad-out.csv"
                             << "bad.xml" << ", line 2: not valid XML";
        QTest::newRow("geojson") << "bad.geojson" << QByteArray("{\"type\": \"Feature\", \"geometry\": {\"type\": \"LineString\"}}")
                                 << "bad-out.csv" << "bad.geojson" << ", feature 1: a LineString where points are expected";
        // Empty content tells the test to write no input file at all.
        QTest::newRow("missing") << "none.csv" << QByteArray() << "bad-out.csv" << "none.csv" << ": File not found";
        QTest::newRow("unknown type") << "bad.dat" << QByteArray("R 1 2\n") << "bad-out.csv"
                                      << "bad.dat" << ": the marker file's type is not known by its name";
        // Here the input is good and the output's name is at fault, so the message must name the
        // output.
        QTest::newRow("unknown output type") << "good.csv" << QByteArray("class,x,y\r\n") << "bad-out.dat"
                                             << "bad-out.dat" << ": the marker file's type is not known by its name";
    }
    void refusesBadInput()
    {
        QFETCH(QString, in);
        QFETCH(QByteArray, content);
        QFETCH(QString, out);
        QFETCH(QString, named);
        QFETCH(QString, err);
        if (!content.isEmpty())
            write(path(in), content);
        // Rows share output names, and each row ends by leaving "before" in its output. Without
        // this removal the check that no output exists would fail on the next row.
        QFile::remove(path(out));
        const Answer answer = run({"--convert", path(in), path(out)});
        QCOMPARE(answer.exitCode, 1);
        QCOMPARE(answer.err.count('\n'), 1);
        QVERIFY2(answer.err.contains((path(named) + err).toUtf8()), answer.err.constData());
        QVERIFY(!QFile::exists(path(out)));
        // QDir::Hidden is needed for the second pattern, as names with a leading dot are otherwise
        // not listed.
        QCOMPARE(QDir(m_dir.path()).entryList({"*.tmp*", ".*tmp*"}, QDir::Files | QDir::Hidden).size(), 0);
        // An existing file stays as it was.
        write(path(out), "before");
        QCOMPARE(run({"--convert", path(in), path(out)}).exitCode, 1);
        QCOMPARE(read(path(out)), QByteArray("before"));
    }

    // Markers of the Cell Counter's other types and slices are said on standard error and left out.
    void saysWhatItLeavesOut()
    {
        // Three markers at the same place: one of type 2 without a slice, one of type 2 on slice
        // 3, one of type 6. Only the first is kept, as G, so a missing MarkerZ counts as the first
        // slice.
        write(path("cc.xml"), "<CellCounter_Marker_File><Marker_Data>"
                              "<Marker_Type><Type>2</Type><Marker><MarkerX>1</MarkerX><MarkerY>2</MarkerY></Marker>"
                              "<Marker><MarkerX>1</MarkerX><MarkerY>2</MarkerY><MarkerZ>3</MarkerZ></Marker></Marker_Type>"
                              "<Marker_Type><Type>6</Type><Marker><MarkerX>1</MarkerX><MarkerY>2</MarkerY></Marker>"
                              "</Marker_Type></Marker_Data></CellCounter_Marker_File>");
        const Answer answer = run({"--convert", path("cc.xml"), path("cc.csv")});
        // Leaving markers out is a notice, not a failure.
        QCOMPARE(answer.exitCode, 0);
        QVERIFY2(answer.err.contains("Markers left out: 1 of types other than 1 to 4, 1 on slices other than the first"),
                 answer.err.constData());
        QCOMPARE(read(path("cc.csv")), QByteArray("class,name,x,y\r\nG,,1,2\r\n"));
    }

    // Each row breaks one rule of the arguments. The file names are bare and serve only to fill
    // their places, since the expected messages speak of the options.
    void mistakes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("err");
        QTest::newRow("one file") << QStringList{"--convert", "a.csv"} << "--convert takes two marker files, IN and OUT; 1 given.";
        QTest::newRow("size") << QStringList{"--convert", "a.csv", "b.txt", "--size", "9"} << "--size belongs to --measure.";
        QTest::newRow("names alone") << QStringList{"--names", "R=a"} << "--names belongs to --convert or --measure.";
        QTest::newRow("bad names") << QStringList{"--convert", "a.csv", "b.txt", "--names", "X=a"}
                                   << "--names takes names as in \"R=Ki-67 positive,G=negative\", not 'X=a'.";
        QTest::newRow("two at once") << QStringList{"--convert", "a.csv", "b.txt", "--measure"}
                                     << "--compare, --propose, --convert and --measure go one at a time.";
        QTest::newRow("radius") << QStringList{"--measure", "a.png", "b.txt", "--radius", "3"}
                                << "--radius does not go with --convert or --measure.";
        // 7 is the nearest whole number below the range.
        QTest::newRow("size range") << QStringList{"--measure", "a.png", "b.txt", "--size", "7"}
                                    << "--size takes a whole number of pixels from 8 to 100, not '7'.";
    }
    void mistakes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, err);
        const Answer answer = run(arguments);
        QCOMPARE(answer.exitCode, 1);
        QVERIFY2(answer.err.contains(err.toUtf8()), answer.err.constData());
    }

    // --measure prints the table of a 16-bit picture's own samples under the markers of a count.
    void measures()
    {
        QImage picture(30, 20, QImage::Format_Grayscale16);
        // Samples rise by one per column and are equal down each column: 1000 at x = 0, 1010 at x
        // = 10. Cut to 8 bits, neighbouring columns would become equal, so the exact values prove
        // that 16 bits were read.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                reinterpret_cast<quint16 *>(picture.scanLine(y))[x] = quint16(1000 + x);
        QVERIFY(picture.save(path("grey16.png")));
        write(path("count.csv"), "class,x,y\r\nG,10,10\r\nR,0,0\r\n");
        const Answer answer = run({"--measure", path("grey16.png"), path("count.csv"), "--size", "8", "--names", "G=Kern"});
        QCOMPARE(answer.exitCode, 0);
        // Splitting at the line feed leaves the carriage return on each line, hence the \r in the
        // expected heading. value() gives an empty array for a missing line, so a short answer
        // fails a check instead of stopping the test.
        const QList<QByteArray> lines = answer.out.split('\n');
        QCOMPARE(lines.value(0), QByteArray("class,name,x,y,pixels,grey,grey_mean,grey_sd\r"));
        // Symmetric about its centre column, the figure's mean is the centre's value.
        QVERIFY2(lines.value(1).startsWith("G,Kern,10,10,") && lines.value(1).contains(",1010,1010.000,"),
                 answer.out.constData());
        // This marker sits in the picture's corner, where its surroundings are cut off on two
        // sides, so only its own sample is checked and not the mean. R has no name given, which
        // leaves the field empty.
        QVERIFY2(lines.value(2).startsWith("R,,0,0,") && lines.value(2).contains(",1000,"), answer.out.constData());
        QVERIFY(answer.err.isEmpty());
    }
};

// Starts a QCoreApplication only, so the test needs no display either; QImage works without a GUI
// application.
QTEST_GUILESS_MAIN(ExchangeCommandLineTest)
#include "exchange_command_line_test.moc"
