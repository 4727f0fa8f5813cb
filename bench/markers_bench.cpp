// A full store of 65535 markers on a 100-megapixel picture: placing them, the hit test of every
// mouse move, the repaints of the window (a full 1600 x 1000 view, and the small rectangle a drag
// step repaints), the marker text file, and the store edits that touch every marker.
//
// Two layouts: "spread" puts the markers at random over the whole picture (about 1000 of them fall
// in the view), "in_view" puts all 65535 inside the view (a crowded worst case, 16 deep).

#include "bench_support.h"
#include "workspace_files/marker_text.h"
#include "model/composer.h"
#include "model/workspace.h"
#include "model/zoom.h"

#include <QPalette>

#include <memory>
#include <random>
#include <vector>

using namespace spotra;

using namespace bench;

namespace {

constexpr int Full = MarkerStore::MaxMarkers;
constexpr int LastIndex = Full - 1; // of the full store's last marker

// The one big workspace, holding the markers of the layout asked for last.
Workspace &workspace(Layout layout, bool gridShown = false)
{
    static std::unique_ptr<Workspace> ws;
    static int current = -1;
    if (!ws) {
        ws = std::make_unique<Workspace>();
        ws->reset();
        usePicture(*ws, bigPicture(), false);
    }
    if (current != layout || ws->store().markerCount() != Full || ws->store().markerSize() != MarkerStore::InitialMarkerSize) {
        ws->clearMarkers();
        ws->resizeMarkers(MarkerStore::InitialMarkerSize);
        scatterMarkers(*ws, layoutArea(layout), Full);
        current = layout;
    }
    ws->setGridShown(gridShown);
    return *ws;
}

// What the window composes: 32-bit pixels, markers not cut at the picture's edges.
ComposeOptions screenOptions()
{
    ComposeOptions o;
    o.outside = 0xFFF0F0F0;
    o.cutMarkersAtPicture = false;
    return o;
}

std::vector<QPoint> randomPoints(const QRect &area, int n)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> xs(area.left(), area.right());
    std::uniform_int_distribution<int> ys(area.top(), area.bottom());
    std::vector<QPoint> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(xs(rng), ys(rng));
    return points;
}

// ---- the store ----

