/*
 * Checks how markers are counted per class inside regions, over the whole picture and in the cells
 * of a grid. Small hand-counted cases fix the rules for edges and overlaps, and a long random run
 * compares a tally changed in place with one built afresh. The last tests cover the table that
 * joins all three counts and the grid size at which counting is refused.
 */
#include "analysis/region_tally.h"
#include "core/app_error.h"

#include <QRandomGenerator>
#include <QTest>

using namespace spotra;

namespace {

MarkerCentre at(int x, int y, MarkerClass c = MarkerClass::R)
{
    return {.cls = c, .x = x, .y = y};
}

Region region(const QString &name, std::vector<QPointF> corners)
{
    return {.name = name, .shape = RegionShape::Polygon, .corners = std::move(corners)};
}

} // namespace

class RegionTallyTest : public QObject {
    Q_OBJECT

private slots:
    void countsPerRegionAndClass()
    {
        const std::vector<Region> regions{region("left", rectangleCorners({0, 0}, {50, 100})),
                                          region("overlap", rectangleCorners({40, 0}, {100, 100}))};
        // The four places of a ClassTally are R, G, B, K. (45, 50) lies in both regions, and so
        // does (50, 50), on the right edge of "left": an edge counts as inside. (150, 20) lies in
        // neither.
        const std::vector<MarkerCentre> markers{at(10, 10), at(45, 50, MarkerClass::G), at(50, 50, MarkerClass::K),
                                                at(90, 90, MarkerClass::B), at(150, 20)};
        const RegionTally tally(regions, markers);
        QCOMPARE(tally.counts(0), (ClassTally{1, 1, 0, 1}));
        QCOMPARE(tally.counts(1), (ClassTally{0, 1, 1, 1})); // a marker in both regions counts in each
        QCOMPARE(tally.pictureCounts(), (ClassTally{2, 1, 1, 1})); // also the one outside every region
        QCOMPARE(totalOf(tally.pictureCounts()), 5u);
        QCOMPARE(tally.regionsHolding(QPointF(45, 50)), (std::vector<int>{0, 1}));
    }

    // Marker by marker the tally stays what counting from nothing gives.
    void changesAgreeWithARecount()
    {
        std::vector<Region> regions;
        for (int k = 0; k < 6; ++k) {
            // Joining every third of seven points gives a star whose edges cross. Centres 60 apart
            // with radius 80 make neighbours overlap, so one marker can change several tallies.
            std::vector<QPointF> star;
            for (int i = 0; i < 7; ++i) {
                const double t = 2 * M_PI * i * 3 / 7;
                star.emplace_back(100 + k * 60 + 80 * std::cos(t), 150 + 80 * std::sin(t));
            }
            regions.push_back(region(QString::number(k), star));
        }
        regions.push_back(region("ellipse", ellipseCorners({0, 0, 500, 300})));
        // The fixed seed makes each run take the same steps, so a failure can be repeated.
        QRandomGenerator random(7);
        std::vector<MarkerCentre> markers;
        RegionTally tally(regions, markers);
        for (int step = 0; step < 3000; ++step) {
            const int what = markers.empty() ? 0 : random.bounded(3);
            const MarkerCentre m = at(random.bounded(520), random.bounded(320), MarkerClass(random.bounded(4)));
            if (what == 0) {
                markers.push_back(m);
                tally.add(m);
            } else {
                const size_t i = size_t(random.bounded(int(markers.size())));
                if (what == 1) {
                    // The tally needs the old marker to take it out of its regions, so it is told
                    // before the list entry is overwritten; likewise remove comes before erase.
                    tally.move(markers[i], m);
                    markers[i] = m;
                } else {
                    tally.remove(markers[i]);
                    markers.erase(markers.begin() + qsizetype(i));
                }
            }
        }
        const RegionTally fresh(regions, markers);
        for (int r = 0; r < fresh.regionCount(); ++r)
            QCOMPARE(tally.counts(r), fresh.counts(r));
        QCOMPARE(tally.pictureCounts(), fresh.pictureCounts());
        // Region 6 is the ellipse; its count above zero shows that the two tallies did not agree
        // merely by being empty.
        QVERIFY(totalOf(fresh.counts(6)) > 0);
    }

