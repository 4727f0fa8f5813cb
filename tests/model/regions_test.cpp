/*
 * Checks the geometry of region outlines and the conversion of pixel areas to physical units.
 * Corner lists go into RegionOutline, whose area, self-crossing and point membership are compared
 * with hand-worked values, closed formulas or a brute-force test. The even-odd rule runs through
 * these: a part enclosed twice is outside, while points on an edge are inside. outlineRefusal is
 * tested for which message wins when a list has several faults. The scale tests turn text into a
 * PictureScale and use it to convert areas.
 */
#include "model/picture_scale.h"
#include "model/regions.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace spotra;

// These declarations let the data tables carry the types as columns; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::vector<QPointF>)
Q_DECLARE_METATYPE(std::optional<PictureScale>)
Q_DECLARE_METATYPE(AreaUnit)

namespace {

std::vector<QPointF> lShape()
{
    // A 10 x 10 square with its top right 5 x 5 quarter cut away: area 75.
    return {{0, 0}, {5, 0}, {5, 5}, {10, 5}, {10, 10}, {0, 10}};
}

// Works on its own copy, so the caller's list keeps its order. Turning the order flips the sign of
// a shoelace sum, which the area must not show.
std::vector<QPointF> reversed(std::vector<QPointF> corners)
{
    std::reverse(corners.begin(), corners.end());
    return corners;
}

std::vector<QPointF> pentagram()
{
    // The five points of a star joined every second one: its outline crosses itself five times.
    std::vector<QPointF> star;
    for (int k = 0; k < 5; ++k) {
        // Starts at the top, as y grows downwards, and turns 144 degrees a step: k = 0 gives (0,
        // -100), k = 1 stands at 54 degrees, about (58.8, 80.9). A step of 72 degrees would give a
        // plain pentagon.
        const double t = -std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
        star.emplace_back(100 * std::cos(t), 100 * std::sin(t));
    }
    return star;
}

} // namespace

