/*
 * Puts a Workspace through region and scale edits and checks its state, signals and history. The
 * main test is table driven: a row's number picks one edit in a switch, and shared checks then
 * undo and redo it. A marker is placed before the edit, so undoing far enough must reach a step of
 * another kind. The other tests cover calls that must leave nothing to undo, and a reset after
 * edits.
 */
#include "model/workspace.h"

#include <QSignalSpy>
#include <QTest>

using namespace spotra;

// The regions and the scale change through the workspace's edits, each one step of the history
// that markers share.
class RegionEditsTest : public QObject {
    Q_OBJECT

    static Region square(const QString &name, double at)
    {
        return {.name = name, .shape = RegionShape::Rectangle, .corners = rectangleCorners({at, at}, {at + 10, at + 10})};
    }

private slots:
    void eachChangeIsOneStep_data()
    {
        // The number selects the case in the switch below, and 6 and up must stay the scale edits,
        // because the signal checks split there.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("add") << 0 << "add region";
        QTest::newRow("import") << 1 << "import regions";
        QTest::newRow("remove") << 2 << "remove region";
        QTest::newRow("move") << 3 << "move region";
        QTest::newRow("reshape") << 4 << "reshape region";
        QTest::newRow("rename") << 5 << "rename region";
        QTest::newRow("set scale") << 6 << "set scale";
        QTest::newRow("remove scale") << 7 << "remove scale";
    }
    void eachChangeIsOneStep()
    {
        QFETCH(int, change);
        QFETCH(QString, undoText);
        Workspace ws;
        ws.loadRegions({square("Region 1", 0), square("Region 2", 20)},
                       PictureScale{.pixelWidth = 1, .pixelHeight = 1, .unit = LengthUnit::Micrometre});
        ws.addMarker(MarkerClass::R, 5, 5);
        const std::vector<Region> before = ws.regions();
        const std::optional<PictureScale> scaleBefore = ws.scale();
        // The spies start after the setup, so signals from loading and from the marker are not
        // counted.
        QSignalSpy regionsChanged(&ws, &Workspace::regionsChanged);
        QSignalSpy scaleChanged(&ws, &Workspace::scaleChanged);
        QSignalSpy edited(&ws, &Workspace::edited);
        Region moved = before[1];
        for (QPointF &p : moved.corners)
            p += QPointF(3, 4);
        switch (change) {
        case 0: ws.addRegion(square("Region 3", 40)); break;
        case 1: ws.addRegions({square("a", 1), square("b", 2)}); break;
        case 2: ws.removeRegion(0); break;
        case 3: ws.changeRegion(1, moved, RegionChange::Moved); break;
        case 4: {
            Region reshaped = before[0];
            reshaped.corners[2] = QPointF(30, 30);
            ws.changeRegion(0, reshaped, RegionChange::Reshaped);
            break;
        }
        case 5: {
            Region renamed = before[0];
            renamed.name = "Cortex";
            ws.changeRegion(0, renamed, RegionChange::Renamed);
            break;
        }
        case 6: ws.setScale(PictureScale{.pixelWidth = 0.25, .pixelHeight = 0.5, .unit = LengthUnit::Nanometre}); break;
        case 7: ws.setScale(std::nullopt); break;
        }
        // A region edit must leave scaleChanged silent and a scale edit must leave regionsChanged
        // silent.
        const bool scaleStep = change >= 6;
        QCOMPARE(ws.history().undoText(), undoText);
        QCOMPARE(edited.size(), 1);
        QCOMPARE(regionsChanged.size(), scaleStep ? 0 : 1);
        QCOMPARE(scaleChanged.size(), scaleStep ? 1 : 0);
        const std::vector<Region> after = ws.regions();
        const std::optional<PictureScale> scaleAfter = ws.scale();
        // Without this an edit that did nothing would pass the undo and redo comparisons below.
        QVERIFY(after != before || scaleAfter != scaleBefore);
        ws.undo();
        QCOMPARE(ws.regions(), before);
        QCOMPARE(ws.scale(), scaleBefore);
        QCOMPARE(ws.store().markerCount(), 1); // the marker's step stays
        ws.redo();
        QCOMPARE(ws.regions(), after);
        QCOMPARE(ws.scale(), scaleAfter);
        // The first undo takes back the redone edit, the second the marker placed before it.
        ws.undo();
        ws.undo();
        QCOMPARE(ws.store().markerCount(), 0);
    }

    void changesThatChangeNothingAreNoStep()
    {
        Workspace ws;
        ws.loadRegions({square("Region 1", 0)}, std::nullopt);
        ws.changeRegion(0, ws.regions()[0], RegionChange::Moved);
        // Only index 0 exists here, so 5, -1 and 1 are all out of range and must be ignored.
        ws.changeRegion(5, square("x", 1), RegionChange::Moved);
        ws.removeRegion(-1);
        ws.removeRegion(1);
        ws.addRegions({});
        ws.setScale(std::nullopt);
        // A pixel width of zero is no usable scale, so the scale stays unset and no step is made.
        ws.setScale(PictureScale{.pixelWidth = 0, .pixelHeight = 1, .unit = LengthUnit::Metre});
        QVERIFY(!ws.history().canUndo());
    }

    void openingAPictureForgetsTheRegions()
    {
        Workspace ws;
        // Both edits leave steps behind, so the last check shows that reset empties the history as
        // well as the state.
        ws.addRegion(square("Region 1", 0));
        ws.setScale(PictureScale{.pixelWidth = 1, .pixelHeight = 1, .unit = LengthUnit::Micrometre});
        ws.reset();
        QVERIFY(ws.regions().empty());
        QCOMPARE(ws.scale(), std::nullopt);
        QVERIFY(!ws.history().canUndo());
    }
};

QTEST_GUILESS_MAIN(RegionEditsTest)
#include "region_edits_test.moc"
