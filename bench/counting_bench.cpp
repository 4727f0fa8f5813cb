// Zoom, the edit history and the recovery file with a full store of 65535 markers on the
// 100-megapixel picture: a full 1600 x 1000 repaint at every zoom from 1/32 to 32 x, one zoom
// step, a drag step zoomed in and out against one at actual size, undoing an import and a clear
// of 65535 markers, and what keeping the recovery file costs the pointer's thread.

#include "bench_support.h"

#include "workspace_files/marker_text.h"
#include "controllers/recovery_file.h"
#include "model/composer.h"
#include "model/edit_history.h"
#include "model/workspace.h"
#include "model/zoom.h"

#include <QCoreApplication>

#include <malloc.h>
#include <memory>
#include <vector>

using namespace spotra;

using namespace bench;

namespace {

constexpr int Full = MarkerStore::MaxMarkers;
constexpr int LastIndex = Full - 1; // of the full store's last marker
const QSize Viewport(1600, 1000);

Workspace &workspace(Layout layout)
{
    static std::unique_ptr<Workspace> ws;
    static int current = -1;
    if (!ws) {
        ws = std::make_unique<Workspace>();
        ws->reset();
        usePicture(*ws, bigPicture(), true);
    }
    if (current != layout || ws->store().markerCount() != Full) {
        ws->clearMarkers();
        ws->resizeMarkers(MarkerStore::InitialMarkerSize);
        scatterMarkers(*ws, layoutArea(layout), Full);
        current = layout;
    }
    return *ws;
}

ComposeOptions screenOptions()
{
    ComposeOptions o;
    o.outside = 0xFFF0F0F0;
    o.cutMarkersAtPicture = false;
    return o;
}

// The viewport at this zoom, centred on the centre of the 100 % view.
QRect viewportAt(const Zoom &zoom)
{
    const QPoint centre = zoom.toScreen(View.center());
    return QRect(centre - QPoint(Viewport.width() / 2, Viewport.height() / 2), Viewport);
}

// A full repaint of the view at a zoom. Args: zoom step, layout.
void BM_ComposeZoomedView(benchmark::State &state)
{
    const Zoom zoom(int(state.range(0)));
    const Workspace &ws = workspace(Layout(state.range(1)));
    const ComposeOptions options = screenOptions();
    const QRect area = viewportAt(zoom);
    runManual(state, [&] { benchmark::DoNotOptimize(compose(ws, zoom, area, QImage::Format_RGB32, options)); });
    state.SetLabel(zoom.percentText().toStdString() + ", " + layoutName(int(state.range(1))));
}
BENCHMARK(BM_ComposeZoomedView)
    ->ArgsProduct({{-20, -16, -12, -8, -4, -1, 0, 1, 4, 8, 12, 16, 20}, {Spread, InView}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One zoom step about the pointer: the new scroll position and the full repaint it causes.
// Arg: the zoom step zoomed in from (and back out to, every other run).
void BM_ZoomStep(benchmark::State &state)
{
    const Workspace &ws = workspace(Spread);
    const ComposeOptions options = screenOptions();
    Zoom zoom(int(state.range(0)));
    QPoint scroll = viewportAt(zoom).topLeft();
    const QPoint anchor(1234, 567);
    runManual(state, [&] {
        const Zoom next = zoom.step() == state.range(0) ? zoom.zoomedIn() : zoom.zoomedOut();
        scroll = Zoom::anchoredScroll(zoom, next, scroll, anchor);
        zoom = next;
        benchmark::DoNotOptimize(compose(ws, zoom, QRect(scroll, Viewport), QImage::Format_RGB32, options));
    });
    state.SetLabel(Zoom(int(state.range(0))).percentText().toStdString());
}
BENCHMARK(BM_ZoomStep)->Arg(-20)->Arg(-8)->Arg(0)->Arg(8)->Arg(19)->UseManualTime()->Unit(benchmark::kMillisecond);

// The hit test of a mouse move at a zoom, at a point no marker covers (the whole store is
// searched). Arg: zoom step.
void BM_HitTestZoomedMiss(benchmark::State &state)
{
    const Zoom zoom(int(state.range(0)));
    const MarkerStore &store = workspace(Spread).store();
    QPoint miss;
    for (int x = 0; x < 4000; x += 7)
        if (!markerAtScreen(store, zoom, zoom.toScreen(QPoint(x, x)))) {
            miss = zoom.toScreen(QPoint(x, x));
            break;
        }
    runManual(state, [&] { benchmark::DoNotOptimize(markerAtScreen(store, zoom, miss)); });
    state.SetLabel(zoom.percentText().toStdString());
}
BENCHMARK(BM_HitTestZoomedMiss)->Arg(-20)->Arg(-8)->Arg(0)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One drag step at a zoom: the marker under the view's centre moves a picture pixel, its new
// place is found by the hit test of the pointer, and the screen area it covered is composed.
// x_actual_size compares with the same step at 100 %. Arg: zoom step.
void BM_DragStepZoomed(benchmark::State &state)
{
    const Zoom zoom(int(state.range(0)));
    Workspace &ws = workspace(Spread);
    const QPoint grab = View.center();
    ws.moveMarker(LastIndex, QPoint(grab.x() - 10, grab.y() - 10));
    const Marker start = ws.store().marker(LastIndex);
    ChangedArea changed(ws);
    ws.startDrag(LastIndex, QPoint(10, 10));
    const ComposeOptions options = screenOptions();
    auto step = [&](const Zoom &z, int &n) {
        changed.area = QRect();
        const int dx = (++n & 1) ? 1 : -1;
        benchmark::DoNotOptimize(markerAtScreen(ws.store(), z, z.toScreen(grab)));
        dragBy(ws, LastIndex, dx);
        benchmark::DoNotOptimize(compose(ws, z, z.markerArea(changed.area), QImage::Format_RGB32, options));
    };
    int n = 0;
    const double seconds = runManual(state, [&] { step(zoom, n); });
    // Actual size runs first and is the baseline of the others (so a filter must keep it).
    if (zoom.isActualSize())
        baselines()["drag_actual_size"] = seconds;
    if (const auto it = baselines().find("drag_actual_size"); it != baselines().end())
        setRatio(state, "x_actual_size", seconds, it->second);
    ws.finishDrag();
    ws.moveMarker(LastIndex, QPoint(start.left, start.top));
    state.SetLabel(zoom.percentText().toStdString());
}
BENCHMARK(BM_DragStepZoomed)->Arg(0)->Arg(-8)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Undoing an import of 65535 markers, and a clear of as many (redone outside the timing).
void BM_UndoImport65535(benchmark::State &state)
{
    Workspace ws;
    ws.reset();
    usePicture(ws, bigPicture(), false);
    Workspace source;
    source.reset();
    usePicture(source, bigPicture(), false);
    scatterMarkers(source, WholePicture, Full);
    std::vector<MarkerCentre> centres;
    for (const Marker &m : source.store().markers())
        centres.push_back(source.store().centreOf(m));
    ws.addMarkers(centres, Workspace::AddedMarkers::Imported);
    runManual(state, [&] { ws.redo(); }, [&] { ws.undo(); });
    state.counters["kept_MiB"] = double(ws.history().keptBytes()) / MiB;
}
BENCHMARK(BM_UndoImport65535)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UndoClear65535(benchmark::State &state)
{
    Workspace ws;
    ws.reset();
    usePicture(ws, bigPicture(), false);
    scatterMarkers(ws, WholePicture, Full);
    ws.clearMarkers();
    state.counters["kept_MiB"] = double(ws.history().keptBytes()) / MiB;
    runManual(state, [&] { ws.redo(); }, [&] { ws.undo(); });
}
BENCHMARK(BM_UndoClear65535)->UseManualTime()->Unit(benchmark::kMillisecond);

// The history's memory and time: 10000 single-marker steps (the step limit); heap bytes a step.
void BM_HistoryOf10000Adds(benchmark::State &state)
{
    Workspace ws;
    ws.reset();
    usePicture(ws, bigPicture(), false);
    double rise = 0;
    runManual(
        state, [&] { usePicture(ws, bigPicture(), false); }, // no markers, a history of its own
        [&] {
            const double before = double(mallinfo2().uordblks);
            for (int i = 0; i < EditHistory::StepLimit; ++i)
                ws.addMarker(MarkerClass::R, (i * 37) % BigWidth, (i * 11) % BigHeight);
            // The markers themselves are the store's; what is left is the history's.
            rise = double(mallinfo2().uordblks) - before - double(ws.store().markers().capacity() * sizeof(Marker));
        });
    state.counters["bytes_per_step"] = rise / EditHistory::StepLimit;
}
BENCHMARK(BM_HistoryOf10000Adds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// What the recovery file costs the pointer's thread: copying the markers when the timer runs
// out (four times a second at most). The writing itself runs on another thread; it is timed
// below for comparison.
void BM_RecoverySnapshot(benchmark::State &state)
{
    const Workspace &ws = workspace(Spread);
    runManual(state, [&] {
        std::vector<Marker> copy = ws.store().markers();
        benchmark::DoNotOptimize(copy.data());
    });
}
BENCHMARK(BM_RecoverySnapshot)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RecoveryWrite(benchmark::State &state)
{
    const Workspace &ws = workspace(Spread);
    const QString path = scratchPath("recovery.txt");
    runManual(state, [&] {
        writeFileAtomically(path, markerFileText(QStringLiteral("/home/user/pictures/big.jpg"), ws.store().markers(),
                                                 ws.store().markerSize()));
    });
}
BENCHMARK(BM_RecoveryWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

// A drag with the recovery file kept against one without: each step moves the marker under the
// view's centre, composes what it changed and lets the event loop run (where the keeper's timer
// copies the markers four times a second and hands them to its thread). Arg: 1 = keeping.
// Time is the CPU time of the pointer's thread; max_step_us its slowest step.
void BM_DragStepRecovery(benchmark::State &state)
{
    Workspace &ws = workspace(Spread);
    const QPoint grab = View.center();
    ws.moveMarker(LastIndex, QPoint(grab.x() - 10, grab.y() - 10));
    ChangedArea changed(ws);
    ws.startDrag(LastIndex, QPoint(10, 10));
    const ComposeOptions options = screenOptions();
    std::unique_ptr<RecoveryKeeper> keeper;
    if (state.range(0))
        keeper = std::make_unique<RecoveryKeeper>(ws, scratchPath("drag-recovery.txt"));
    int n = 0;
    double slowest = 0;
    for (auto _ : state) {
        const Lap lap = timed([&] {
            changed.area = QRect();
            const int dx = (++n & 1) ? 1 : -1;
            dragBy(ws, LastIndex, dx);
            benchmark::DoNotOptimize(compose(ws, Zoom(), changed.area, QImage::Format_RGB32, options));
            if (keeper)
                keeper->noteChange();
            QCoreApplication::processEvents();
        });
        state.SetIterationTime(lap.cpu);
        slowest = std::max(slowest, lap.cpu);
    }
    state.counters["max_step_us"] = slowest * 1e6;
    if (keeper)
        state.counters["files_written"] = keeper->writeCount();
    keeper.reset();
    ws.finishDrag();
    state.SetLabel(state.range(0) ? "keeping the recovery file" : "without");
}
BENCHMARK(BM_DragStepRecovery)->Arg(0)->Arg(1)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return spotra::bench::runBenchmarks(argc, argv);
}
