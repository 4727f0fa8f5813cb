/*
 * Runs the built program with --region-counts and checks the table it prints or the message it
 * refuses with. initTestCase writes the pictures, marker files and region files once, and the
 * tests then only read them. A test passes its arguments to run(), has table() turn the CSV into
 * rows by way of Python, and gives rows to compareRow(), which compares numbers by value. The
 * program runs inside the temporary directory, so the arguments and the picture column can use
 * bare file names.
 */
#include "support/saved_file_checks.h"
#include "workspace_files/regions_geojson.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace spotra;

// "Spotra --region-counts": the table of counts, areas and densities per region, for one picture
// or a whole study, on standard output without a display.
class RegionCountsCommandTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Cleaned because a message is compared with this path in full, as for broken.geojson.
    QString path(const QString &name) const { return QDir::cleanPath(m_dir.filePath(name)); }

    // Text rather than bytes, as whole messages are compared with QString. exitCode keeps its -1
    // when the program crashed, hung or did not start.
    struct Answer {
        int exitCode = -1;
        QString out, err;
    };
    Answer run(const QStringList &arguments) const
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Takes away whatever would give the program a screen or another language, so that a
        // hidden need for a display shows as a failure and the messages stay in English.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LANG"})
            env.remove(name);
        env.insert("LC_ALL", "C.UTF-8");
        program.setProcessEnvironment(env);
        // Bare names such as "slide.png" are looked up here.
        program.setWorkingDirectory(m_dir.path());
        program.start(SPOTRA_PROGRAM, arguments);
        Answer answer;
        // Output is read only after the program has ended; a run of more than 60 seconds is killed
        // and gives an Answer without any.
        if (!program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return answer;
        }
        answer.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        answer.out = QString::fromUtf8(program.readAllStandardOutput());
        answer.err = QString::fromUtf8(program.readAllStandardError());
        return answer;
    }

    // The table as Python's csv module reads it back.
    QList<QStringList> table(const QString &csv) const
    {
        // Each call overwrites the same file, so the rows have to be read before the next call, as
        // they are here.
        const QString file = path("table.csv");
        QFile f(file);
        // No rows come back on failure, which the callers catch by checking the number of rows
        // before they index them.
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(csv.toUtf8());
        // Closing flushes the buffer; Python could otherwise read a file that is cut short.
        f.close();
        return csvRowsByPython(file);
    }

    // Creates the parent folders first. A failed check returns from this helper alone, though the
    // running test is still marked as failed.
    static void writeText(const QString &file, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // A grey picture whose file states its pixels per metre (PNG's pHYs), none where 0.
    static void writePicture(const QString &file, QSize size, int dotsPerMetre)
    {
        QImage picture(size, QImage::Format_RGB888);
        picture.fill(Qt::gray);
        if (dotsPerMetre) {
            picture.setDotsPerMeterX(dotsPerMetre);
            picture.setDotsPerMeterY(dotsPerMetre);
        }
        QVERIFY(picture.save(file));
    }

    // Cells that both parse as numbers may differ by one part in 10^12, so 0.02 and 2e-2 agree and
    // rounding in a division does no harm. Other cells, empty ones included, must match as text.
    // An expected 0 leaves no tolerance and must be met exactly.
    static void compareRow(const QStringList &actual, const QStringList &expected)
    {
        // Stops here on a different length, as the loop indexes both lists by the length of the
        // first.
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            bool a = false, e = false;
            const double av = actual[i].toDouble(&a), ev = expected[i].toDouble(&e);
            if (a && e)
                QVERIFY2(av == ev || qAbs(av - ev) <= 1e-12 * qAbs(ev), qPrintable(actual.join(',')));
            else
                QCOMPARE(actual[i], expected[i]);
        }
    }

