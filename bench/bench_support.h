#pragma once

// Shared pieces of the benchmark programs: the 100-megapixel test picture, manual timing, baselines
// remembered across benchmarks for ratio counters, and peak-memory readings.

#include <benchmark/benchmark.h>

#include "files/file_io.h"
#include "model/workspace.h"

#include <QImage>
#include <QRect>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <ctime>

namespace spotra {

namespace bench {

// Runs the benchmarks the command line asks for; the exit code of a benchmark program's main().
inline int runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// 12288 x 8192 = 100.7 megapixels, 288 MiB as 24-bit RGB.
inline constexpr int BigWidth = 12288;
inline constexpr int BigHeight = 8192;
inline constexpr double MiB = 1024.0 * 1024.0;

inline std::uint32_t hash2(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

inline uchar clampByte(int v) { return uchar(v < 0 ? 0 : v > 255 ? 255 : v); }

// A picture with texture at several scales (slow gradients, 4-pixel blotches, per-pixel grain), so
// a JPEG of it is about as hard to code as a photograph rather than a flat fill.
inline QImage texturedPicture(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar *p = img.scanLine(y);
        const int gy = (y * 160) / height;
        for (int x = 0; x < width; ++x, p += 3) {
            const int gx = (x * 200) / width;
            const std::uint32_t blot = hash2(std::uint32_t(x >> 2), std::uint32_t(y >> 2));
            const std::uint32_t grain = hash2(std::uint32_t(x), std::uint32_t(y));
            const int n = int(blot & 63) - 32 + int(grain & 15) - 8;
            p[0] = clampByte(30 + gx + n);
            p[1] = clampByte(60 + gy + n / 2 + int((blot >> 8) & 15));
            p[2] = clampByte(220 - gx / 2 - gy / 2 + n);
        }
    }
    return img;
}

// The one 100 MP test picture of a run, made on first use.
inline const QImage &bigPicture()
{
    static const QImage img = texturedPicture(BigWidth, BigHeight);
    return img;
}

inline double rasterBytes(int width, int height) { return double(width) * height * 3; }

// Marker layouts of a full store: Spread puts the markers at random over the whole picture (about
// 1000 fall in the view), InView puts all of them inside the view (a crowded worst case).
enum Layout { Spread = 0, InView = 1 };

// The part of the big picture the window's 1600 x 1000 view shows.
inline const QRect View(5000, 3000, 1600, 1000);
inline const QRect WholePicture(0, 0, BigWidth, BigHeight);

inline const char *layoutName(int layout) { return layout == Spread ? "spread" : "in_view"; }

// Where the markers of a layout go.
inline QRect layoutArea(int layout) { return layout == Spread ? WholePicture : View; }

using Clock = std::chrono::steady_clock;

// CPU seconds of the calling thread, page faults and system calls included. The machine these
// run on is shared, so this is steadier than the wall clock; for our single-threaded work on an
// idle machine the two agree, apart from waiting for the disk.
inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Lap {
    double cpu = 0;
    double wall = 0;
};

// Runs fn once and returns the seconds it took.
template <typename Fn>
Lap timed(Fn &&fn)
{
    const double c0 = threadCpuSeconds();
    const auto t0 = Clock::now();
    fn();
    return {threadCpuSeconds() - c0, std::chrono::duration<double>(Clock::now() - t0).count()};
}

// Mean CPU seconds per iteration of each baseline measured so far, by name, so a benchmark can
// report itself as a multiple of its baseline.
inline std::map<std::string, double> &baselines()
{
    static std::map<std::string, double> table;
    return table;
}

// Loop body for a UseManualTime() benchmark: setup() runs untimed before each timed run of fn().
// The benchmark's time is the thread's CPU time; counter wall_x tells how much longer the wall
// clock took (other load on the machine, or waiting for the disk). Returns the mean CPU seconds.
template <typename Setup, typename Fn>
double runManual(benchmark::State &state, Setup &&setup, Fn &&fn)
{
    Lap total;
    for (auto _ : state) {
        setup();
        const Lap lap = timed(fn);
        state.SetIterationTime(lap.cpu);
        total.cpu += lap.cpu;
        total.wall += lap.wall;
    }
    if (total.cpu > 0)
        state.counters["wall_x"] = benchmark::Counter(total.wall / total.cpu);
    return state.iterations() ? total.cpu / double(state.iterations()) : 0;
}

template <typename Fn>
double runManual(benchmark::State &state, Fn &&fn)
{
    return runManual(state, [] {}, fn);
}

// Like runManual, but returns the least CPU seconds and the least wall seconds of the iterations:
// with other jobs on the machine, the least is the steadiest figure of what a step itself costs.
// The file steps compare it with the best of three runs of their reference.
template <typename Setup, typename Fn>
Lap runBestLap(benchmark::State &state, Setup &&setup, Fn &&fn)
{
    Lap best{1e300, 1e300};
    runManual(state, setup, [&] {
        const Lap lap = timed(fn);
        best.cpu = std::min(best.cpu, lap.cpu);
        best.wall = std::min(best.wall, lap.wall);
    });
    return state.iterations() ? best : Lap{};
}

template <typename Fn>
Lap runBestLap(benchmark::State &state, Fn &&fn)
{
    return runBestLap(state, [] {}, fn);
}

template <typename Setup, typename Fn>
double runBest(benchmark::State &state, Setup &&setup, Fn &&fn)
{
    return runBestLap(state, setup, fn).cpu;
}

template <typename Fn>
double runBest(benchmark::State &state, Fn &&fn)
{
    return runBest(state, [] {}, fn);
}

// The named baseline's mean seconds; measured here (best of three) when its own benchmark has not
// run in this process, e.g. under --benchmark_filter.
template <typename Fn>
double baselineSeconds(const std::string &name, Fn &&fn)
{
    auto it = baselines().find(name);
    if (it != baselines().end())
        return it->second;
    double best = 1e300;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, timed(fn).cpu);
    baselines()[name] = best;
    return best;
}

inline void setRatio(benchmark::State &state, const char *counter, double seconds, double baseline)
{
    if (baseline > 0)
        state.counters[counter] = benchmark::Counter(seconds / baseline);
}

// Bytes processed: the whole 24-bit raster of the big picture once an iteration.
inline void setRasterBytesProcessed(benchmark::State &state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rasterBytes(BigWidth, BigHeight)));
}