    void gridCells_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("inside the first cell") << QSize(625, 385) << 50 << QPoint(10, 10) << 0 << 0;
        QTest::newRow("on a vertical line: the cell right of it") << QSize(625, 385) << 50 << QPoint(50, 10) << 0 << 1;
        QTest::newRow("on a horizontal line: the cell below it") << QSize(625, 385) << 50 << QPoint(10, 100) << 2 << 0;
        QTest::newRow("on a crossing") << QSize(625, 385) << 50 << QPoint(100, 100) << 2 << 2;
        QTest::newRow("just before a line") << QSize(625, 385) << 50 << QPoint(49, 99) << 1 << 0;
        QTest::newRow("on the right edge") << QSize(625, 385) << 50 << QPoint(625, 10) << 0 << 12;
        QTest::newRow("on the bottom edge") << QSize(625, 385) << 50 << QPoint(10, 385) << 7 << 0;
        // 700 / 50 = 14 and 400 / 50 = 8 lie past the last column, 12, and the last row, 7, so the
        // marker goes to the corner cell.
        QTest::newRow("past the bottom right") << QSize(625, 385) << 50 << QPoint(700, 400) << 7 << 12;
        QTest::newRow("left of the picture") << QSize(625, 385) << 50 << QPoint(-3, -1) << 0 << 0;
        // With the picture's side a multiple of the spacing the edge is a line with no cell beyond.
        QTest::newRow("right edge on a line") << QSize(600, 400) << 50 << QPoint(600, 400) << 7 << 11;
    }
    void gridCells()
    {
        QFETCH(QSize, picture);
        QFETCH(int, spacing);
        QFETCH(QPoint, centre);
        QFETCH(int, row);
        QFETCH(int, column);
        const GridTally grid(picture, spacing, {at(centre.x(), centre.y(), MarkerClass::B)});
        QCOMPARE(grid.cellOf(centre.x(), centre.y()), std::make_pair(row, column));
        std::uint32_t total = 0;
        for (int r = 0; r < grid.rows(); ++r)
            for (int c = 0; c < grid.columns(); ++c)
                total += totalOf(grid.counts(r, c));
        // Over all cells the marker is counted once, even with its centre outside the picture.
        // Index 2 is class B.
        QCOMPARE(total, 1u);
        QCOMPARE(grid.counts(row, column)[2], 1u);
    }

    void partialCells()
    {
        const GridTally grid(QSize(625, 385), 50);
        QCOMPARE(grid.columns(), 13);
        QCOMPARE(grid.rows(), 8);
        QCOMPARE(grid.cell(0, 0), QRect(0, 0, 50, 50));
        // 625 / 50 = 12.5 gives 13 columns, the last starting at 600 and 25 wide; 385 / 50 = 7.7
        // gives 8 rows, the last 35 high.
        QCOMPARE(grid.cell(7, 12), QRect(600, 350, 25, 35));
        const GridTally exact(QSize(600, 400), 50);
        QCOMPARE(exact.columns(), 12);
        QCOMPARE(exact.cell(7, 11), QRect(550, 350, 50, 50));
    }

    void rowsOfATable()
    {
        const std::vector<Region> regions{region("Tumour", rectangleCorners({0, 0}, {100, 50}))};
        const std::vector<MarkerCentre> markers{at(10, 10), at(100, 50, MarkerClass::G), at(150, 80)};
        const std::vector<CountRow> rows = countRows(QSize(200, 100), markers, regions, 100);
        // The picture, one region and two cells, as 200 x 100 at spacing 100 is one row of two.
        // Cell names count from 1, row first. The G marker at (100, 50) is on Tumour's corner,
        // hence inside, and on the line x = 100, hence in cell 1,2.
        QCOMPARE(rows.size(), size_t(1 + 1 + 2));
        QCOMPARE(rows[0].name, QStringLiteral("(whole picture)"));
        QCOMPARE(rows[0].areaPx, 20000.0);
        QCOMPARE(rows[0].counts, (ClassTally{2, 1, 0, 0}));
        QCOMPARE(rows[1].name, QStringLiteral("Tumour"));
        QCOMPARE(rows[1].areaPx, 5000.0);
        QCOMPARE(rows[1].counts, (ClassTally{1, 1, 0, 0}));
        QCOMPARE(rows[2].name, QStringLiteral("cell 1,1"));
        QCOMPARE(rows[2].counts, (ClassTally{1, 0, 0, 0}));
        QCOMPARE(rows[3].name, QStringLiteral("cell 1,2"));
        QCOMPARE(rows[3].counts, (ClassTally{1, 1, 0, 0}));
        QCOMPARE(rows[3].areaPx, 10000.0);
    }

    void tooManyCells()
    {
        // Spacing 1 would need 268,435,456 cells here: the grid is left uncounted and countRows
        // throws. A million cells are still counted.
        const GridTally grid(QSize(16384, 16384), 1);
        QVERIFY(!grid.isCounted());
        QVERIFY_THROWS_EXCEPTION(AppError, countRows(QSize(16384, 16384), {at(1, 1)}, {}, 1));
        QVERIFY(GridTally(QSize(1000, 1000), 1).isCounted());
    }
};

QTEST_GUILESS_MAIN(RegionTallyTest)
#include "region_tally_test.moc"
