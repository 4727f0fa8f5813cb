/*
 * Checks the list of markers, its count per class and what it reports to an observer. A marker is
 * kept by the top-left corner of its square, while append takes a centre, limits it to the picture
 * and subtracts half the common size. Centres, squares and hit tests are then derived from that
 * corner and the size. Tests of reports attach a RecordingObserver and often reset it after the
 * setup, so that only the calls under test remain in its lists. Several tests use sizes and
 * positions at the ends of the int range, where careless arithmetic would overflow.
 */
#include "model/marker_store.h"
#include "support/recording_observer.h"

#include <QTest>

using namespace spotra;

namespace {
// The limits for a centre include the far edges: x may be 640 and y 480, one past the last pixel.
const QSize Picture(640, 480);
}

class MarkerStoreTest : public QObject {
    Q_OBJECT
private slots:
    void addLimitsCentreToPicture_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("size");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QPoint>("centre");
        QTest::newRow("left of picture") << -5 << 3 << 20 << QPoint(-10, -7) << QPoint(0, 3);
        QTest::newRow("beyond right and bottom") << 700 << 500 << 20 << QPoint(630, 470) << QPoint(640, 480);
        QTest::newRow("inside") << 100 << 50 << 20 << QPoint(90, 40) << QPoint(100, 50);
        // Half of 21 is 10 in integer division, so the corner is the same as for size 20.
        QTest::newRow("odd size") << 100 << 50 << 21 << QPoint(90, 40) << QPoint(100, 50);
        // The centre is limited to (0, 0) before half the size is taken off; the other order would
        // overflow.
        QTest::newRow("most negative") << INT_MIN << INT_MIN << 8 << QPoint(-4, -4) << QPoint(0, 0);
        // -7 / 2 is -3, so the corner is 10 + 3 = 13. Rounding down would give -4 and 14.
        QTest::newRow("negative size truncates toward zero") << 10 << 10 << -7 << QPoint(13, 13) << QPoint(10, 10);
    }
    void addLimitsCentreToPicture()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, size);
        QFETCH(QPoint, topLeft);
        QFETCH(QPoint, centre);
        MarkerStore store;
        store.resize(size);
        store.append(MarkerClass::R, {x, y}, Picture);
        QCOMPARE(store.markerCount(), 1);
        QCOMPARE(QPoint(store.marker(0).left, store.marker(0).top), topLeft);
        QCOMPARE(store.centre(0), centre);
    }

    void resizeKeepsCentres()
    {
        MarkerStore store;
        store.append(MarkerClass::G, {100, 50}, Picture);
        // The corner is the centre less size / 2: 100 - 10 = 90 for 21, 100 - 4 = 96 for 8, and
        // 100 + 1 = 101 for -3. The sequence mixes odd, zero and negative sizes, so a rounding
        // error that builds up from one resize to the next would show at the end.
        const QList<QPair<int, QPoint>> steps = {{21, {90, 40}}, {8, {96, 46}}, {20, {90, 40}},
                                                 {0, {100, 50}}, {-3, {101, 51}}, {8, {96, 46}}};
        for (const auto &[size, topLeft] : steps) {
            store.resize(size);
            QCOMPARE(QPoint(store.marker(0).left, store.marker(0).top), topLeft);
        }
        QCOMPARE(store.centre(0), QPoint(100, 50));
        QCOMPARE(store.classCount(MarkerClass::G), 1);
    }

    void resizeThroughExtremeSizesRestoresCentres_data()
    {
        QTest::addColumn<QPoint>("centre");
        QTest::newRow("origin") << QPoint(0, 0);
        QTest::newRow("far corner") << QPoint(640, 480);
        QTest::newRow("inside") << QPoint(321, 17);
    }
    void resizeThroughExtremeSizesRestoresCentres()
    {
        QFETCH(QPoint, centre);
        MarkerStore store;
        RecordingObserver seen;
        store.setObserver(&seen);
        store.append(MarkerClass::K, {centre.x(), centre.y()}, Picture);
        // Drops the count reported by append, so the check after the loop sees resizes only.
        seen.reset();
        // Half of either extreme is about 1.07 billion, so the corner still fits an int around a
        // centre inside the picture. The final 8 returns to an ordinary size after all of them.
        for (const int size : {INT_MIN, INT_MAX, 0, -1, 1, INT_MIN + 1, INT_MAX - 1, 8}) {
            store.resize(size);
            QCOMPARE(store.markerSize(), size);
            QCOMPARE(store.centre(0), centre);
            QCOMPARE(store.marker(0).left, centre.x() - size / 2);
            // From size 1 up the square contains its own centre, at size 1 as its only pixel. At
            // zero or below it contains no point, so nothing can be hit.
            if (size > 0)
                QCOMPARE(store.markerAt(centre), 0);
            else
                QCOMPARE(store.markerAt(centre), std::nullopt);
        }
        // A resize reports no count.
        QVERIFY(seen.counterWrites.isEmpty());
        QCOMPARE(store.classCount(MarkerClass::K), 1);
    }

    void addAtExtremeSizesCentresOnThePoint_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("largest") << INT_MAX;
        QTest::newRow("smallest") << INT_MIN;
        QTest::newRow("zero") << 0;
    }
    void addAtExtremeSizesCentresOnThePoint()
    {
        QFETCH(int, size);
        MarkerStore store;
        RecordingObserver seen;
        store.setObserver(&seen);
        store.resize(size);
        // Both coordinates lie far outside, and the limits bring them to the right edge, 640, and
        // the top, 0.
        store.append(MarkerClass::B, {INT_MAX, INT_MIN}, Picture);
        QCOMPARE(store.centre(0), QPoint(640, 0));
        QCOMPARE(seen.counterWrites, (QList<QPair<MarkerClass, int>>{{MarkerClass::B, 1}}));
        const QRect square = store.square(0);
        QCOMPARE(square.isEmpty(), size <= 0);
        // The loop also passes when nothing was reported, so a marker without area may go
        // unreported, but an empty rectangle may not be sent.
        for (const QRect &area : seen.changedAreas)
            QVERIFY(!area.isEmpty());
    }

    void addWritesOnlyItsClassField()
    {
        MarkerStore store;
        RecordingObserver seen;
        store.setObserver(&seen);
        store.append(MarkerClass::G, {10, 10}, Picture);
        store.append(MarkerClass::G, {20, 10}, Picture);
        store.append(MarkerClass::K, {30, 10}, Picture);
        QCOMPARE(seen.counterWrites, (QList<QPair<MarkerClass, int>>{
                                         {MarkerClass::G, 1}, {MarkerClass::G, 2}, {MarkerClass::K, 1}}));
        seen.reset();
        store.removeLast();
        store.removeAt(0);
        // The last marker is the only K, which leaves 0; index 0 is the first of two G, which
        // leaves 1. Each removal reports its own class alone.
        QCOMPARE(seen.counterWrites, (QList<QPair<MarkerClass, int>>{{MarkerClass::K, 0}, {MarkerClass::G, 1}}));
    }

    void markersFarOutStayFindable()
    {
        // A marker moved to the edge of the coordinate range: no arithmetic wraps.
        MarkerStore store;
        store.append(MarkerClass::R, {0, 0}, Picture);
        store.append(MarkerClass::G, {0, 0}, Picture);
        // append would limit the centre to the picture, so the markers get out here through move,
        // which takes a top-left corner and keeps it as given.
        store.move(0, INT_MAX - 5, INT_MAX - 5);
        store.move(1, INT_MIN, INT_MIN);
        QCOMPARE(store.markerAt({INT_MAX, INT_MAX}), 0);
        // The size is still the initial 20, so the square covers INT_MIN to INT_MIN + 19 and the
        // next column is outside.
        QCOMPARE(store.markerAt({INT_MIN + 19, INT_MIN}), 1);
        QCOMPARE(store.markerAt({INT_MIN + 20, INT_MIN}), std::nullopt);
        // The full square would end at INT_MAX + 14, so it is cut at INT_MAX and keeps 6 columns
        // and 6 rows.
        QCOMPARE(store.square(0), QRect(QPoint(INT_MAX - 5, INT_MAX - 5), QPoint(INT_MAX, INT_MAX)));
        QCOMPARE(store.centre(1), QPoint(INT_MIN + 10, INT_MIN + 10));
    }

    void resizeOfEmptyStoreSetsSizeOfNextMarker()
    {
        MarkerStore store;
        // The size belongs to the store and not to a marker, so it holds without any marker: the
        // next one gets its corner at 100 - 15 = 85.
        store.resize(30);
        store.append(MarkerClass::B, {100, 100}, Picture);
        QCOMPARE(store.square(0), QRect(85, 85, 30, 30));
    }

    void removeAtShiftsLaterMarkersAndWritesOnlyItsCounter()
    {
        MarkerStore store;
        RecordingObserver seen;
        store.setObserver(&seen);
        const QPoint p[] = {{10, 10}, {50, 50}, {90, 90}, {130, 130}};
        for (int i = 0; i < 4; ++i)
            store.append(AllMarkerClasses[i], {p[i].x(), p[i].y()}, Picture);
        // Forgets the four appends, so what follows holds the reports of the removal alone.
        seen.reset();
        store.removeAt(1);
        QCOMPARE(store.markerCount(), 3);
        QCOMPARE(store.marker(0).cls, MarkerClass::R);
        QCOMPARE(store.marker(1).cls, MarkerClass::B);
        QCOMPARE(store.centre(1), p[2]);
        QCOMPARE(store.marker(2).cls, MarkerClass::K);
        // The counts stand in the order R, G, B, K; only the second one falls.
        QCOMPARE(store.classCounts(), (std::array<std::uint16_t, 4>{1, 0, 1, 1}));
        QCOMPARE(seen.counterWrites, (QList<QPair<MarkerClass, int>>{{MarkerClass::G, 0}}));
        // Only the square of the removed marker changes, from 50 - 10 = 40 and 20 wide. The later
        // markers get new indices but stay where they are.
        QCOMPARE(seen.changedAreas, QList<QRect>{QRect(40, 40, 20, 20)});
    }

    void removeLastAndRemoveAtLastAgree()
    {
        MarkerStore a, b;
        for (MarkerStore *s : {&a, &b}) {
            s->append(MarkerClass::R, {1, 1}, Picture);
            s->append(MarkerClass::K, {2, 2}, Picture);
        }
        a.removeLast();
        b.removeAt(1);
        // Only the number of markers is compared here; the class counts below show that both calls
        // took out the K.
        QCOMPARE(a.markers().size(), b.markers().size());
        QCOMPARE(a.classCounts(), b.classCounts());
        QCOMPARE(a.classCount(MarkerClass::K), 0);
    }

    void removeLastOnEmptyStoreWritesNothing()
    {
        MarkerStore store;
        RecordingObserver seen;
        store.setObserver(&seen);
        store.removeLast();
        QVERIFY(seen.counterWrites.isEmpty());
        QVERIFY(seen.changedAreas.isEmpty());
    }

    void clearWritesAllFourFieldsEvenWhenEmpty()
    {
        MarkerStore store;
        RecordingObserver seen;
        store.setObserver(&seen);
        // The store is empty, yet a zero is expected for each of the four classes, so an observer
        // that shows old numbers is brought up to date. Their order is not checked.
        store.clear();
        QCOMPARE(seen.counterWrites.size(), 4);
        for (const auto &w : seen.counterWrites)
            QCOMPARE(w.second, 0);
    }

    void fullStoreAddsNothingUntilOneIsRemoved()
    {
        MarkerStore store;
        // The limit equals the largest value of a 16-bit class count, so no count can wrap, even
        // if all markers were of one class.
        for (int i = 0; i < MarkerStore::MaxMarkers; ++i)
            store.append(AllMarkerClasses[i % 4], {i % 640, i % 480}, Picture);
        QCOMPARE(int(store.markerCount()), 65535);
        // Attached only after the filling, so its list stays empty unless the refused append
        // reports something.
        RecordingObserver seen;
        store.setObserver(&seen);
        const auto counts = store.classCounts();
        store.append(MarkerClass::R, {5, 5}, Picture);
        QCOMPARE(int(store.markerCount()), 65535);
        QCOMPARE(store.classCounts(), counts);
        QVERIFY(seen.counterWrites.isEmpty());
        store.removeLast();
        store.append(MarkerClass::R, {5, 5}, Picture);
        QCOMPARE(int(store.markerCount()), 65535);
        // The new marker takes the index that removeLast set free, the last one, 65534.
        QCOMPARE(store.centre(65534), QPoint(5, 5));
    }

    void hitTestPrefersHighestIndexAndCoversSquareCorners()
    {
        MarkerStore store;
        store.append(MarkerClass::R, {100, 100}, Picture); // square 90..109
        store.append(MarkerClass::G, {110, 100}, Picture); // square 100..119
        QCOMPARE(store.markerAt({95, 95}), 0);
        // Column 105 lies in both squares, and the later marker wins.
        QCOMPARE(store.markerAt({105, 100}), 1);
        QCOMPARE(store.markerAt({90, 90}), 0);   // corner outside the circle
        QCOMPARE(store.markerAt({119, 109}), 1);
        QCOMPARE(store.markerAt({120, 100}), std::nullopt); // right edge excluded
        QCOMPARE(store.markerAt({89, 100}), std::nullopt);
    }

    void moveReportsOldAndNewSquares()
    {
        MarkerStore store;
        RecordingObserver seen;
        store.setObserver(&seen);
        store.append(MarkerClass::R, {100, 100}, Picture);
        seen.reset();
        store.move(0, 200, 90);
        QCOMPARE(store.centre(0), QPoint(210, 100));
        // One rectangle covers both places and the gap between them: columns 90..109 and 200..219
        // together give 90..219, which is 130 wide.
        QCOMPARE(seen.changedAreas, QList<QRect>{QRect(90, 90, 130, 20)});
        QVERIFY(seen.counterWrites.isEmpty());
    }

    // Indices run from 0 to markerCount() - 1 (insert also takes markerCount(): the end); any
    // other index changes nothing and reports nothing.
    void indicesOutsideTheStoreChangeNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("one before the first") << -1;
        QTest::newRow("one past the last") << 2;
        QTest::newRow("far past") << 65535;
    }
    void indicesOutsideTheStoreChangeNothing()
    {
        QFETCH(int, index);
        MarkerStore store;
        RecordingObserver seen;
        store.setObserver(&seen);
        store.append(MarkerClass::R, {100, 100}, Picture);
        store.append(MarkerClass::G, {200, 100}, Picture);
        // A copy, so it keeps the old state whatever the calls below do to the store.
        const std::vector<Marker> before = store.markers();
        seen.reset();
        store.removeAt(index);
        store.move(index, 10, 10);
        store.setClass(index, MarkerClass::K);
        // With two markers, 2 is a valid place for insert, namely the end, so that row leaves the
        // call out.
        if (index != 2)
            store.insert(index, Marker{MarkerClass::B, 0, 0});
        QCOMPARE(store.markerCount(), 2);
        QCOMPARE(store.marker(0).cls, before[0].cls);
        QCOMPARE(store.centre(1), QPoint(200, 100));
        QCOMPARE(store.classCounts(), (std::array<std::uint16_t, 4>{1, 1, 0, 0}));
        QVERIFY(seen.counterWrites.isEmpty());
        QVERIFY(seen.changedAreas.isEmpty());
    }

    void insertAtTheEndsOfTheStore()
    {
        MarkerStore store;
        store.append(MarkerClass::R, {100, 100}, Picture);
        store.insert(0, Marker{MarkerClass::G, 10, 10});
        // After the first insert the store holds two markers, so 2 is the end. Inserted markers
        // carry a corner and not a centre: this square covers 30..49, and the one before it
        // 10..29.
        store.insert(2, Marker{MarkerClass::K, 30, 30});
        QCOMPARE(store.markerCount(), 3);
        QCOMPARE(store.marker(0).cls, MarkerClass::G);
        QCOMPARE(store.marker(1).cls, MarkerClass::R);
        QCOMPARE(store.marker(2).cls, MarkerClass::K);
        QCOMPARE(store.markerAt({35, 35}), 2);
        QCOMPARE(store.markerAt({15, 15}), 0);
    }
};

// The store is plain data with an observer, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(MarkerStoreTest)
#include "marker_store_test.moc"