// Peak memory of this process. Linux lets a process reset its own high-water mark (writing 5 to
// clear_refs sets VmHWM to the present VmRSS), so each measurement starts from the present.
inline double statusKiB(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stod(line.substr(n + 1));
    }
    return 0;
}

inline bool resetPeakMemory()
{
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

inline double residentBytes() { return statusKiB("VmRSS") * 1024.0; }
inline double peakBytes() { return statusKiB("VmHWM") * 1024.0; }

// A temporary folder that lives for the whole run.
inline const QTemporaryDir &scratchDir()
{
    static QTemporaryDir dir;
    return dir;
}

inline QString scratchPath(const char *name) { return scratchDir().filePath(QString::fromLatin1(name)); }

// Writes bytes to the named file in the scratch folder and returns its path.
inline QString scratchFile(const char *name, const QByteArray &bytes)
{
    const QString path = scratchPath(name);
    writeFileAtomically(path, bytes);
    return path;
}

// Gives the workspace a picture (shared, not copied), the grid shown or not at the usual spacing.
inline void usePicture(Workspace &ws, const QImage &picture, bool gridShown)
{
    ws.openPicture(picture, ws.pictureFileName());
    ws.setGridShown(gridShown);
}

// Puts count markers of all four classes, centred at random points of area (same points every run).
inline void scatterMarkers(Workspace &ws, const QRect &area, int count, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> xs(area.left(), area.right());
    std::uniform_int_distribution<int> ys(area.top(), area.bottom());
    for (int i = 0; i < count; ++i)
        ws.addMarker(AllMarkerClasses[size_t(i % MarkerClassCount)], xs(rng), ys(rng));
}

// The area of marker drawing the workspace reports changed, as the view collects it.
struct ChangedArea {
    QRect area;
    QObject context;
    explicit ChangedArea(const Workspace &ws)
    {
        QObject::connect(&ws, &Workspace::markersChanged, &context, [this](const QRect &a) { area = area.united(a); });
    }
};

// One step of the pointer during a drag of the marker at index, grabbed at (10, 10) of its square:
// the marker moves dx pixels across.
inline void dragBy(Workspace &ws, int index, int dx)
{
    ws.dragTo(QPoint(ws.store().marker(index).left + 10 + dx, ws.store().marker(index).top + 10));
}

} // namespace bench

} // namespace spotra
