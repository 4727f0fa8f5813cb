// Counting in regions and grid cells: 65535 markers into 100 regions of 1000 corners from nothing,
// one marker added, moved or removed, 10 000 grid cells, the regions (and the cells' counts)
// painted over a 1600 x 1000 view, and the region counts table of a study of 1000 pictures.

#include "bench_support.h"
#include "analysis/region_tally.h"
#include "model/workspace.h"
#include "window/picture_view.h"
#include "window/region_tool.h"
#include "workspace_files/region_counts_csv.h"
#include "workspace_files/regions_geojson.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace spotra;
using namespace bench;

namespace {

constexpr int Full = MarkerStore::MaxMarkers;
const QSize Picture(12288, 8192);

// 100 wobbly outlines of 1000 corners each, 10 x 10 over the picture, overlapping their neighbours.
const std::vector<Region> &hundredRegions()
{
    static const std::vector<Region> regions = [] {
        std::vector<Region> made;
        for (int k = 0; k < 100; ++k) {
            const double cx = 614 + 1228.8 * (k % 10), cy = 410 + 819.2 * (k / 10);
            Region r{.name = QStringLiteral("Region %1").arg(k + 1), .shape = RegionShape::Freehand};
            for (int i = 0; i < 1000; ++i) {
                const double t = 2 * std::numbers::pi * i / 1000;
                const double radius = 520 + 90 * std::sin(9 * t + k);
                r.corners.emplace_back(std::round(cx + radius * std::cos(t)), std::round(cy + 0.66 * radius * std::sin(t)));
            }
            made.push_back(std::move(r));
        }
        return made;
    }();
    return regions;
}

const std::vector<MarkerCentre> &fullMarkers()
{
    static const std::vector<MarkerCentre> markers = [] {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> xs(0, Picture.width()), ys(0, Picture.height()), cs(0, 3);
        std::vector<MarkerCentre> made(Full);
        for (MarkerCentre &m : made)
            m = {.cls = MarkerClass(cs(rng)), .x = xs(rng), .y = ys(rng)};
        return made;
    }();
    return markers;
}

// The regions' outlines prepared (areas, self-crossings, edges filed by rows): once per change of
// the regions.
void BM_PrepareRegions(benchmark::State &state)
{
    runManual(state, [&] { benchmark::DoNotOptimize(RegionTally(hundredRegions(), {})); });
}
BENCHMARK(BM_PrepareRegions)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every marker counted from nothing into the prepared regions.
void BM_TallyFromNothing(benchmark::State &state)
{
    RegionTally tally(hundredRegions(), {});
    runManual(state, [&] { tally.recount(fullMarkers()); });
    state.SetItemsProcessed(int64_t(state.iterations()) * Full);
}
BENCHMARK(BM_TallyFromNothing)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TallyOneMarker(benchmark::State &state)
{
    RegionTally tally(hundredRegions(), fullMarkers());
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> xs(0, Picture.width()), ys(0, Picture.height());
    const int change = int(state.range(0));
    runManual(state, [&] {
        const MarkerCentre m{.cls = MarkerClass::G, .x = xs(rng), .y = ys(rng)};
        switch (change) {
        case 0: tally.add(m); break;
        case 1: tally.move(fullMarkers()[size_t(m.x) % Full], m); break;
        default: tally.remove(fullMarkers()[size_t(m.y) % Full]); break;
        }
    });
    state.SetLabel(change == 0 ? "add" : change == 1 ? "move" : "remove");
}
BENCHMARK(BM_TallyOneMarker)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GridCells(benchmark::State &state)
{
    // A 100 x 100 grid.
    runManual(state, [&] { benchmark::DoNotOptimize(GridTally(QSize(10000, 10000), 100, fullMarkers())); });
    state.SetItemsProcessed(int64_t(state.iterations()) * Full);
}
BENCHMARK(BM_GridCells)->UseManualTime()->Unit(benchmark::kMillisecond);

// The overlay painted over a 1600 x 1000 view at actual size: the regions that reach it, and with
// the grid shown every cell's count.
void BM_PaintRegions(benchmark::State &state)
{
    Workspace ws;
    ws.openPicture(QImage(Picture, QImage::Format_RGB888), QString());
    ws.loadRegions(hundredRegions(), std::nullopt);
    std::vector<MarkerCentre> markers = fullMarkers();
    ws.addMarkers(markers, Workspace::AddedMarkers::Imported);
    const bool cells = state.range(0) != 0;
    ws.setGridShown(cells);
    PictureView view(ws);
    view.resize(1600, 1000);
    RegionTool tool(ws, view, view);
    tool.overlay().setCellCountsShown(cells);
    tool.overlay().resize(1600, 1000);
    QImage target(1600, 1000, QImage::Format_RGB32);
    runManual(state, [&] {
        QPainter painter(&target);
        tool.overlay().render(&painter, QPoint(), QRegion(0, 0, 1600, 1000), QWidget::RenderFlags());
    });
    state.SetLabel(cells ? "regions and cell counts" : "regions");
}
BENCHMARK(BM_PaintRegions)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// "Spotra --region-counts" on a study of 1000 pictures, each counted with 100 markers and kept with
// 3 regions and a scale.
void BM_StudyRegionCounts(benchmark::State &state)
{
    const QString folder = scratchPath("region-study");
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder + "/spotra-counts");
        QImage picture(640, 480, QImage::Format_RGB888);
        picture.fill(Qt::gray);
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> xs(0, 640), ys(0, 480);
        RegionsFile kept{.scale = PictureScale{.pixelWidth = 0.5, .pixelHeight = 0.5, .unit = LengthUnit::Micrometre}};
        for (int r = 0; r < 3; ++r)
            kept.regions.push_back({.name = QStringLiteral("R%1").arg(r), .corners = ellipseCorners(QRectF(r * 150, 40, 300, 300))});
        for (int i = 0; i < 1000; ++i) {
            const QString name = QStringLiteral("picture%1.png").arg(i, 4, 10, QLatin1Char('0'));
            picture.save(folder + "/" + name);
            QByteArray count;
            for (int k = 0; k < 100; ++k)
                count += "R " + QByteArray::number(xs(rng)) + " " + QByteArray::number(ys(rng)) + "\r\n";
            QFile f(folder + "/spotra-counts/" + name + ".txt");
            f.open(QIODevice::WriteOnly);
            f.write(count);
            f.close();
            writeRegionsFile(folder + "/spotra-counts/" + name + ".regions.geojson", kept);
        }
    }
    // The program runs in a process of its own: its time is the wall clock's, start-up included.
    qsizetype bytes = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess program;
        program.start(QStringLiteral(SPOTRA_PROGRAM), {"--region-counts", folder, "--grid", "100"});
        program.waitForFinished(60000);
        bytes = program.readAllStandardOutput().size();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["table_bytes"] = double(bytes);
}
BENCHMARK(BM_StudyRegionCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