class RegionsTest : public QObject {
    Q_OBJECT

private slots:
    void areas_data()
    {
        QTest::addColumn<std::vector<QPointF>>("corners");
        QTest::addColumn<double>("area");
        QTest::addColumn<bool>("crosses");
        QTest::newRow("rectangle") << rectangleCorners({10, 20}, {40, 60}) << 1200.0 << false;
        // Opposite corners given in the other order must still span 30 x 40 = 1200.
        QTest::newRow("rectangle from its bottom right") << rectangleCorners({40, 60}, {10, 20}) << 1200.0 << false;
        QTest::newRow("L-shape") << lShape() << 75.0 << false;
        QTest::newRow("L-shape anticlockwise") << reversed(lShape()) << 75.0 << false;
        // The repeated corner makes an edge of no length, which must count neither as a crossing
        // nor towards the area.
        QTest::newRow("closed ring repeats its first corner")
            << std::vector<QPointF>{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}} << 16.0 << false;
        // A bow tie: two triangles of 25 each meeting at (5, 5); the shoelace sum would give 0.
        QTest::newRow("bow tie") << std::vector<QPointF>{{0, 0}, {10, 10}, {10, 0}, {0, 10}} << 50.0 << true;
        // The same square walked twice: the even-odd rule leaves nothing inside.
        QTest::newRow("square walked twice")
            << std::vector<QPointF>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}} << 0.0 << true;
    }
    void areas()
    {
        QFETCH(std::vector<QPointF>, corners);
        QFETCH(double, area);
        QFETCH(bool, crosses);
        const RegionOutline outline(corners);
        // QCOMPARE allows doubles a small relative error, which is none at all around zero, so the
        // 0.0 row needs an area of exactly zero.
        QCOMPARE(outline.area(), area);
        QCOMPARE(outline.crossesItself(), crosses);
    }

    void pentagramLeavesItsInnerPentagonOut()
    {
        const std::vector<QPointF> star = pentagram();
        const RegionOutline outline(star);
        QVERIFY(outline.crossesItself());
        // The pentagram's five tips: its whole area minus the inner pentagon. With outer radius R,
        // the inner pentagon's radius is R (cos 72 / cos 36); each tip is a triangle.
        const double R = 100, r = R * std::cos(2 * std::numbers::pi / 5) / std::cos(std::numbers::pi / 5);
        const double outerPentagon = 5.0 / 2 * R * R * std::sin(2 * std::numbers::pi / 5);
        const double innerPentagon = 5.0 / 2 * r * r * std::sin(2 * std::numbers::pi / 5);
        // Star (filled) = 10 triangles of centre, tip, inner corner = 5 R r sin 36.
        const double filledStar = 5 * R * r * std::sin(std::numbers::pi / 5);
        // Checks the formulas themselves: with R = 100 the pentagon is about 23776, the filled
        // star 11226 and the inner pentagon 3469, which leaves about 7757 for the tips.
        QVERIFY(outerPentagon > filledStar);
        QVERIFY(qAbs(outline.area() - (filledStar - innerPentagon)) < 1e-9 * filledStar);
        // The outline goes round the centre twice, so a ray from there crosses an even number of
        // edges and the even-odd rule puts it outside.
        QVERIFY(!outline.holds({0, 0}));           // the centre, in the inner pentagon
        QVERIFY(outline.holds({0, -90}));          // near the top tip
    }

    void ellipseIsCloseToPiAB()
    {
        for (const QRectF box : {QRectF(0, 0, 200, 100), QRectF(10, 10, 4000, 3000), QRectF(0, 0, 6, 6)}) {
            const std::vector<QPointF> corners = ellipseCorners(box);
            const RegionOutline outline(corners);
            const double a = box.width() / 2, b = box.height() / 2;
            // The count comes from the result, so the checks hold for whatever number of corners
            // ellipseCorners chooses for a box.
            const double n = double(corners.size());
            // An inscribed polygon of n corners holds (n / 2) a b sin(2 pi / n) of the ellipse's pi a b.
            QCOMPARE(outline.area(), n / 2 * a * b * std::sin(2 * std::numbers::pi / n));
            // The corners lie on the ellipse, so the polygon is always the smaller. For the 200 x
            // 100 box the ellipse holds about 15708, and the next check lets the polygon lose at
            // most about 62.8 of it.
            QVERIFY(outline.area() < std::numbers::pi * a * b);
            // Strays less than a tenth of a pixel: the area lost is under the perimeter times 0.1.
            QVERIFY(std::numbers::pi * a * b - outline.area() < 2 * std::numbers::pi * std::max(a, b) * 0.1);
            QVERIFY(!outline.crossesItself());
        }
    }

    void membership_data()
    {
        QTest::addColumn<std::vector<QPointF>>("corners");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("holds");
        const std::vector<QPointF> square = rectangleCorners({10, 10}, {20, 20});
        // The sides belong to the region on all four sides alike, so a half-open test that keeps
        // left and top but drops right and bottom would fail here.
        QTest::newRow("inside") << square << QPointF(15, 15) << true;
        QTest::newRow("on the left side") << square << QPointF(10, 15) << true;
        QTest::newRow("on the right side") << square << QPointF(20, 15) << true;
        QTest::newRow("on the top side") << square << QPointF(15, 10) << true;
        QTest::newRow("on the bottom side") << square << QPointF(15, 20) << true;
        QTest::newRow("on a corner") << square << QPointF(20, 20) << true;
        QTest::newRow("just right of it") << square << QPointF(21, 15) << false;
        QTest::newRow("just below it") << square << QPointF(15, 21) << false;
        QTest::newRow("L: in the cut corner") << lShape() << QPointF(8, 2) << false;
        QTest::newRow("L: on the inner corner") << lShape() << QPointF(5, 5) << true;
        QTest::newRow("L: on the inner edge") << lShape() << QPointF(7, 5) << true;
        // A ray to the right at y = 5 meets the inner corner and then runs along the edge to (10,
        // 5). Counting that corner or the flat edge wrongly would turn this inside point into an
        // outside one.
        QTest::newRow("L: level with the inner corner, left") << lShape() << QPointF(2, 5) << true;
        QTest::newRow("L: in the foot") << lShape() << QPointF(9, 9) << true;
        QTest::newRow("bow tie: left triangle") << std::vector<QPointF>{{0, 0}, {10, 10}, {10, 0}, {0, 10}}
                                                << QPointF(2, 5) << true;
        QTest::newRow("bow tie: top, outside") << std::vector<QPointF>{{0, 0}, {10, 10}, {10, 0}, {0, 10}}
                                               << QPointF(5, 2) << false;
        // The point lies on both diagonals. Edge points are held, whatever the crossing count
        // says.
        QTest::newRow("bow tie: the crossing") << std::vector<QPointF>{{0, 0}, {10, 10}, {10, 0}, {0, 10}}
                                               << QPointF(5, 5) << true;
    }
    void membership()
    {
        QFETCH(std::vector<QPointF>, corners);
        QFETCH(QPointF, point);
        QFETCH(bool, holds);
        QCOMPARE(RegionOutline(corners).holds(point), holds);
    }

    // An outline of many corners files its edges in bands; every point must be told as a plain
    // test of every edge tells it.
    void bandsAgreeWithEveryEdge()
    {
        std::vector<QPointF> wobbly;
        // A closed curve with seven lobes, its radius running from 220 to 380 around (500, 500).
        // Rounding to whole pixels gives level edges and corners that sample points hit exactly,
        // and keeps the cross products below free of rounding error.
        for (int i = 0; i < 1000; ++i) {
            const double t = 2 * std::numbers::pi * i / 1000;
            const double r = 300 + 80 * std::sin(7 * t);
            wobbly.emplace_back(std::round(500 + r * std::cos(t)), std::round(500 + r * std::sin(t)));
        }
        const RegionOutline outline(wobbly);
        int inside = 0;
        // The samples run from 100 to 900, past the curve's reach of 120 to 880, so points above,
        // below and beside the outline are tested too.
        for (int y = 100; y <= 900; y += 3)
            for (int x = 100; x <= 900; x += 3) {
                bool plain = false, on = false;
                for (size_t i = 0; i < wobbly.size(); ++i) {
                    const QPointF a = wobbly[i], b = wobbly[(i + 1) % wobbly.size()];
                    // Zero means the point is on the line through a and b; the range checks then
                    // limit it to the edge. For a = (0, 0) and b = (4, 2), both (2, 1) and (6, 3)
                    // give zero, but only the first is on the edge.
                    const double c = (b.x() - a.x()) * (y - a.y()) - (b.y() - a.y()) * (x - a.x());
                    if (c == 0 && x >= std::min(a.x(), b.x()) && x <= std::max(a.x(), b.x()) &&
                        y >= std::min(a.y(), b.y()) && y <= std::max(a.y(), b.y()))
                        on = true;
                    // Comparing with > on both ends counts a corner level with the point once: at
                    // y = 5, an edge from 3 to 5 is skipped and one from 5 to 8 counts. Level
                    // edges are skipped too, so the division never meets zero.
                    if ((a.y() > y) != (b.y() > y) && x < a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
                        plain = !plain;
                }
                QCOMPARE(outline.holds(QPointF(x, y)), plain || on);
                inside += plain || on;
            }
        // Guards against agreement on outside points alone; the curve's area of about 293000 at
        // one sample per 9 pixels gives some 32500 inside.
        QVERIFY(inside > 10000);
    }

    void refusals_data()
    {
        QTest::addColumn<std::vector<QPointF>>("corners");
        QTest::addColumn<QString>("why");
        QTest::newRow("none") << std::vector<QPointF>{} << RegionMessages::fewerThanThreeCorners();
        QTest::newRow("two corners") << std::vector<QPointF>{{0, 0}, {5, 5}} << RegionMessages::fewerThanThreeCorners();
        // Repeats are not counted as corners: only two different points remain, so this is refused
        // for its corners before its area is looked at.
        QTest::newRow("three corners, two the same")
            << std::vector<QPointF>{{0, 0}, {5, 5}, {0, 0}} << RegionMessages::fewerThanThreeCorners();
        QTest::newRow("a click repeated") << std::vector<QPointF>{{3, 3}, {3, 3}, {3, 3}, {3, 3}}
                                          << RegionMessages::fewerThanThreeCorners();
        QTest::newRow("on one line") << std::vector<QPointF>{{0, 0}, {5, 5}, {10, 10}} << RegionMessages::noArea();
        // With no height the rectangle's corners fall on two points, hence the corner message and
        // not the one about area.
        QTest::newRow("flat rectangle") << rectangleCorners({0, 5}, {10, 5}) << RegionMessages::fewerThanThreeCorners();
        // Three different corners pass the count, but they lie on one line and enclose nothing.
        QTest::newRow("there and back") << std::vector<QPointF>{{0, 0}, {10, 0}, {5, 0}} << RegionMessages::noArea();
        QTest::newRow("far out") << std::vector<QPointF>{{0, 0}, {1e12, 0}, {0, 5}} << RegionMessages::coordinateTooLarge();
        // Every ordered comparison with NaN is false, so a bare "greater than the limit" check
        // would let it through.
        QTest::newRow("not a number") << std::vector<QPointF>{{0, 0}, {qQNaN(), 0}, {0, 5}}
                                      << RegionMessages::coordinateTooLarge();
        // All the points are the same, so the list also has fewer than three different corners.
        // The expected message shows that the size of the list is judged first.
        QTest::newRow("too many corners") << std::vector<QPointF>(size_t(MaxRegionCorners) + 1, QPointF(1, 1))
                                          << RegionMessages::tooManyCorners(MaxRegionCorners + 1);
    }
    void refusals()
    {
        QFETCH(std::vector<QPointF>, corners);
        QFETCH(QString, why);
        QCOMPARE(outlineRefusal(corners), std::optional<QString>(why));
    }

    void acceptsRegions()
    {
        QCOMPARE(outlineRefusal(lShape()), std::nullopt);
        // Crossing itself is no ground for refusal; the star is accepted and its area follows the
        // even-odd rule.
        QCOMPARE(outlineRefusal(pentagram()), std::nullopt);
        QCOMPARE(outlineRefusal(ellipseCorners({0, 0, 3, 3})), std::nullopt);
    }

    void pixelSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<PictureScale>>("scale");
        // The text gives one length, which stands for both the width and the height of a pixel.
        const auto square = [](double size, LengthUnit unit) {
            return std::optional(PictureScale{.pixelWidth = size, .pixelHeight = size, .unit = unit});
        };
        QTest::newRow("0.25um") << "0.25um" << square(0.25, LengthUnit::Micrometre);
        QTest::newRow("with a space and the micro sign") << "0.25 \u00B5m" << square(0.25, LengthUnit::Micrometre);
        QTest::newRow("nm") << "120nm" << square(120, LengthUnit::Nanometre);
        // The exponent must be read as part of the number and only the final mm as the unit,
        // giving 0.0015 mm.
        QTest::newRow("exponent") << "1.5e-3mm" << square(1.5e-3, LengthUnit::Millimetre);
        QTest::newRow("cm") << "2cm" << square(2, LengthUnit::Centimetre);
        // The other accepted units end in m as well, so a bare m must not be taken from 2cm or
        // 120nm.
        QTest::newRow("m") << "0.5m" << square(0.5, LengthUnit::Metre);
        QTest::newRow("no unit") << "0.25" << std::optional<PictureScale>();
        QTest::newRow("unknown unit") << "0.25in" << std::optional<PictureScale>();
        QTest::newRow("zero") << "0um" << std::optional<PictureScale>();
        QTest::newRow("negative") << "-1um" << std::optional<PictureScale>();
        // The value is too large for a double, and an infinite pixel size is refused like zero or
        // a negative one.
        QTest::newRow("infinite") << "1e999um" << std::optional<PictureScale>();
        QTest::newRow("not a number") << "abcum" << std::optional<PictureScale>();
    }
    void pixelSizes()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<PictureScale>, scale);
        QCOMPARE(parsePixelSize(text), scale);
    }

    void areasInUnits_data()
    {
        QTest::addColumn<double>("areaPx");
        QTest::addColumn<QString>("size");
        QTest::addColumn<AreaUnit>("unit");
        QTest::addColumn<double>("area");
        // A pixel covers 0.25 x 0.25 = 0.0625 square micrometres, so 16e6 of them make 1e6, which
        // is 1 square millimetre. The length factor has to be squared: 1000 micrometres to the
        // millimetre, but 1e6 for areas.
        QTest::newRow("16 M pixels of 0.25 um in mm2") << 16e6 << "0.25um" << AreaUnit::SquareMillimetre << 1.0;
        QTest::newRow("in um2") << 16e6 << "0.25um" << AreaUnit::SquareMicrometre << 1e6;
        QTest::newRow("in cm2") << 16e6 << "0.25um" << AreaUnit::SquareCentimetre << 0.01;
        QTest::newRow("1 mm pixels, 1e4 of them, in m2") << 1e4 << "1mm" << AreaUnit::SquareMetre << 0.01;
        QTest::newRow("1 m pixels, 1e4 of them, in ha") << 1e4 << "1m" << AreaUnit::Hectare << 1.0;
        // Megapixels leave the scale out: 16e6 / 1e6 = 16 whatever the pixel size.
        QTest::newRow("megapixels") << 16e6 << "0.25um" << AreaUnit::Megapixel << 16.0;
    }
    void areasInUnits()
    {
        QFETCH(double, areaPx);
        QFETCH(QString, size);
        QFETCH(AreaUnit, unit);
        QFETCH(double, area);
        QCOMPARE(areaIn(areaPx, parsePixelSize(size), unit), area);
    }

    void areaUnitCodes()
    {
        // Each unit must survive the trip to its code and back, so two units sharing a code would
        // fail here.
        for (AreaUnit u : {AreaUnit::SquareMillimetre, AreaUnit::SquareMicrometre, AreaUnit::SquareCentimetre,
                           AreaUnit::SquareMetre, AreaUnit::Hectare, AreaUnit::Megapixel})
            QCOMPARE(areaUnitFromCode(areaUnitCode(u)), std::optional(u));
        QCOMPARE(areaUnitFromCode(u"km2"), std::nullopt);
        // Without a scale the area comes back in megapixels although square millimetres were asked
        // for: 2e6 pixels give 2.0. A caller must check for the scale before it labels the number.
        QCOMPARE(areaIn(2e6, std::nullopt, AreaUnit::SquareMillimetre), 2.0);
    }
};

// The tests need no window system, so they run under a core application. The .moc include has to
// follow the class, since the class is declared in a source file.
QTEST_GUILESS_MAIN(RegionsTest)
#include "regions_test.moc"
