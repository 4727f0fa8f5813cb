/*
 * Checks, row by row, which proposed points survive beside markers already placed. A row gives
 * markers, a diameter, the points proposed and those expected back. The test fills a MarkerStore,
 * filters the proposals against it and compares ordered lists, so a changed order or a lost
 * duplicate fails too.
 */
#include "analysis/proposals.h"

#include <QTest>

using namespace spotra;

// Test columns travel as QVariant, which needs the vector type known to Qt's meta-type system.
Q_DECLARE_METATYPE(std::vector<QPoint>)

namespace {
const QSize Picture(200, 100);
}

// Which proposals are left out beside the markers there are: those closer than half the diameter
// to a marker's centre, of whatever class.
class ProposalsTest : public QObject {
    Q_OBJECT
private slots:
    void keepsProposalsAwayFromMarkers_data()
    {
        QTest::addColumn<std::vector<QPoint>>("markers");
        QTest::addColumn<int>("diameter");
        QTest::addColumn<std::vector<QPoint>>("proposed");
        QTest::addColumn<std::vector<QPoint>>("kept");
        const std::vector<QPoint> one{{50, 50}};
        QTest::newRow("no markers: every proposal, in order")
            << std::vector<QPoint>{} << 10 << std::vector<QPoint>{{3, 4}, {1, 1}, {3, 4}}
            << std::vector<QPoint>{{3, 4}, {1, 1}, {3, 4}};
        QTest::newRow("on a marker") << one << 10 << std::vector<QPoint>{{50, 50}} << std::vector<QPoint>{};
        QTest::newRow("just inside half the diameter")
            << one << 10 << std::vector<QPoint>{{54, 50}, {53, 53}} << std::vector<QPoint>{};
        QTest::newRow("at half the diameter and beyond")
            << one << 10 << std::vector<QPoint>{{55, 50}, {50, 44}, {54, 54}}
            << std::vector<QPoint>{{55, 50}, {50, 44}, {54, 54}};
        // The limit is 5.5 here: 5 pixels away is dropped, 6 is kept. Halving in whole numbers
        // would keep (55, 50).
        QTest::newRow("odd diameter: half a pixel counts")
            << one << 11 << std::vector<QPoint>{{55, 50}, {56, 50}} << std::vector<QPoint>{{56, 50}};
        // From (1, 1) with limit 10, (-5, -5) is about 8.49 away, (-8, 1) is 9 and (-9, 1) exactly
        // 10.
        QTest::newRow("across the origin: cells below zero")
            << std::vector<QPoint>{{1, 1}} << 20 << std::vector<QPoint>{{-5, -5}, {-8, 1}, {-9, 1}}
            << std::vector<QPoint>{{-9, 1}};
        QTest::newRow("diameter zero leaves out nothing")
            << one << 0 << std::vector<QPoint>{{50, 50}} << std::vector<QPoint>{{50, 50}};
        QTest::newRow("among many markers, the nearest decides")
            << std::vector<QPoint>{{10, 10}, {30, 10}, {50, 10}} << 16
            << std::vector<QPoint>{{20, 10}, {37, 10}, {44, 10}, {57, 10}, {58, 10}, {60, 30}}
            << std::vector<QPoint>{{20, 10}, {58, 10}, {60, 30}};
    }
    void keepsProposalsAwayFromMarkers()
    {
        QFETCH(std::vector<QPoint>, markers);
        QFETCH(int, diameter);
        QFETCH(std::vector<QPoint>, proposed);
        QFETCH(std::vector<QPoint>, kept);
        MarkerStore store;
        // Markers are stored as G while proposals are asked for as B, so a dropped point shows
        // that a marker of another class blocks too.
        for (QPoint m : markers)
            store.append(MarkerClass::G, m, Picture);
        std::vector<QPoint> got;
        for (const MarkerCentre &c : proposalsAwayFromMarkers(proposed, store, MarkerClass::B, diameter)) {
            QCOMPARE(c.cls, MarkerClass::B);
            got.emplace_back(c.x, c.y);
        }
        QCOMPARE(got, kept);
    }
};

QTEST_APPLESS_MAIN(ProposalsTest)
#include "proposals_test.moc"
