// Comparing two counts of 65535 markers each, spread like cells: clusters of touching objects (the
// marker size 20 apart, the radius 10), the second count the first one shifted by a few pixels,
// with some objects missed and some extra. The whole comparison, the comparison after one edit (as
// the panel makes it: the markers' centres gathered again, the changed neighbourhood matched
// again), a heap of duplicates at one point, and the memory per marker. Then crowded counts: 10000
// markers on a 3-pixel grid against the same grid shifted (every marker reaches some 300 others at
// radius 30, and all of them form one group), compared whole and after one removal.

#include "analysis/count_comparison.h"
#include "bench_support.h"

#include <cmath>
#include <random>
#include <vector>

using namespace spotra;
using namespace bench;

namespace {

constexpr int Count = MarkerStore::MaxMarkers;
constexpr double Radius = 10;

struct Counts {
    std::vector<MarkerCentre> reference;
    std::vector<MarkerCentre> window;
};

// Clusters of 6 x 6 touching cells 20 pixels apart at random places on the big picture. The second
// count finds each cell up to 6 pixels off (touching cells' markers may then lie nearer to a
// neighbour's), misses every twentieth, and holds as many extra markers in between.
Counts cellCounts(int n, bool allFound = false)
{
    std::mt19937 rng(20);
    std::uniform_int_distribution<int> px(0, BigWidth - 140), py(0, BigHeight - 140), jitter(-6, 6), cls(0, 3);
    Counts counts;
    while (int(counts.reference.size()) < n) {
        const int cx = px(rng), cy = py(rng);
        const MarkerClass c = MarkerClass(cls(rng));
        for (int k = 0; k < 36 && int(counts.reference.size()) < n; ++k) {
            const int x = cx + 20 * (k % 6), y = cy + 20 * (k / 6);
            counts.reference.push_back({c, x, y});
            const int i = int(counts.reference.size());
            if (allFound || i % 20 != 0)
                counts.window.push_back({c, x + jitter(rng), y + jitter(rng)});
            else
                counts.window.push_back({c, x + 10, y + 10}); // between four cells
        }
    }
    return counts;
}

void BM_Compare_Full(benchmark::State &state)
{
    const Counts counts = cellCounts(int(state.range(0)));
    int matched = 0;
    for (auto _ : state) {
        CountComparison comparison(counts.reference, Radius);
        comparison.setWindowMarkers(counts.window);
        matched = comparison.total().matched;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["markers"] = double(counts.reference.size());
    state.counters["matched"] = matched;
}
BENCHMARK(BM_Compare_Full)->Arg(Count)->Unit(benchmark::kMillisecond);

// Everything found: the comparison must say so exactly, touching objects and all.
void BM_Compare_AllFound(benchmark::State &state)
{
    const Counts counts = cellCounts(Count, true);
    int matched = 0;
    for (auto _ : state) {
        CountComparison comparison(counts.reference, Radius);
        comparison.setWindowMarkers(counts.window);
        matched = comparison.total().matched;
    }
    if (matched != Count)
        state.SkipWithError("not everything was matched");
    state.counters["matched"] = matched;
}
BENCHMARK(BM_Compare_AllFound)->Unit(benchmark::kMillisecond);

// One marker dragged a few pixels, as the panel follows it: its centres gathered again from the
// markers (a copy of them here) and compared with the last ones.
void BM_Compare_OneEdit(benchmark::State &state)
{
    const Counts counts = cellCounts(Count);
    CountComparison comparison(counts.reference, Radius);
    std::vector<MarkerCentre> window = counts.window;
    comparison.setWindowMarkers(window);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> which(0, Count - 1), step(-8, 8);
    for (auto _ : state) {
        window[size_t(which(rng))].x += step(rng);
        const std::vector<MarkerCentre> gathered = window;
        benchmark::DoNotOptimize(comparison.setWindowMarkers(gathered));
    }
    state.counters["matched"] = comparison.total().matched;
}
BENCHMARK(BM_Compare_OneEdit)->Unit(benchmark::kMicrosecond);

// 65535 markers of each count at one point, and one more window marker there after the first.
void BM_Compare_Duplicates(benchmark::State &state)
{
    const std::vector<MarkerCentre> reference(Count, MarkerCentre{MarkerClass::R, 500, 500});
    std::vector<MarkerCentre> window(Count - 1, MarkerCentre{MarkerClass::R, 503, 504});
    for (auto _ : state) {
        CountComparison comparison(reference, Radius);
        comparison.setWindowMarkers(window);
        window.push_back({MarkerClass::R, 500, 500});
        comparison.setWindowMarkers(window);
        window.pop_back();
        benchmark::DoNotOptimize(comparison.total().matched);
    }
}
BENCHMARK(BM_Compare_Duplicates)->Unit(benchmark::kMillisecond);

// 10000 markers on a 3-pixel grid (100 x 100), and the same grid shifted by this many pixels to
// the right.
Counts denseGrid(int shift)
{
    Counts counts;
    for (int k = 0; k < 10000; ++k) {
        const int x = 3 * (k % 100), y = 3 * (k / 100);
        counts.reference.push_back({MarkerClass::R, x, y});
        counts.window.push_back({MarkerClass::R, x + shift, y});
    }
    return counts;
}

// The whole comparison of the crowded grids: (radius, shift). With a shift of 1 every marker's
// nearest is its own; with 2 the nearest is a neighbour's, and only long chains of changes pair
// them all.
void BM_Compare_Dense(benchmark::State &state)
{
    const Counts counts = denseGrid(int(state.range(1)));
    const double radius = double(state.range(0));
    int matched = 0;
    double distance = 0;
    for (auto _ : state) {
        const CountComparisonResult result = compareCounts(counts.reference, counts.window, radius);
        matched = result.total().matched;
        distance = 0;
        for (const MatchedPair &p : result.pairs)
            distance += p.distance;
    }
    if (matched != 10000 || std::abs(distance - 10000.0 * double(state.range(1))) > 1e-6)
        state.SkipWithError("not the best pairing");
    state.counters["matched"] = matched;
}
BENCHMARK(BM_Compare_Dense)->Args({10, 1})->Args({30, 1})->Args({30, 2})->Unit(benchmark::kMillisecond);

// The crowded grids shifted by a pixel, and the window's markers with one from the middle removed.
struct DenseRemoval {
    Counts counts = denseGrid(1);
    std::vector<MarkerCentre> fewer = [this] {
        std::vector<MarkerCentre> markers = counts.window;
        markers.erase(markers.begin() + 5050);
        return markers;
    }();
};

// One window marker removed from the middle of the crowded grids at radius 30, as a right click
// does, and put back: the one group all markers form is matched again each time.
void BM_Compare_DenseRemoval(benchmark::State &state)
{
    const DenseRemoval dense;
    const Counts &counts = dense.counts;
    CountComparison comparison(counts.reference, 30);
    comparison.setWindowMarkers(counts.window);
    const std::vector<MarkerCentre> &fewer = dense.fewer;
    for (auto _ : state) {
        comparison.setWindowMarkers(fewer);
        comparison.setWindowMarkers(counts.window);
    }
    if (comparison.total().matched != 10000)
        state.SkipWithError("not everything was matched");
    state.counters["steps"] = 2;
}
BENCHMARK(BM_Compare_DenseRemoval)->Unit(benchmark::kMillisecond);

// What the window's thread does with such an edit: matching stops at the panel's link limit and
// the work goes to a worker.
void BM_Compare_DenseRemovalWithinLimit(benchmark::State &state)
{
    const DenseRemoval dense;
    const Counts &counts = dense.counts;
    CountComparison comparison(counts.reference, 30);
    comparison.setWindowMarkers(counts.window);
    const std::vector<MarkerCentre> &fewer = dense.fewer;
    ComparisonControl control;
    control.linkLimit = 200000;
    bool complete = true;
    for (auto _ : state) {
        comparison.setWindowMarkers(fewer, &control);
        complete = complete && comparison.isComplete();
        comparison.setWindowMarkers(counts.window, &control);
    }
    if (complete)
        state.SkipWithError("the limit was not reached");
    state.counters["steps"] = 2;
}
BENCHMARK(BM_Compare_DenseRemovalWithinLimit)->Unit(benchmark::kMillisecond);

// The rise of the peak memory while a comparison is made and kept, per marker of both counts: the
// same at a quarter of the markers as at all of them when the memory is linear.
void BM_Compare_Memory(benchmark::State &state)
{
    const Counts counts = cellCounts(int(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const double before = residentBytes();
        {
            CountComparison comparison(counts.reference, Radius);
            comparison.setWindowMarkers(counts.window);
            benchmark::DoNotOptimize(comparison.total().matched);
            peak = peakBytes() - before;
        }
    }
    state.counters["peak_MiB"] = peak / MiB;
    state.counters["bytes_per_marker"] = peak / double(counts.reference.size() + counts.window.size());
}
BENCHMARK(BM_Compare_Memory)->Arg(Count / 4)->Arg(Count)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
