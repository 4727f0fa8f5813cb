#include "support/checks.h"
#include "support/recording_observer.h"
#include "support/workspace_pictures.h"
#include "model/edit_history.h"
#include "model/workspace.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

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
        for (const Marker &m : ws.store.markers())
            s.markers.emplace_back(classIndex(m.cls), m.left, m.top);
        s.counts = ws.store.classCounts();
        s.size = ws.store.markerSize();
        s.staticLayer = ws.layers.staticLayer.copy();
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
        if (shown[size_t(classIndex(c))] != ws.store.classCount(c))
            return QStringLiteral("field %1 shows %2, count is %3")
                .arg(QLatin1Char(classLetter(c)))
                .arg(shown[size_t(classIndex(c))])
                .arg(ws.store.classCount(c));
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
void randomEdit(QRandomGenerator &random, Workspace &ws, EditHistory &history)
{
    MarkerStore &store = ws.store;
    const int count = store.markerCount();
    auto anyClass = [&] { return AllMarkerClasses[size_t(random.bounded(MarkerClassCount))]; };
    auto anyX = [&] { return int(random.bounded(PictureWidth + 20)) - 10; };
    auto anyY = [&] { return int(random.bounded(PictureHeight + 20)) - 10; };
    switch (random.bounded(12)) {
    case 0: case 1: case 2:
        history.addMarker(anyClass(), anyX(), anyY());
        break;
    case 3:
        history.removeLastMarker();
        break;
    case 4:
        if (count > 0)
            history.removeMarkerAt(1 + int(random.bounded(count)));
        break;
    case 5:
        if (count > 0) {
            // A drag moves the marker live and is recorded when the button goes up.
            const int index = 1 + int(random.bounded(count));
            const QPoint from(store.marker(index).left, store.marker(index).top);
            for (int step = 0; step < 3; ++step)
                store.moveMarker(index, anyX(), anyY());
            history.recordMove(index, from, QPoint(store.marker(index).left, store.marker(index).top));
        }
        break;
    case 6:
        history.resizeMarkers(8 + int(random.bounded(30)));
        break;
    case 7:
        if (random.bounded(3) == 0)
            history.clearMarkers();
        break;
    case 8:
        if (count > 0)
            history.setMarkerClass(1 + int(random.bounded(count)), anyClass());
        break;
    case 9: {
        const int n = int(random.bounded(6));
        history.recordImport([&] {
            for (int i = 0; i < n; ++i)
                ws.addMarker(anyClass(), anyX(), anyY());
        });
        break;
    }
    case 10:
        history.openMask(randomMask(random));
        break;
    case 11:
        if (random.bounded(3) == 0)
            history.clearStaticMarkers();
        break;
    }
}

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
        ws.store.setObserver(&fields);
        std::array<int, MarkerClassCount> shown{};
        EditHistory history(ws);
        QRandomGenerator random(seed);

        // The state after every step the history holds, the start first.
        std::vector<State> states{State::of(ws)};
        for (int i = 0; i < edits; ++i) {
            const int before = history.stack().index();
            randomEdit(random, ws, history);
            VERIFY_NO_PROBLEM(fieldsProblem(fields, ws, shown));
            const int after = history.stack().index();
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
            history.undo();
            VERIFY_NO_PROBLEM(State::of(ws).differenceFrom(states[k - 1]));
            VERIFY_NO_PROBLEM(fieldsProblem(fields, ws, shown));
        }
        QVERIFY(!history.canUndo());
        QCOMPARE(ws.store.markerCount(), 0);
        QVERIFY(ws.layers.staticLayer.isNull());
        QCOMPARE(ws.store.markerSize(), MarkerStore::InitialMarkerSize);

        for (size_t k = 1; k < states.size(); ++k) {
            QVERIFY(history.canRedo());
            history.redo();
            VERIFY_NO_PROBLEM(State::of(ws).differenceFrom(states[k]));
            VERIFY_NO_PROBLEM(fieldsProblem(fields, ws, shown));
        }
        QVERIFY(!history.canRedo());
        ws.store.setObserver(nullptr);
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
    }
    void editsThatChangeNothingAreNoSteps()
    {
        QFETCH(int, edit);
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        EditHistory history(ws);
        if (edit == 3 || edit == 4)
            history.addMarker(MarkerClass::G, 10, 10);
        if (edit == 8) {
            std::vector<Marker> full(MarkerStore::MaxMarkers, Marker{MarkerClass::K, 1, 1});
            ws.store.replaceMarkers(std::move(full));
        }
        const int steps = history.stack().count();
        RecordingObserver fields;
        ws.store.setObserver(&fields);
        QImage white(PictureWidth, PictureHeight, QImage::Format_RGB888);
        white.fill(Qt::white);
        switch (edit) {
        case 0: history.removeLastMarker(); break;
        case 1: history.clearMarkers(); break;
        case 2: history.clearStaticMarkers(); break;
        case 3: history.setMarkerClass(1, MarkerClass::G); break;
        case 4: history.recordMove(1, QPoint(0, 0), QPoint(0, 0)); break;
        case 5: history.recordImport([] {}); break;
        case 6: history.openMask(white); break;
        case 7: history.resizeMarkers(MarkerStore::InitialMarkerSize); break;
        case 8: history.addMarker(MarkerClass::R, 5, 5); break;
        }
        QCOMPARE(history.stack().count(), steps);
        if (edit == 1) // clearing still writes "0" into every field
            QCOMPARE(fields.counterWrites.size(), MarkerClassCount);
        ws.store.setObserver(nullptr);
    }

    void sizeChangesInARowAreOneStep()
    {
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        EditHistory history(ws);
        history.addMarker(MarkerClass::R, 30, 20);
        for (int size : {3, 35, 100, 40})
            history.resizeMarkers(size);
        QCOMPARE(history.stack().count(), 2);
        QCOMPARE(ws.store.markerSize(), 40);
        history.undo();
        QCOMPARE(ws.store.markerSize(), MarkerStore::InitialMarkerSize);
        QCOMPARE(ws.store.centre(1), QPoint(30, 20));
        history.redo();
        history.resizeMarkers(MarkerStore::InitialMarkerSize); // back where the run started: no step
        QCOMPARE(history.stack().count(), 1);
        QCOMPARE(ws.store.markerSize(), MarkerStore::InitialMarkerSize);
    }

    // The part of an import read before it failed is one step.
    void failedImportIsOneStep()
    {
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        EditHistory history(ws);
        history.addMarker(MarkerClass::K, 1, 1);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, history.recordImport([&] {
            ws.addMarker(MarkerClass::B, 5, 5);
            ws.addMarker(MarkerClass::B, 6, 6);
            throw std::runtime_error("Invalid numeric input");
        }));
        QCOMPARE(ws.store.markerCount(), 3);
        history.undo();
        QCOMPARE(ws.store.markerCount(), 1);
        QCOMPARE(ws.store.classCount(MarkerClass::B), 0);
        history.redo();
        QCOMPARE(ws.store.classCount(MarkerClass::B), 2);
    }

    // The steps' memory stays within the budget, but for the newest step, which is always kept
    // whole; steps that had to let go can no longer be undone, and the history stays consistent.
    void keptBytesStayWithinBudget()
    {
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        const std::vector<Marker> batch(5000, Marker{MarkerClass::G, 3, 4});
        const qsizetype batchBytes = qsizetype(batch.size() * sizeof(Marker));
        const qsizetype budget = 3 * batchBytes - 1; // room for two steps
        EditHistory history(ws, budget);
        for (int round = 0; round < 6; ++round) {
            history.recordImport([&] { ws.store.appendMarkers(batch); });
            history.clearMarkers();
            QVERIFY2(history.keptBytes() <= budget + batchBytes, qPrintable(QString::number(history.keptBytes())));
        }
        QCOMPARE(history.stack().count(), 12);
        int undone = 0;
        while (history.canUndo()) {
            history.undo();
            ++undone;
        }
        QCOMPARE(undone, 2);
        QCOMPARE(ws.store.markerCount(), 0); // as after the clear before the last import
        while (history.canRedo())
            history.redo();
        QCOMPARE(ws.store.markerCount(), 0);
        history.undo();
        QCOMPARE(ws.store.markerCount(), 5000);
    }

    // A mask drawn over static markers that are already there is kept as the pixels it changed.
    void maskOverStaticMarkersUndoesToTheOldPixels()
    {
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        EditHistory history(ws);
        QImage first(PictureWidth, PictureHeight, QImage::Format_RGB888);
        first.fill(Qt::white);
        first.setPixel(3, 3, qRgb(255, 0, 0));
        first.setPixel(4, 3, qRgb(0, 0, 255));
        history.openMask(first);
        const QImage afterFirst = ws.layers.staticLayer.copy();
        QImage second = first;
        second.setPixel(4, 3, qRgb(0, 255, 0));
        second.setPixel(60, 39, qRgb(1, 2, 3));
        history.openMask(second);
        QCOMPARE(ws.layers.staticPixel(4, 3), qRgb(0, 255, 0));
        QVERIFY(history.keptBytes() < 64); // two changed pixels, not a copy of the layer
        history.undo();
        QCOMPARE(ws.layers.staticLayer, afterFirst);
        history.undo();
        QVERIFY(ws.layers.staticLayer.isNull());
        history.redo();
        history.redo();
        QCOMPARE(ws.layers.staticPixel(60, 39), qRgb(1, 2, 3));
    }

    void signalsFollowTheStack()
    {
        Workspace ws;
        setUpAsOpened(ws, QImage(PictureWidth, PictureHeight, QImage::Format_RGB888));
        EditHistory history(ws);
        QSignalSpy undo(&history, &EditHistory::canUndoChanged);
        QSignalSpy redo(&history, &EditHistory::canRedoChanged);
        QSignalSpy changed(&history, &EditHistory::changed);
        history.addMarker(MarkerClass::R, 1, 1);
        history.undo();
        history.redo();
        history.clear();
        QCOMPARE(undo.size(), 4); // true, false, true, false
        QCOMPARE(redo.size(), 2); // true, false
        QCOMPARE(changed.size(), 3);
        QCOMPARE(ws.store.markerCount(), 1); // forgetting the steps leaves the markers
    }
};

QTEST_GUILESS_MAIN(EditHistoryTest)
#include "edit_history_test.moc"
