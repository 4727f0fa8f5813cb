/*
 * Tests two ways of pairing window markers with reference markers: compareCounts(), which works
 * from scratch in one call, and CountComparison, which holds a pairing and updates it when markers
 * or the radius change. Results are first checked for being valid pairings, then for being the
 * best ones, against hand-worked answers, an exhaustive search or a bound that can be derived from
 * the layout. The stateful class is in turn held to what compareCounts() gives for the same input.
 * Further tests cover progress, cancelling, the link limit, large heaps of duplicates and the
 * ratios computed from the counts. Random inputs come from generators with fixed seeds, so a
 * failing round can be run again.
 */
#include "analysis/count_comparison.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <climits>
#include <cmath>
#include <random>
#include <set>

using namespace spotra;

using Centres = std::vector<MarkerCentre>;
// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so both vector types
// used as table columns have to be declared here, outside any namespace.
Q_DECLARE_METATYPE(Centres)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

constexpr MarkerClass R = MarkerClass::R;
constexpr MarkerClass G = MarkerClass::G;
constexpr MarkerClass B = MarkerClass::B;
constexpr MarkerClass K = MarkerClass::K;

// Tests compare this sum and not the pairs themselves, because several pairings can share the same
// best total. Callers allow a small tolerance, as the rounding depends on the order in which the
// pairs are added.
double totalDistance(const CountComparisonResult &result)
{
    double sum = 0;
    for (const MatchedPair &p : result.pairs)
        sum += p.distance;
    return sum;
}

// Every pair joins markers of one class within the radius, each marker is in at most one pair, and
// every marker is either paired or listed as missed or extra; the numbers agree with the lists.
void checkConsistent(const Centres &reference, const Centres &window, const CountComparisonResult &result)
{
    // One use counter per marker. Pairs and the missed or extra lists add to the same counter, so
    // a marker that is both paired and listed ends at 2 and a forgotten one at 0; both fail the
    // checks for exactly 1.
    std::vector<int> refUse(reference.size()), winUse(window.size());
    std::array<int, MarkerClassCount> matched{};
    for (const MatchedPair &p : result.pairs) {
        // The sign is tested before the cast to size_t, and both before the index is used below. A
        // failing check returns from this helper, so a bad index is not used to read the vectors.
        QVERIFY(p.reference >= 0 && size_t(p.reference) < reference.size());
        QVERIFY(p.window >= 0 && size_t(p.window) < window.size());
        const MarkerCentre &r = reference[size_t(p.reference)];
        const MarkerCentre &w = window[size_t(p.window)];
        QCOMPARE(r.cls, w.cls);
        // Converting to double before subtracting keeps coordinates near INT_MIN and INT_MAX from
        // overflowing int.
        const double d = std::hypot(double(r.x) - w.x, double(r.y) - w.y);
        // The radius is inclusive and compared without tolerance, so a pair at exactly the radius
        // is valid and one a hair beyond is not.
        QVERIFY(d <= result.radius);
        QCOMPARE(p.distance, d);
        ++refUse[size_t(p.reference)];
        ++winUse[size_t(p.window)];
        ++matched[size_t(classIndex(r.cls))];
    }
    for (int k : result.missed)
        ++refUse[size_t(k)];
    for (int k : result.extra)
        ++winUse[size_t(k)];
    for (int use : refUse)
        QCOMPARE(use, 1);
    for (int use : winUse)
        QCOMPARE(use, 1);
    for (MarkerClass c : AllMarkerClasses) {
        const AgreementCounts &counts = result.classes[size_t(classIndex(c))];
        QCOMPARE(counts.matched, matched[size_t(classIndex(c))]);
        QCOMPARE(counts.reference, int(std::count_if(reference.begin(), reference.end(), [&](auto &m) { return m.cls == c; })));
        QCOMPARE(counts.window, int(std::count_if(window.begin(), window.end(), [&](auto &m) { return m.cls == c; })));
    }
}