void BM_AddMarker_65535(benchmark::State &state)
{
    const std::vector<QPoint> points = randomPoints(WholePicture, Full);
    std::unique_ptr<MarkerStore> store;
    runManual(
        state, [&] { store = std::make_unique<MarkerStore>(); },
        [&] {
            for (int i = 0; i < Full; ++i)
                store->append(AllMarkerClasses[size_t(i % 4)], points[size_t(i)], QSize(BigWidth, BigHeight));
        });
    state.SetItemsProcessed(int64_t(state.iterations()) * Full);
}
BENCHMARK(BM_AddMarker_65535)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The hit test behind every mouse move over the picture: at random points of the picture, and at a
// point that no marker covers (the whole store is searched).
void BM_MarkerAt(benchmark::State &state)
{
    const Layout layout = Layout(state.range(0));
    const MarkerStore &store = workspace(layout).store();
    const std::vector<QPoint> points = randomPoints(layoutArea(layout), 4096);
    size_t i = 0;
    int hits = 0;
    runManual(state, [&] {
        hits += store.markerAt(points[i++ % points.size()]).has_value();
    });
    state.SetLabel(layoutName(int(layout)));
    state.counters["hit_rate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_MarkerAt)->Arg(Spread)->Arg(InView)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MarkerAt_Miss(benchmark::State &state)
{
    const MarkerStore &store = workspace(Spread).store();
    QPoint miss(0, 0);
    for (const QPoint &p : randomPoints(WholePicture, 1000)) {
        if (!store.markerAt(p)) {
            miss = p;
            break;
        }
    }
    runManual(state, [&] { benchmark::DoNotOptimize(store.markerAt(miss)); });
}
BENCHMARK(BM_MarkerAt_Miss)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RemoveFirstMarker(benchmark::State &state)
{
    Workspace &ws = workspace(Spread);
    runManual(
        state,
        [&] {
            if (ws.store().markerCount() < Full) // put one back at the end, outside the timing
                ws.addMarker(MarkerClass::G, BigWidth / 2, BigHeight / 2);
        },
        [&] { ws.removeMarkerAt(0); });
    ws.addMarker(MarkerClass::G, BigWidth / 2, BigHeight / 2);
}
BENCHMARK(BM_RemoveFirstMarker)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ResizeMarkers(benchmark::State &state)
{
    Workspace &ws = workspace(Spread);
    bool big = false;
    runManual(state, [&] {
        big = !big;
        ws.resizeMarkers(big ? 30 : MarkerStore::InitialMarkerSize);
    });
    ws.resizeMarkers(MarkerStore::InitialMarkerSize);
}
BENCHMARK(BM_ResizeMarkers)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- painting ----

// A full repaint of the view (scrolling far, uncovering the window). Args: layout, grid shown.
void BM_ComposeView(benchmark::State &state)
{
    const Workspace &ws = workspace(Layout(state.range(0)), state.range(1) != 0);
    const ComposeOptions options = screenOptions();
    runManual(state, [&] { benchmark::DoNotOptimize(compose(ws, Zoom(), View, QImage::Format_RGB32, options)); });
    state.SetLabel(std::string(layoutName(int(state.range(0)))) + (state.range(1) ? ", grid" : ""));
}
BENCHMARK(BM_ComposeView)
    ->ArgsProduct({{Spread, InView}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A marker-sized repaint in the middle of the view (what a drag step or a new marker repaints).
void BM_ComposeMarkerRect(benchmark::State &state)
{
    const Workspace &ws = workspace(Layout(state.range(0)));
    const ComposeOptions options = screenOptions();
    const QRect rect(View.center(), QSize(22, 22));
    runManual(state, [&] { benchmark::DoNotOptimize(compose(ws, Zoom(), rect, QImage::Format_RGB32, options)); });
    state.SetLabel(layoutName(int(state.range(0))));
}
BENCHMARK(BM_ComposeMarkerRect)->Arg(Spread)->Arg(InView)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One step of dragging the topmost marker under the view's centre: the store moves it by a pixel and
// the view composes the rectangle it reports changed.
void BM_DragStep(benchmark::State &state)
{
    Workspace &ws = workspace(Layout(state.range(0)));
    // The store is full, so when no marker lies there the last one is brought over for the run.
    const std::optional<int> under = ws.store().markerAt(View.center());
    const int tag = under.value_or(LastIndex);
    const Marker start = ws.store().marker(tag);
    if (!under)
        ws.moveMarker(tag, QPoint(View.center().x() - 10, View.center().y() - 10));
    ChangedArea changed(ws);
    ws.startDrag(tag, QPoint(10, 10));
    const ComposeOptions options = screenOptions();
    int step = 0;
    runManual(state, [&] {
        changed.area = QRect();
        const int dx = (++step & 1) ? 1 : -1;
        dragBy(ws, tag, dx);
        benchmark::DoNotOptimize(compose(ws, Zoom(), changed.area, QImage::Format_RGB32, options));
    });
    ws.finishDrag();
    ws.moveMarker(tag, QPoint(start.left, start.top));
    state.SetLabel(layoutName(int(state.range(0))));
}
BENCHMARK(BM_DragStep)->Arg(Spread)->Arg(InView)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole picture as the annotated save composes it (24-bit, grid shown).
void BM_ComposeWholePicture(benchmark::State &state)
{
    const Workspace &ws = workspace(Spread, true);
    runManual(state, [&] { benchmark::DoNotOptimize(compose(ws, Zoom(), WholePicture, QImage::Format_RGB888)); });
}
BENCHMARK(BM_ComposeWholePicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the marker text file ----

void BM_ExportMarkers(benchmark::State &state)
{
    Workspace &ws = workspace(Spread);
    const QString path = scratchPath("markers.txt");
    runManual(state, [&] { exportMarkerText(ws, path); });
    state.SetItemsProcessed(int64_t(state.iterations()) * Full);
}
BENCHMARK(BM_ExportMarkers)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportMarkers(benchmark::State &state)
{
    Workspace &ws = workspace(Spread);
    const QString path = scratchPath("markers-import.txt");
    exportMarkerText(ws, path);
    runManual(
        state, [&] { ws.clearMarkers(); }, [&] { importMarkerText(ws, path); });
    state.counters["markers"] = ws.store().markerCount();
    state.SetItemsProcessed(int64_t(state.iterations()) * Full);
}
BENCHMARK(BM_ImportMarkers)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