private slots:
    // Qt Test calls this once before the other tests and skips them if it fails.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // One picture of 200 x 100 pixels of 1 um, with four markers and two regions.
        writePicture(path("slide.png"), QSize(200, 100), 1000000);
        // At a grid of 1 pixel this picture has 1001 x 1000 = 1001000 cells, just over the limit
        // of 1000000.
        writePicture(path("big.png"), QSize(1001, 1000), 0);
        // Two markers lie on borders by design: (100, 50) on the rectangle's right side and on a
        // grid line, (175, 50) on the triangle's slanted side, halfway between (150, 0) and (200,
        // 100).
        writeText(path("slide.txt"), "; slide.png\r\n; Color   X   Y\r\nR 10 10\r\nG 50 50\r\nR 100 50\r\nK 175 50\r\n");
        RegionsFile regions;
        regions.regions.push_back({.name = "Left half", .shape = RegionShape::Rectangle,
                                   .corners = rectangleCorners({0, 0}, {100, 100})});
        // Half of a 50 x 100 box, so 2500 pixels. The name begins with "=" to see how the table
        // writes it.
        regions.regions.push_back({.name = "=tip", .shape = RegionShape::Polygon, .corners = {{150, 0}, {200, 0}, {200, 100}}});
        writeRegionsFile(path("slide.regions.geojson"), regions);
        writeText(path("broken.geojson"), "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                                          "\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2]}}]}");

        // A study: a picture counted with regions and a scale kept beside its count, one counted
        // with neither (a JPEG, which states no scale), one not counted.
        QDir().mkpath(path("study/spotra-counts"));
        writePicture(path("study/a.png"), QSize(200, 100), 0);
        writePicture(path("study/b.jpg"), QSize(100, 100), 0);
        writePicture(path("study/c.png"), QSize(10, 10), 0);
        // A count is found by the picture's whole file name, suffix included, with .txt added; the
        // regions beside it add .regions.geojson.
        writeText(path("study/spotra-counts/a.png.txt"), "R 10 10\r\nB 120 60\r\n");
        writeText(path("study/spotra-counts/b.jpg.txt"), "G 5 5\r\nG 6 6\r\n");
        RegionsFile kept;
        kept.scale = PictureScale{.pixelWidth = 0.5, .pixelHeight = 0.5, .unit = LengthUnit::Millimetre};
        // Covers the right half of a.png, so B at (120, 60) is inside and R at (10, 10) is not.
        kept.regions.push_back({.name = "Quadrat", .shape = RegionShape::Rectangle, .corners = rectangleCorners({100, 0}, {200, 100})});
        writeRegionsFile(path("study/spotra-counts/a.png.regions.geojson"), kept);
    }

    void countsOnePicture()
    {
        const Answer answer = run({"--region-counts", "slide.png", "--markers", "slide.txt", "--regions",
                                   "slide.regions.geojson", "--grid", "100"});
        // Checked before the exit code, so that a failing run shows its message first.
        QCOMPARE(answer.err, QString());
        QCOMPARE(answer.exitCode, 0);
        const QList<QStringList> rows = table(answer.out);
        // Heading, whole picture, two regions, and the two cells that a grid of 100 makes of 200 x
        // 100 pixels.
        QCOMPARE(rows.size(), 1 + 1 + 2 + 2);
        QCOMPARE(rows[0].join(','), QStringLiteral("picture,region,area_px,area,R,G,B,K,total,R_density,G_density,"
                                                   "B_density,K_density,total_density,area_unit"));
        // 1 um pixels from the picture's own pHYs: 20 000 pixels are 0.02 mm2.
        compareRow(rows[1], {"slide.png", "(whole picture)", "20000", "0.02", "2", "1", "0", "1", "4", "100", "50", "0",
                             "50", "200", "mm2"});
        // (100, 50) lies on the half's right side, and counts in it.
        compareRow(rows[2], {"slide.png", "Left half", "10000", "0.01", "2", "1", "0", "0", "3", "200", "100", "0", "0",
                             "300", "mm2"});
        // A name a spreadsheet would run is written as text; (175, 50) lies on the triangle's long side.
        compareRow(rows[3], {"slide.png", "'=tip", "2500", "0.0025", "0", "0", "0", "1", "1", "0", "0", "0", "400", "400",
                             "mm2"});
        // On the line x = 100 a marker belongs to the cell right of it.
        compareRow(rows[4], {"slide.png", "cell 1,1", "10000", "0.01", "1", "1", "0", "0", "2", "100", "100", "0", "0",
                             "200", "mm2"});
        // Cells are named by row, then column. R at (100, 50) is counted here and not in cell 1,1,
        // so the cells' totals, 2 and 2, add up to the picture's 4.
        compareRow(rows[5], {"slide.png", "cell 1,2", "10000", "0.01", "1", "0", "0", "1", "2", "100", "0", "0", "100",
                             "200", "mm2"});
    }

    void scaleAndUnitGiven_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("density");
        QTest::addColumn<QString>("unit");
        // 20000 pixels of 1 um2 each hold 4 markers: 4 / 20000 = 0.0002.
        QTest::newRow("per um2") << QStringList{"--density-unit", "um2"} << "20000" << "0.0002" << "um2";
        // The option wins over the scale in the picture: 20000 x 4 um2 = 0.08 mm2, and 4 / 0.08 =
        // 50.
        QTest::newRow("--scale 2um") << QStringList{"--scale", "2um"} << "0.08" << "50" << "mm2";
        // 20000 mm2 are 0.02 m2, which is 0.000002 ha; 4 markers on that give 2000000 per ha.
        QTest::newRow("--scale 1mm per ha") << QStringList{"--scale", "1mm", "--density-unit", "ha"} << "0.000002"
                                            << "2000000" << "ha";
        // Counts pixels and leaves the picture's scale aside: 20000 are 0.02 megapixels, and 4 /
        // 0.02 = 200.
        QTest::newRow("per megapixel") << QStringList{"--density-unit", "mpx"} << "0.02" << "200" << "mpx";
    }
    void scaleAndUnitGiven()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, area);
        QFETCH(QString, density);
        QFETCH(QString, unit);
        const Answer answer = run(QStringList{"--region-counts", "slide.png", "--markers", "slide.txt"} + options);
        QCOMPARE(answer.exitCode, 0);
        const QList<QStringList> rows = table(answer.out);
        // Heading and whole picture only: slide.regions.geojson lies beside the picture, but is
        // not used unless --regions names it.
        QCOMPARE(rows.size(), 2);
        // The density column of the data is that of all 4 markers. R has 2 of them and gets half,
        // G and K get a quarter each: 0.0002 gives 0.0001 and 0.00005. 17 digits keep the double
        // exact when it is read back from text.
        compareRow(rows[1], {"slide.png", "(whole picture)", "20000", area, "2", "1", "0", "1", "4",
                             QString::number(2 * density.toDouble() / 4, 'g', 17), QString::number(density.toDouble() / 4, 'g', 17),
                             "0", QString::number(density.toDouble() / 4, 'g', 17), density, unit});
    }

    void countsAStudy()
    {
        // The grid is wider than any picture of the study, so each picture gets the single cell
        // 1,1.
        const Answer answer = run({"--region-counts", "study", "--grid", "1000"});
        QCOMPARE(answer.err, QString());
        QCOMPARE(answer.exitCode, 0);
        const QList<QStringList> rows = table(answer.out);
        // Heading, then three rows for a.png with its Quadrat, and two each for b.jpg and c.png.
        QCOMPARE(rows.size(), 1 + 3 + 2 + 2);
        // The scale kept with the regions: 0.5 mm pixels, 20 000 of them are 5000 mm2.
        compareRow(rows[1], {"a.png", "(whole picture)", "20000", "5000", "1", "0", "1", "0", "2", "0.0002", "0", "0.0002",
                             "0", "0.0004", "mm2"});
        // 10000 pixels of 0.25 mm2 are 2500 mm2, and one marker on them gives 0.0004.
        compareRow(rows[2], {"a.png", "Quadrat", "10000", "2500", "0", "0", "1", "0", "1", "0", "0", "0.0004", "0",
                             "0.0004", "mm2"});
        QCOMPARE(rows[3][1], QStringLiteral("cell 1,1"));
        // Without a scale, per megapixel.
        compareRow(rows[4], {"b.jpg", "(whole picture)", "10000", "0.01", "0", "2", "0", "0", "2", "0", "200", "0", "0",
                             "200", "mpx"});
        // A picture without a count is still listed; column 8 is the total.
        QCOMPARE(rows[6][0], QStringLiteral("c.png"));
        QCOMPARE(rows[6][8], QStringLiteral("0"));
    }

    // err is the whole of standard error, not a part of it. Mistakes in the arguments end with
    // "Try --help.", while trouble with a file's content or a grid that is too fine does not.
    void mistakes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("err");
        QTest::newRow("no target") << QStringList{"--region-counts"}
                                   << "Spotra: --region-counts takes one folder or picture, TARGET; 0 given. Try --help.\n";
        QTest::newRow("a bad scale") << QStringList{"--region-counts", "slide.png", "--scale", "0.25furlong"}
                                     << "Spotra: '0.25furlong' is no pixel size: a number greater than 0 and a unit (nm, "
                                        "um, mm, cm, m) are needed, as in 0.25um. Try --help.\n";
        QTest::newRow("a bad unit") << QStringList{"--region-counts", "slide.png", "--density-unit", "km2"}
                                    << "Spotra: --density-unit takes mm2, um2, cm2, m2, ha or mpx, not 'km2'. Try --help.\n";
        QTest::newRow("grid 0") << QStringList{"--region-counts", "slide.png", "--grid", "0"}
                                << "Spotra: --grid takes a whole number of pixels from 1, not '0'. Try --help.\n";
        QTest::newRow("markers of a folder") << QStringList{"--region-counts", "study", "--markers", "slide.txt"}
                                             << "Spotra: --markers belongs to --region-counts of a picture, not of a "
                                                "folder. Try --help.\n";
        QTest::newRow("grid alone") << QStringList{"slide.png", "--grid", "10"}
                                    << "Spotra: --grid belongs to --region-counts. Try --help.\n";
        QTest::newRow("with --compare") << QStringList{"--region-counts", "slide.png", "--compare"}
                                        << "Spotra: --region-counts goes alone, without --compare or --propose. Try --help.\n";
        // The argument is a bare name, yet the message gives the full path.
        QTest::newRow("a Point for a region")
            << QStringList{"--region-counts", "slide.png", "--regions", "broken.geojson"}
            << "Spotra: Cannot read regions from " + path("broken.geojson") +
                   ": feature 1 is a Point; a region is a Polygon.\n";
        QTest::newRow("too fine a grid") << QStringList{"--region-counts", "big.png", "--grid", "1"}
                                         << "Spotra: The grid has 1001000 cells, more than 1000000 can be counted: "
                                            "choose a wider spacing.\n";
        // An empty err leaves the wording open: the test then asks for exactly one line.
        QTest::newRow("no such picture") << QStringList{"--region-counts", "missing.png"} << QString();
    }
    void mistakes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, err);
        const Answer answer = run(arguments);
        QCOMPARE(answer.exitCode, 1);
        // A refused run must print nothing here, not even the heading, so that no partial table is
        // taken for a result.
        QCOMPARE(answer.out, QString());
        if (err.isEmpty())
            QCOMPARE(answer.err.count('\n'), 1);
        else
            QCOMPARE(answer.err, err);
    }
};

// Needs no display for the test itself, like the program it starts.
QTEST_GUILESS_MAIN(RegionCountsCommandTest)
#include "region_counts_command_test.moc"