// The best (most pairs, then least total distance) of every one-to-one pairing, tried one by one.
std::pair<int, double> bruteForceBest(const Centres &reference, const Centres &window, double radius)
{
    // Starts as the empty pairing, which is the right answer when either side is empty or nothing
    // is within the radius.
    std::pair<int, double> best{0, 0};
    std::vector<bool> used(window.size());
    // Decides reference marker i, given the pairs and distance gathered from the markers before
    // it. It is a std::function because the lambda has to call itself. With 7 markers on each side
    // there are at most 130922 pairings to visit, which is why callers keep the inputs tiny.
    std::function<void(size_t, int, double)> tryFrom = [&](size_t i, int pairs, double sum) {
        if (i == reference.size()) {
            // A larger number of pairs wins whatever its distance; the distance decides only
            // between equal numbers. The margin of 1e-9 keeps rounding differences from counting
            // as an improvement.
            if (pairs > best.first || (pairs == best.first && sum < best.second - 1e-9))
                best = {pairs, sum};
            return;
        }
        // Leaving marker i unpaired has to be tried even when a partner is free, since giving that
        // partner to a later marker may lead to a shorter total.
        tryFrom(i + 1, pairs, sum);
        for (size_t j = 0; j < window.size(); ++j) {
            const double d = std::hypot(double(reference[i].x) - window[j].x, double(reference[i].y) - window[j].y);
            if (!used[j] && reference[i].cls == window[j].cls && d <= radius) {
                used[j] = true;
                tryFrom(i + 1, pairs + 1, sum + d);
                // Frees the window marker again, so that the next choice for marker i and the
                // calls further up see the state they started from.
                used[j] = false;
            }
        }
    };
    tryFrom(0, 0, 0);
    return best;
}

