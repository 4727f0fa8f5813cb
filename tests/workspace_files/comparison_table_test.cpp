/*
 * Exports counts per marker class as a CSV table, checks the saved file against the in-memory text
 * and against the rows an outside reader finds, and reads marker centres back from a hand-written
 * text file. The tests share one temporary folder but use different file names in it, so their
 * order does not matter.
 */
#include "support/saved_file_checks.h"
#include "workspace_files/comparison_table.h"

#include <QTemporaryDir>
#include <QTest>

using namespace spotra;

// The agreement table as a CSV file, read back with an independent reader; and the counts that a
// comparison reads from marker text files.
class ComparisonTableTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void tableReadsBackRowByRow()
    {
        std::array<AgreementCounts, MarkerClassCount> classes{};
        classes[size_t(classIndex(MarkerClass::R))] = {3, 4, 2}; // window, reference, matched
        classes[size_t(classIndex(MarkerClass::G))] = {0, 2, 0};
        classes[size_t(classIndex(MarkerClass::K))] = {5, 0, 0};
        const QString path = m_dir.filePath("comparison.csv");
        putFileBytes(path, "an older, longer file that the table replaces whole\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
        exportComparisonTable(path, classes, 7.5);
        QCOMPARE(fileBytes(path), comparisonTable(classes, 7.5));
        QVERIFY(fileBytes(path).endsWith("\r\n"));
        // Equal counts mean that no line feed stands without its carriage return.
        QCOMPARE(fileBytes(path).count('\n'), fileBytes(path).count("\r\n"));
        // For R, missed is 4 - 2, extra is 3 - 2, precision 2 / 3, recall 2 / 4 and f1 2 * 2 / (3
        // + 4) = 0.571. A ratio whose divisor is zero stays an empty field: G has no window
        // markers, so its precision and f1 are empty while its recall is 0 / 2.
        const QStringList expected = {
            "class|window|reference|matched|missed|extra|precision|recall|f1|radius",
            "R|3|4|2|2|1|0.667|0.500|0.571|7.5",
            "G|0|2|0|2|0||0.000||7.5",
            "B|0|0|0|0|0||||7.5",
            "K|5|0|0|0|5|0.000|||7.5",
            // The sums, and the ratios of the sums: 2 / 8 and 2 / 6.
            "all|8|6|2|4|6|0.250|0.333|0.286|7.5",
        };
        QCOMPARE(csvLinesByPython(path), expected);
    }

    void exportFailureKeepsOldFile()
    {
        const std::array<AgreementCounts, MarkerClassCount> classes{};
        QCOMPARE(errorOf([&] { exportComparisonTable(m_dir.filePath("no folder/comparison.csv"), classes, 10); }),
                 QString("Invalid filename: No such file or directory"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("no folder")));
    }

    void centresAreReadAsTheFileGivesThem()
    {
        const QString path = m_dir.filePath("count.txt");
        // Lines starting with a semicolon are passed over, a lower-case letter counts as its
        // class, and coordinates are not limited, as no picture is involved.
        putFileBytes(path, "; picture\r\n; Color   X   Y\r\nr -4 70000\nK 1 2\r\n");
        const std::vector<MarkerCentre> centres = readMarkerCentres(path);
        QCOMPARE(int(centres.size()), 2);
        QCOMPARE(centres[0].cls, MarkerClass::R);
        QCOMPARE(QPoint(centres[0].x, centres[0].y), QPoint(-4, 70000));
        QCOMPARE(centres[1].cls, MarkerClass::K);
        QCOMPARE(QPoint(centres[1].x, centres[1].y), QPoint(1, 2));
        QCOMPARE(errorOf([&] { readMarkerCentres(m_dir.filePath("missing.txt")); }), QString("File not found: No such file or directory"));
    }
};

QTEST_GUILESS_MAIN(ComparisonTableTest)
#include "comparison_table_test.moc"
