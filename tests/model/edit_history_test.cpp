#include "support/checks.h"
#include "support/recording_observer.h"
#include "support/workspace_pictures.h"
#include "model/edit_history.h"
#include "model/workspace.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

using namespace spotra;

namespace {

constexpr int PictureWidth = 64;
constexpr int PictureHeight = 40;

// Everything a step may change, to compare states.
struct State {
    std::vector<std::tuple<int, int, int>> markers; // class, left, top
    std::array<std::uint16_t, MarkerClassCount> counts{};
    std::int32_t size = 0;
    QImage staticLayer;

    static State of(const Workspace &ws)
    {
        State s;
        for (const Marker &m : ws.store().markers())
            s.markers.emplace_back(classIndex(m.cls), m.left, m.top);
        s.counts = ws.store().classCounts();
        s.size = ws.store().markerSize();
        s.staticLayer = ws.layers().staticLayer.copy();
        return s;
    }
    // What differs from other, or an empty text.
    QString differenceFrom(const State &other) const
    {
        if (markers != other.markers)
            return QStringLiteral("markers differ (%1 against %2)").arg(markers.size()).arg(other.markers.size());
        if (counts != other.counts)
            return QStringLiteral("counters differ");
        if (size != other.size)
            return QStringLiteral("size %1 against %2").arg(size).arg(other.size);
        if (staticLayer != other.staticLayer)
            return QStringLiteral("static layers differ");
        return {};
    }
};

// The counter fields as the observer last wrote them must show the store's counts.
QString fieldsProblem(const RecordingObserver &fields, const Workspace &ws, std::array<int, MarkerClassCount> &shown)
{
    for (const auto &[c, n] : fields.counterWrites)
        shown[size_t(classIndex(c))] = n;
    for (MarkerClass c : AllMarkerClasses)
        if (shown[size_t(classIndex(c))] != ws.store().classCount(c))
            return QStringLiteral("field %1 shows %2, count is %3")
                .arg(QLatin1Char(classLetter(c)))
                .arg(shown[size_t(classIndex(c))])
                .arg(ws.store().classCount(c));
    return {};
}

QImage randomMask(QRandomGenerator &random)
{
    QImage mask(PictureWidth + int(random.bounded(8)) - 4, PictureHeight, QImage::Format_RGB888);
    mask.fill(Qt::white);
    for (int i = 0; i < 30; ++i)
        mask.setPixel(int(random.bounded(mask.width())), int(random.bounded(mask.height())),
                      qRgb(int(random.bounded(256)), int(random.bounded(256)), 0));
    return mask;
}

// One random edit, as the window makes them.
void randomEdit(QRandomGenerator &random, Workspace &ws)
{
    const MarkerStore &store = ws.store();
    const int count = store.markerCount();
    auto anyClass = [&] { return AllMarkerClasses[size_t(random.bounded(MarkerClassCount))]; };
    auto anyX = [&] { return int(random.bounded(PictureWidth + 20)) - 10; };
    auto anyY = [&] { return int(random.bounded(PictureHeight + 20)) - 10; };
    switch (random.bounded(12)) {
    case 0: case 1: case 2:
        ws.addMarker(anyClass(), anyX(), anyY());
        break;
    case 3:
        ws.removeLastMarker();
        break;
    case 4:
        if (count > 0)
            ws.removeMarkerAt(int(random.bounded(count)));
        break;
    case 5:
        if (count > 0) {
            // A drag moves the marker live and is recorded when the button goes up.
            const int index = int(random.bounded(count));
            ws.startDrag(index, QPoint(int(random.bounded(20)), int(random.bounded(20))));
            for (int step = 0; step < 3; ++step)
                ws.dragTo(QPoint(anyX(), anyY()));
            ws.finishDrag();
        }
        break;
    case 6:
        ws.resizeMarkers(8 + int(random.bounded(30)));
        break;
    case 7:
        if (random.bounded(3) == 0)
            ws.clearMarkers();
        break;
    case 8:
        if (count > 0)
            ws.setMarkerClass(int(random.bounded(count)), anyClass());
        break;
    case 9: {
        std::vector<MarkerCentre> imported(random.bounded(6));
        for (MarkerCentre &m : imported)
            m = {anyClass(), anyX(), anyY()};
        ws.addMarkers(imported, Workspace::AddedMarkers::Imported);
        break;
    }
    case 10:
        ws.layMask(randomMask(random));
        break;
    case 11:
        if (random.bounded(3) == 0)
            ws.clearStaticLayer();
        break;
    }
}

// A step that only counts how often it was done and undone.
class CountedStep : public EditStep {
public:
    explicit CountedStep(int &done) : EditStep(QStringLiteral("count")), m_done(done) {}
    void redo() override { ++m_done; }
    void undo() override { --m_done; }

private:
    int &m_done;
};

} // namespace

class EditHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void randomEditsUndoToStartAndRedoToEnd_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("edits");
        for (quint32 seed : {1u, 7u, 2024u, 99991u})
            QTest::addRow("seed %u", seed) << seed << 400;
    }
    void randomEditsUndoToStartAndRedoToEnd()
    {
        QFETCH(quint32, seed);
        QFETCH(int, edits);
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        RecordingObserver fields;
        fields.listenTo(ws);
        std::array<int, MarkerClassCount> shown{};
        const EditHistory &history = ws.history();
        QRandomGenerator random(seed);

        // The state after every step the history holds, the start first.
        std::vector<State> states{State::of(ws)};
        for (int i = 0; i < edits; ++i) {
            const int before = history.index();
            randomEdit(random, ws);
            VERIFY_NO_PROBLEM(fieldsProblem(fields, ws, shown));
            const int after = history.index();
            QVERIFY2(after == before || after == before + 1, "an edit is at most one step");
            if (after == before + 1)
                states.push_back(State::of(ws));
            else
                states.back() = State::of(ws); // a size change merged into the step before
            VERIFY_NO_PROBLEM(State::of(ws).differenceFrom(states.back()));
        }
        QVERIFY(states.size() > size_t(edits / 3));

        for (size_t k = states.size() - 1; k > 0; --k) {
            QVERIFY(history.canUndo());
            ws.undo();
            VERIFY_NO_PROBLEM(State::of(ws).differenceFrom(states[k - 1]));
            VERIFY_NO_PROBLEM(fieldsProblem(fields, ws, shown));
        }
        QVERIFY(!history.canUndo());
        QCOMPARE(ws.store().markerCount(), 0);
        QVERIFY(ws.layers().staticLayer.isNull());
        QCOMPARE(ws.store().markerSize(), MarkerStore::InitialMarkerSize);

        for (size_t k = 1; k < states.size(); ++k) {
            QVERIFY(history.canRedo());
            ws.redo();
            VERIFY_NO_PROBLEM(State::of(ws).differenceFrom(states[k]));
            VERIFY_NO_PROBLEM(fieldsProblem(fields, ws, shown));
        }
        QVERIFY(!history.canRedo());
    }

    // An edit that changes nothing is no step; the store still does what it always did.
    void editsThatChangeNothingAreNoSteps_data()
    {
        QTest::addColumn<int>("edit");
        QTest::newRow("remove last from an empty store") << 0;
        QTest::newRow("clear an empty store") << 1;
        QTest::newRow("clear a blank static layer") << 2;
        QTest::newRow("class a marker already has") << 3;
        QTest::newRow("drag back to where it started") << 4;
        QTest::newRow("import of nothing") << 5;
        QTest::newRow("all-white mask") << 6;
        QTest::newRow("size it already has") << 7;
        QTest::newRow("add to a full store") << 8;
        QTest::newRow("remove past the last marker") << 9;
        QTest::newRow("class of a marker past the last") << 10;
        QTest::newRow("drag of a marker before the first") << 11;
    }
    void editsThatChangeNothingAreNoSteps()
    {
        QFETCH(int, edit);
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        if (edit == 3 || edit == 4 || edit >= 9)
            ws.addMarker(MarkerClass::G, 10, 10);
        if (edit == 8)
            ws.addMarkers(std::vector<MarkerCentre>(MarkerStore::MaxMarkers, MarkerCentre{MarkerClass::K, 1, 1}),
                          Workspace::AddedMarkers::Imported);
        const int steps = ws.history().count();
        RecordingObserver fields;
        fields.listenTo(ws);
        QImage white(PictureWidth, PictureHeight, QImage::Format_RGB888);
        white.fill(Qt::white);
        switch (edit) {
        case 0: ws.removeLastMarker(); break;
        case 1: ws.clearMarkers(); break;
        case 2: ws.clearStaticLayer(); break;
        case 3: ws.setMarkerClass(0, MarkerClass::G); break;
        case 4: ws.startDrag(0, QPoint(3, 3)); ws.finishDrag(); break;
        case 5: ws.addMarkers({}, Workspace::AddedMarkers::Imported); break;
        case 6: ws.layMask(white); break;
        case 7: ws.resizeMarkers(MarkerStore::InitialMarkerSize); break;
        case 8: ws.addMarker(MarkerClass::R, 5, 5); break;
        case 9: ws.removeMarkerAt(1); break;
        case 10: ws.setMarkerClass(1, MarkerClass::K); break;
        case 11: ws.startDrag(-1, QPoint(3, 3)); ws.dragTo(QPoint(50, 50)); ws.finishDrag(); break;
        }
        QCOMPARE(ws.history().count(), steps);
        if (edit == 1) // clearing still writes "0" into every field
            QCOMPARE(fields.counterWrites.size(), MarkerClassCount);
    }

    void sizeChangesInARowAreOneStep()
    {
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        ws.addMarker(MarkerClass::R, 30, 20);
        for (int size : {3, 35, 100, 40})
            ws.resizeMarkers(size);
        QCOMPARE(ws.history().count(), 2);
        QCOMPARE(ws.store().markerSize(), 40);
        ws.undo();
        QCOMPARE(ws.store().markerSize(), MarkerStore::InitialMarkerSize);
        QCOMPARE(ws.store().centre(0), QPoint(30, 20));
        ws.redo();
        ws.resizeMarkers(MarkerStore::InitialMarkerSize); // back where the run started: no step
        QCOMPARE(ws.history().count(), 1);
        QCOMPARE(ws.store().markerSize(), MarkerStore::InitialMarkerSize);
    }

    // The markers of an import are one step.
    void importIsOneStep()
    {
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        ws.addMarker(MarkerClass::K, 1, 1);
        ws.addMarkers({{MarkerClass::B, 5, 5}, {MarkerClass::B, 6, 6}}, Workspace::AddedMarkers::Imported);
        QCOMPARE(ws.store().markerCount(), 3);
        QCOMPARE(ws.history().undoText(), QStringLiteral("import markers"));
        ws.undo();
        QCOMPARE(ws.store().markerCount(), 1);
        QCOMPARE(ws.store().classCount(MarkerClass::B), 0);
        ws.redo();
        QCOMPARE(ws.store().classCount(MarkerClass::B), 2);
    }

    // The steps' memory stays within the budget, but for the newest step, which is always kept
    // whole; steps that had to let go can no longer be undone, and the history stays consistent.
    void keptBytesStayWithinBudget()
    {
        const std::vector<MarkerCentre> batch(5000, MarkerCentre{MarkerClass::G, 13, 14});
        const qsizetype batchBytes = qsizetype(batch.size() * sizeof(Marker));
        const qsizetype budget = 3 * batchBytes - 1; // room for two steps
        Workspace ws(budget);
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        const EditHistory &history = ws.history();
        for (int round = 0; round < 6; ++round) {
            ws.addMarkers(batch, Workspace::AddedMarkers::Imported);
            ws.clearMarkers();
            QVERIFY2(history.keptBytes() <= budget + batchBytes, qPrintable(QString::number(history.keptBytes())));
        }
        int undone = 0;
        while (history.canUndo()) {
            ws.undo();
            ++undone;
        }
        QCOMPARE(undone, 2);
        QCOMPARE(ws.store().markerCount(), 0); // as after the clear before the last import
        while (history.canRedo())
            ws.redo();
        QCOMPARE(ws.store().markerCount(), 0);
        ws.undo();
        QCOMPARE(ws.store().markerCount(), 5000);
    }

    // A mask drawn over static markers that are already there is kept as the pixels it changed.
    void maskOverStaticMarkersUndoesToTheOldPixels()
    {
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        const EditHistory &history = ws.history();
        QImage first(PictureWidth, PictureHeight, QImage::Format_RGB888);
        first.fill(Qt::white);
        first.setPixel(3, 3, qRgb(255, 0, 0));
        first.setPixel(4, 3, qRgb(0, 0, 255));
        ws.layMask(first);
        const QImage afterFirst = ws.layers().staticLayer.copy();
        QImage second = first;
        second.setPixel(4, 3, qRgb(0, 255, 0));
        second.setPixel(60, 39, qRgb(1, 2, 3));
        const qsizetype keptBefore = history.keptBytes(); // the blank layer the first mask replaced
        ws.layMask(second);
        QCOMPARE(ws.layers().staticPixel(4, 3), qRgb(0, 255, 0));
        QVERIFY(history.keptBytes() - keptBefore < 64); // two changed pixels, not a copy of the layer
        ws.undo();
        QCOMPARE(ws.layers().staticLayer, afterFirst);
        ws.undo();
        QVERIFY(ws.layers().staticLayer.isNull());
        ws.redo();
        ws.redo();
        QCOMPARE(ws.layers().staticPixel(60, 39), qRgb(1, 2, 3));
    }

    void signalsFollowTheStack()
    {
        int done = 0;
        EditHistory history;
        QSignalSpy undo(&history, &EditHistory::canUndoChanged);
        QSignalSpy redo(&history, &EditHistory::canRedoChanged);
        QSignalSpy undoText(&history, &EditHistory::undoTextChanged);
        history.push(std::make_unique<CountedStep>(done));
        QCOMPARE(history.undoText(), QStringLiteral("count"));
        history.undo();
        QCOMPARE(history.redoText(), QStringLiteral("count"));
        history.redo();
        history.clear();
        QCOMPARE(undo.size(), 4); // true, false, true, false
        QCOMPARE(redo.size(), 2); // true, false
        QCOMPARE(undoText.size(), 4); // "count", "", "count", ""
        QCOMPARE(done, 1); // forgetting the steps leaves what they did
    }

    // Every edit, undo and redo of the workspace is reported once; steps are named for the menu.
    void workspaceReportsEveryStep()
    {
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        QSignalSpy edited(&ws, &Workspace::edited);
        ws.addMarker(MarkerClass::R, 1, 1);
        QCOMPARE(ws.history().undoText(), QStringLiteral("add marker"));
        ws.startDrag(0, QPoint(2, 2));
        ws.dragTo(QPoint(30, 30));
        QCOMPARE(edited.size(), 1); // a drag is reported as the one step it is, when it ends
        ws.undo(); // ends the drag first
        QCOMPARE(ws.history().redoText(), QStringLiteral("drag marker"));
        ws.redo();
        QCOMPARE(edited.size(), 4);
    }

    // The clean state (the one last kept) is left by an edit and reached again by undo and redo;
    // it is out of reach once the steps leading to it are replaced or dropped. A size change does
    // not merge into the step that led to the clean state.
    void cleanStateFollowsTheSteps()
    {
        Workspace ws(qsizetype(3 * 100 * sizeof(Marker)));
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        const EditHistory &history = ws.history();
        QSignalSpy clean(&history, &EditHistory::cleanChanged);
        QVERIFY(history.isClean());
        QCOMPARE(history.cleanIndex(), 0);
        ws.addMarker(MarkerClass::R, 5, 5);
        QVERIFY(!history.isClean());
        ws.resizeMarkers(30);
        ws.setClean();
        QVERIFY(history.isClean());
        QCOMPARE(history.cleanIndex(), 2);
        ws.resizeMarkers(40); // a step of its own, not merged into the kept one
        QCOMPARE(history.count(), 3);
        QVERIFY(!history.isClean());
        ws.undo();
        QVERIFY(history.isClean());
        QCOMPARE(ws.store().markerSize(), 30);
        ws.undo();
        QVERIFY(!history.isClean());
        ws.redo();
        QVERIFY(history.isClean());
        QCOMPARE(clean.size(), 6); // true at 0 is no change; false, true, false, true, false, true
        ws.undo();
        ws.addMarker(MarkerClass::G, 9, 9); // the kept state was undone and is replaced
        QCOMPARE(history.cleanIndex(), -1);
        QVERIFY(!history.isClean());
        while (history.canUndo())
            ws.undo();
        QVERIFY(!history.isClean());

        // Kept, then dropped by the budget: out of reach.
        ws.addMarker(MarkerClass::B, 7, 7);
        ws.setClean();
        const std::vector<MarkerCentre> batch(100, MarkerCentre{MarkerClass::G, 13, 14});
        for (int i = 0; i < 4; ++i)
            ws.addMarkers(batch, Workspace::AddedMarkers::Imported);
        QCOMPARE(history.cleanIndex(), -1);
        while (history.canUndo())
            ws.undo();
        QVERIFY(!history.isClean());

        // A new picture's history is clean.
        ws.openPicture(QImage(PictureWidth, PictureHeight, QImage::Format_RGB888), QString());
        QVERIFY(history.isClean());
        QCOMPARE(history.cleanIndex(), 0);
    }

    // A step whose first redo fails is not kept, and nothing else changes.
    void failingStepIsNotKept()
    {
        int done = 0;
        EditHistory history;
        history.push(std::make_unique<CountedStep>(done));
        struct FailingStep : EditStep {
            FailingStep() : EditStep(QStringLiteral("fail")) {}
            void redo() override { throw std::bad_alloc(); }
            void undo() override {}
        };
        history.undo();
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, history.push(std::make_unique<FailingStep>()));
        QCOMPARE(history.count(), 1);
        QVERIFY(history.canRedo()); // the step undone before is still there to redo
    }
};

QTEST_GUILESS_MAIN(EditHistoryTest)
#include "edit_history_test.moc"