// Both coordinates run from 0 to extent inclusive, so extent 3 gives just 16 different points and
// many duplicates. At least one class is needed, and no more than there are MarkerClass values.
// The braces below evaluate left to right, so class, x and y are drawn in a fixed order.
Centres randomCentres(std::mt19937 &random, int count, int classes, int extent)
{
    std::uniform_int_distribution<int> coordinate(0, extent), cls(0, classes - 1);
    Centres out;
    for (int k = 0; k < count; ++k)
        out.push_back({MarkerClass(cls(random)), coordinate(random), coordinate(random)});
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and calls a slot named with the suffix _data first, to
// fill the table whose rows the test then runs through. The class has no fields, so no test
// depends on what another left behind.
class CountComparisonTest : public QObject {
    Q_OBJECT
private slots:
    // Distance is the total over all pairs. Missed holds indexes into reference and extra indexes
    // into window, in ascending order, since the lists are compared element by element.
    void knownOptimalAnswers_data()
    {
        QTest::addColumn<Centres>("reference");
        QTest::addColumn<Centres>("window");
        QTest::addColumn<double>("radius");
        QTest::addColumn<int>("matched");
        QTest::addColumn<double>("distance");
        QTest::addColumn<std::vector<int>>("missed");
        QTest::addColumn<std::vector<int>>("extra");

        // Nearest first would pair (8,0) with (5,0) at 3 and leave both others alone.
        QTest::newRow("touching objects, nearest first is wrong")
            << Centres{{R, 0, 0}, {R, 8, 0}} << Centres{{R, 5, 0}, {R, 13, 0}} << 6.0 << 2 << 10.0
            << std::vector<int>{} << std::vector<int>{};
        // Pairing in the order given costs 5 + 2 = 7; crossing over, 0 with 2 and 4 with 5, costs
        // 2 + 1 = 3.
        QTest::newRow("two pairs either way, the shorter total is taken")
            << Centres{{R, 0, 0}, {R, 4, 0}} << Centres{{R, 5, 0}, {R, 2, 0}} << 5.0 << 2 << 3.0
            << std::vector<int>{} << std::vector<int>{};
        // Each marker is 9 from its own reference, while the next reference along is 11 away and
        // out of reach, so the total is 4 * 9 = 36.
        QTest::newRow("a chain of touching objects all matched")
            << Centres{{G, 0, 0}, {G, 20, 0}, {G, 40, 0}, {G, 60, 0}}
            << Centres{{G, 9, 0}, {G, 29, 0}, {G, 49, 0}, {G, 69, 0}} << 10.0 << 4 << 36.0
            << std::vector<int>{} << std::vector<int>{};
        // Both references are 5 away from the one window marker. The tie goes to the lower index,
        // so reference 1 is the one missed.
        QTest::newRow("equal distances, one pair")
            << Centres{{R, 0, 0}, {R, 10, 0}} << Centres{{R, 5, 0}} << 5.0 << 1 << 5.0 << std::vector<int>{1}
            << std::vector<int>{};
        QTest::newRow("exactly at the radius") << Centres{{B, 0, 0}} << Centres{{B, 3, 4}} << 5.0 << 1 << 5.0
                                               << std::vector<int>{} << std::vector<int>{};
        QTest::newRow("just beyond the radius") << Centres{{B, 0, 0}} << Centres{{B, 3, 4}} << 4.999 << 0 << 0.0
                                                << std::vector<int>{0} << std::vector<int>{0};
        QTest::newRow("radius 0 pairs only the same point")
            << Centres{{K, 7, 7}, {K, 8, 7}} << Centres{{K, 7, 7}} << 0.0 << 1 << 0.0 << std::vector<int>{1}
            << std::vector<int>{};
        // The markers at (10,10) coincide but differ in class, as do those at (20,20). The two G
        // markers are about 14.1 apart, beyond the radius.
        QTest::newRow("classes are never paired with each other")
            << Centres{{R, 10, 10}, {G, 20, 20}} << Centres{{G, 10, 10}, {B, 20, 20}} << 5.0 << 0 << 0.0
            << std::vector<int>{0, 1} << std::vector<int>{0, 1};
        QTest::newRow("both empty") << Centres{} << Centres{} << 10.0 << 0 << 0.0 << std::vector<int>{}
                                    << std::vector<int>{};
        QTest::newRow("reference empty") << Centres{} << Centres{{R, 1, 1}, {K, 2, 2}} << 10.0 << 0 << 0.0
                                         << std::vector<int>{} << std::vector<int>{0, 1};
        QTest::newRow("window empty") << Centres{{R, 1, 1}} << Centres{} << 10.0 << 0 << 0.0
                                      << std::vector<int>{0} << std::vector<int>{};
        // Among markers at one point the lower indexes are paired first, so index 2 is left over.
        QTest::newRow("duplicates at one point")
            << Centres{{R, 5, 5}, {R, 5, 5}, {R, 5, 5}} << Centres{{R, 5, 5}, {R, 5, 5}} << 3.0 << 2 << 0.0
            << std::vector<int>{2} << std::vector<int>{};
        // One duplicate takes the marker at its own point and another takes (8,5) at exactly 3.
        // The third has no partner within reach, because (30,5) is 25 away.
        QTest::newRow("duplicates reach a neighbour")
            << Centres{{R, 5, 5}, {R, 5, 5}, {R, 5, 5}} << Centres{{R, 5, 5}, {R, 8, 5}, {R, 30, 5}} << 3.0 << 2
            << 3.0 << std::vector<int>{2} << std::vector<int>{2};
        // Using both duplicates would cost 0 + 2 = 2. Leaving one out lets (3,0) take (2,0) at 1,
        // for the same two pairs and a total of 1.
        QTest::newRow("a duplicate is left for a nearer neighbour")
            << Centres{{R, 0, 0}, {R, 0, 0}, {R, 3, 0}} << Centres{{R, 0, 0}, {R, 2, 0}} << 2.0 << 2 << 1.0
            << std::vector<int>{1} << std::vector<int>{};
        // Going through the references in order would give the marker to reference 0 at distance
        // 3; reference 1 is only 1 away and must get it.
        QTest::newRow("the nearest free partner is not the best")
            << Centres{{R, 0, 0}, {R, 4, 0}} << Centres{{R, 3, 0}} << 5.0 << 1 << 1.0
            << std::vector<int>{0} << std::vector<int>{};
        // In 32 bits the differences between the first reference and the first window marker would
        // wrap to 1 and 2 in size and look like a close match. Computed properly, only the two
        // markers near INT_MAX are within the radius, at distance 1.
        QTest::newRow("far apart coordinates do not overflow")
            << Centres{{R, INT_MIN, INT_MIN}, {R, INT_MAX, INT_MAX}} << Centres{{R, INT_MAX, INT_MAX - 1}, {R, INT_MIN, 0}}
            << 1000.0 << 1 << 1.0 << std::vector<int>{0} << std::vector<int>{1};
    }
    void knownOptimalAnswers()
    {
        QFETCH(Centres, reference);
        QFETCH(Centres, window);
        QFETCH(double, radius);
        QFETCH(int, matched);
        QFETCH(double, distance);
        QFETCH(std::vector<int>, missed);
        QFETCH(std::vector<int>, extra);
        const CountComparisonResult result = compareCounts(reference, window, radius);
        checkConsistent(reference, window, result);
        QCOMPARE(result.total().matched, matched);
        QCOMPARE(int(result.pairs.size()), matched);
        // Total distance is compared with an absolute tolerance because many rows expect 0, where
        // a relative comparison allows no rounding at all.
        QVERIFY(std::abs(totalDistance(result) - distance) < 1e-9);
        QCOMPARE(result.missed, missed);
        QCOMPARE(result.extra, extra);
    }

    void matchesTheBestOfEveryPairing()
    {
        std::mt19937 random(20);
        std::uniform_real_distribution<double> radii(0, 12);
        // At most 7 markers a side keeps the exhaustive search affordable over 600 rounds. Size 0
        // is included, so empty sides occur too.
        std::uniform_int_distribution<int> sizes(0, 7);
        for (int round = 0; round < 600; ++round) {
            const int classes = round % 3 == 0 ? 2 : 1;
            const int extent = round % 4 == 0 ? 3 : 20; // crowded: many markers at one point
            const Centres reference = randomCentres(random, sizes(random), classes, extent);
            const Centres window = randomCentres(random, sizes(random), classes, extent);
            // Every fifth round uses a whole-number radius. With integer coordinates that makes
            // distances of exactly the radius likely, which a fractional radius would hardly ever
            // meet.
            const double radius = round % 5 == 0 ? double(int(radii(random))) : radii(random);
            const CountComparisonResult result = compareCounts(reference, window, radius);
            checkConsistent(reference, window, result);
            const auto [pairs, sum] = bruteForceBest(reference, window, radius);
            QCOMPARE(result.total().matched, pairs);
            // Only the totals are compared, as equally good pairings may differ. Seventeen
            // significant digits are enough to show any two different doubles as different.
            if (std::abs(totalDistance(result) - sum) > 1e-9)
                QFAIL(qPrintable(QStringLiteral("round %1: total distance %2, best %3")
                                     .arg(round).arg(totalDistance(result), 0, 'g', 17).arg(sum, 0, 'g', 17)));
        }
    }

    // Edits of the window's markers, matched again only around the edit, give what a comparison
    // made afresh gives.
    void followsEditsLikeAFreshComparison()
    {
        std::mt19937 random(7);
        const Centres reference = randomCentres(random, 300, 4, 200);
        Centres window = randomCentres(random, 300, 4, 200);
        // The radius of 8 must be the same as in the compareCounts() call further down, or the two
        // results could not be compared.
        CountComparison comparison(reference, 8);
        comparison.setWindowMarkers(window);
        std::uniform_int_distribution<int> edits(0, 5), coordinate(0, 200), cls(0, 3);
        for (int step = 0; step < 400; ++step) {
            // An empty window has no index to draw, and a distribution from 0 to -1 would be
            // invalid. In that case the switch below is sent to the add case, the only one that
            // does not need an existing marker.
            const int at = window.empty() ? 0 : std::uniform_int_distribution<int>(0, int(window.size()) - 1)(random);
            // The points whose markers change; each must lie in the reported rectangle.
            std::vector<QPoint> touched;
            const auto touch = [&](const MarkerCentre &m) { touched.push_back({m.x, m.y}); };
            switch (window.empty() ? 0 : edits(random)) {
            case 0: // add
                window.push_back({MarkerClass(cls(random)), coordinate(random), coordinate(random)});
                touch(window.back());
                break;
            // Removing shifts the index of each later marker down by one, so the kept pairs have
            // to follow their markers to new indexes. The point is recorded before the marker is
            // erased.
            case 1: // remove
                touch(window[size_t(at)]);
                window.erase(window.begin() + at);
                break;
            // Both the old and the new place count as changed, so the point is recorded before and
            // after the move. Only x changes.
            case 2: // move
                touch(window[size_t(at)]);
                window[size_t(at)].x = coordinate(random);
                touch(window[size_t(at)]);
                break;
            case 3: // another class
                window[size_t(at)].cls = MarkerClass((classIndex(window[size_t(at)].cls) + 1) % MarkerClassCount);
                touch(window[size_t(at)]);
                break;
            // Inserts a copy in front of the original, which gives two markers at one point and
            // shifts the later indexes up by one.
            case 4: // one more where another one is
                window.insert(window.begin() + at, window[size_t(at)]);
                touch(window[size_t(at)]);
                break;
            // Only the comparison is emptied; the local window keeps its markers and is set again
            // after the switch. No point is recorded, so the rectangle is not checked in this
            // case.
            default: // everything goes and comes back, as a clear and its undo
                comparison.setWindowMarkers({});
                QCOMPARE(comparison.total().matched, 0);
                QCOMPARE(comparison.total().missed(), int(reference.size()));
                break;
            }
            const QRect changed = comparison.setWindowMarkers(window);
            for (QPoint p : touched)
                QVERIFY(changed.contains(p));
            const CountComparisonResult fresh = compareCounts(reference, window, 8);
            for (MarkerClass c : AllMarkerClasses)
                QCOMPARE(comparison.counts(c), fresh.classes[size_t(classIndex(c))]);
            // The pairs may differ from the fresh ones where several pairings are equally good, so
            // the kept result is checked for being valid and for having the same total.
            const CountComparisonResult kept = comparison.result();
            checkConsistent(reference, window, kept);
            QVERIFY(std::abs(totalDistance(kept) - totalDistance(fresh)) < 1e-9);
        }
        // Setting the markers already held changes nothing and must report an empty rectangle.
        QVERIFY(comparison.setWindowMarkers(window).isEmpty());
    }

    // Touching objects (the marker size apart, the radius half of it), each found up to 7 pixels
    // off in both directions, so that many a marker lies nearer to a neighbour's reference than to
    // its own: all are paired, and only an optimal pairing says so.
    void touchingObjectsAllFoundAreAllMatched()
    {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> off(-7, 7);
        Centres reference, window;
        for (int k = 0; k < 3000; ++k) {
            const int x = 20 * (k % 60), y = 20 * (k / 60);
            reference.push_back({G, x, y});
            window.push_back({G, x + off(random), y + off(random)});
        }
        // An offset of 7 in both directions is a distance of about 9.9, just inside the radius of
        // 10. Pairing each marker with its own reference is therefore possible, so 3000 is the
        // number to reach.
        const CountComparisonResult result = compareCounts(reference, window, 10);
        QCOMPARE(result.total().matched, 3000);
        QVERIFY(result.missed.empty());
        QVERIFY(result.extra.empty());
    }

    // Crowded counts: a 3-pixel grid against itself shifted, every marker reaching well over a
    // hundred others. Shifted by 2, each marker's nearest is a neighbour's at 1 pixel, yet every
    // pairing of all markers moves each by at least 2 to the right on balance (x differs by 2
    // modulo 3), so the best total is 2 per marker, which only long chains of changes reach.
    void crowdedGridsFindTheBestPairing_data()
    {
        QTest::addColumn<int>("shift");
        QTest::addColumn<double>("radius");
        QTest::newRow("shifted by 1, radius 12") << 1 << 12.0;
        QTest::newRow("shifted by 2, radius 12") << 2 << 12.0;
        QTest::newRow("shifted by 2, radius 4") << 2 << 4.0;
    }
    void crowdedGridsFindTheBestPairing()
    {
        QFETCH(int, shift);
        QFETCH(double, radius);
        Centres reference, window;
        // A grid of 40 by 40 points. At shift 2, taking the nearest first would pair 39 markers in
        // each row at distance 1 and strand the first reference and the last window marker, too
        // far apart to be paired: 1560 pairs, not 1600.
        for (int k = 0; k < 1600; ++k) {
            reference.push_back({K, 3 * (k % 40), 3 * (k / 40)});
            window.push_back({K, 3 * (k % 40) + shift, 3 * (k / 40)});
        }
        const CountComparisonResult result = compareCounts(reference, window, radius);
        checkConsistent(reference, window, result);
        QCOMPARE(result.total().matched, 1600);
        // When all are paired, the x differences add up to 1600 * shift whichever way they are
        // paired, so no total can be lower. Pairing each marker with its own shifted copy reaches
        // that bound.
        QVERIFY2(std::abs(totalDistance(result) - 1600.0 * shift) < 1e-6,
                 qPrintable(QString::number(totalDistance(result), 'g', 17)));
    }

    // A comparison can be told to stop (from another thread, as the panel's Cancel does) and tells
    // how far it has come.
    void cancelAndProgress()
    {
        std::mt19937 random(3);
        const Centres reference = randomCentres(random, 3000, 2, 300);
        const Centres window = randomCentres(random, 3000, 2, 300);
        std::vector<std::pair<std::int64_t, std::int64_t>> told;
        std::atomic<bool> cancel{false};
        ComparisonControl control;
        control.cancel = &cancel;
        // The callback appends to told without a lock, so progress calls must not overlap.
        control.progress = [&](std::int64_t done, std::int64_t total) { told.emplace_back(done, total); };
        const CountComparisonResult result = compareCounts(reference, window, 20, &control);
        // Passing a control that is never cancelled must not alter the result.
        QCOMPARE(result.total().matched, compareCounts(reference, window, 20).total().matched);
        QVERIFY(!told.empty());
        for (size_t k = 0; k < told.size(); ++k) {
            QVERIFY(told[k].first >= 0 && told[k].first <= told[k].second);
            if (k > 0)
                QVERIFY(told[k].first >= told[k - 1].first);
        }
        // The last report has to reach the total, so that a progress display ends full.
        QCOMPARE(told.back().first, told.back().second);

        // Waits for the first report above 0 before cancelling, so the comparison is stopped while
        // under way and not before it has begun.
        control.progress = [&](std::int64_t done, std::int64_t) {
            if (done > 0)
                cancel = true;
        };
        bool cancelled = false;
        // A cancelled comparison throws ComparisonCancelled and returns no partial result. The
        // flag makes the test fail if the call simply finishes.
        try {
            compareCounts(reference, window, 20, &control);
        } catch (const ComparisonCancelled &) {
            cancelled = true;
        }
        QVERIFY(cancelled);
    }

    // With a limit on the links looked at, an edit in a large group is taken in (its marker gone,
    // its partner let go of) but not matched again, and the comparison says it is not complete.
    void linkLimitLeavesLargeGroupsAlone()
    {
        Centres reference, window;
        for (int k = 0; k < 400; ++k) {
            reference.push_back({R, 3 * (k % 20), 3 * (k / 20)});
            window.push_back({R, 3 * (k % 20) + 1, 3 * (k / 20)});
        }
        window.push_back({G, 500, 500}); // a group of its own
        reference.push_back({G, 501, 500});
        ComparisonControl control;
        // The crowd of 400 markers needs more links than this, while the single G pair needs far
        // fewer.
        control.linkLimit = 1000;
        CountComparison comparison(reference, 10);
        comparison.setWindowMarkers(window, &control);
        QVERIFY(!comparison.isComplete());

        // Matched first without a limit, so that the limited edits below start from a finished
        // pairing.
        CountComparison complete(reference, 10);
        complete.setWindowMarkers(window);
        QVERIFY(complete.isComplete());
        QCOMPARE(complete.total().matched, 401);
        // A small edit far from the crowd is matched within the limit.
        window.back().x = 502;
        const QRect changed = complete.setWindowMarkers(window, &control);
        QVERIFY(complete.isComplete());
        QVERIFY(changed.contains(502, 500));
        QCOMPARE(complete.total().matched, 401);
        // A removal in the crowd: taken in, its partner unpaired, the rest kept.
        window.erase(window.begin() + 210);
        // Index 210 is the marker at row 10, column 10. In the crowd the best pairing is unique,
        // each marker with its own copy at distance 1, so reference 210 is the one let go. That
        // leaves 401 - 1 = 400 pairs.
        complete.setWindowMarkers(window, &control);
        QVERIFY(!complete.isComplete());
        QCOMPARE(complete.total().window, 400);
        QCOMPARE(complete.total().matched, 400);
        QCOMPARE(complete.result().missed, std::vector<int>{210});
    }

    void radiusChangeMatchesAgain()
    {
        const Centres reference{{R, 0, 0}, {R, 100, 0}};
        CountComparison comparison(reference, 5);
        // The first marker is 8 from its reference and the second 3, so radius 5 pairs one. Radius
        // 8 then pairs both, without the markers being set again.
        comparison.setWindowMarkers({{R, 0, 8}, {R, 100, 3}});
        QCOMPARE(comparison.total().matched, 1);
        comparison.setRadius(8);
        QCOMPARE(comparison.total().matched, 2);
        QCOMPARE(comparison.radius(), 8.0);
        // Out-of-range radii are clamped, not refused: negative ones to 0 and large ones to
        // MaxComparisonRadius.
        comparison.setRadius(-3);
        QCOMPARE(comparison.radius(), 0.0);
        comparison.setRadius(1e9);
        QCOMPARE(comparison.radius(), MaxComparisonRadius);
    }

    // Many markers at one point on both sides, beside a crowd of distinct ones, stay cheap: markers
    // at one point are matched as one.
    void heapOfDuplicatesStaysExact()
    {
        // The two heaps are exactly 5 apart, the radius used below. Linking them marker by marker
        // would take 40000 * 30000 = 1.2 billion links.
        Centres reference(40000, MarkerCentre{R, 500, 500});
        Centres window(30000, MarkerCentre{R, 503, 504});
        for (int k = 0; k < 400; ++k) {
            reference.push_back({R, 400 + k % 20, 400 + k / 20});
            // Most of these lie exactly on the reference one row further down. Pairing all of
            // those at distance 0 would leave 20 on each side unpaired, so matching all 400 means
            // passing over the nearest.
            window.push_back({R, 400 + k % 20, 400 + k / 20 + 1});
        }
        QElapsedTimer timer;
        timer.start();
        CountComparison comparison(reference, 5);
        comparison.setWindowMarkers(window);
        // 30000 pairs between the heaps plus 400 in the crowd. Of the 40400 references, 10000
        // remain, and the marker added at (500,500) below takes one of them.
        QCOMPARE(comparison.total().matched, 30400);
        QCOMPARE(comparison.total().missed(), 10000);
        QCOMPARE(comparison.total().extra(), 0);
        window.push_back({R, 500, 500});
        comparison.setWindowMarkers(window);
        QCOMPARE(comparison.total().matched, 30401);
        QVERIFY2(timer.elapsed() < 20000, "a heap of duplicates is matched as one node");
    }

    // A ratio has no value when it would divide by zero: precision with no window markers, recall
    // with no references, F1 when either is missing or both are 0. For the row "some", precision
    // is 2/4, recall 2/2 and F1 2 * 0.5 * 1 / 1.5 = 2/3.
    void precisionRecallAndF1_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("matched");
        QTest::addColumn<double>("precision"); // -1: none
        QTest::addColumn<double>("recall");
        QTest::addColumn<double>("f1");
        QTest::newRow("all matched") << 4 << 4 << 4 << 1.0 << 1.0 << 1.0;
        QTest::newRow("some") << 4 << 2 << 2 << 0.5 << 1.0 << 2.0 / 3;
        QTest::newRow("none matched") << 3 << 5 << 0 << 0.0 << 0.0 << -1.0;
        QTest::newRow("window empty") << 0 << 5 << 0 << -1.0 << 0.0 << -1.0;
        QTest::newRow("reference empty") << 2 << 0 << 0 << 0.0 << -1.0 << -1.0;
        QTest::newRow("both empty") << 0 << 0 << 0 << -1.0 << -1.0 << -1.0;
    }
    void precisionRecallAndF1()
    {
        QFETCH(int, window);
        QFETCH(int, reference);
        QFETCH(int, matched);
        QFETCH(double, precision);
        QFETCH(double, recall);
        QFETCH(double, f1);
        // The fields are filled by position, in the order window, reference, matched.
        const AgreementCounts counts{window, reference, matched};
        // A negative expectation stands for no value at all, so a ratio of 0 and a missing ratio
        // are told apart. The value is read only after has_value() holds.
        const auto check = [](std::optional<double> got, double expected) {
            return expected < 0 ? !got.has_value() : got.has_value() && std::abs(*got - expected) < 1e-12;
        };
        QVERIFY(check(counts.precision(), precision));
        QVERIFY(check(counts.recall(), recall));
        QVERIFY(check(counts.f1(), f1));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(CountComparisonTest)
#include "count_comparison_test.moc"
