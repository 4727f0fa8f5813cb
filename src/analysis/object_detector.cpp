#include "analysis/object_detector.h"

#include "core/app_error.h"
#include "core/parallel_for.h"

#include <QCoreApplication>
#include <QPointF>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// How objects are found: a scale-normalised Laplacian of Gaussian at five scales from half to
// twice the given diameter, its local maxima across position and scale, the weaker of two maxima
// whose blobs overlap dropped unless the picture shows a seam between them, and a threshold that
// asks both for a clear margin over the noise and for a fair fraction of the strength of the
// picture's typical object.
//
// Work is done on one grey byte a pixel of the area. Large diameters are searched on that grey
// averaged over blocks of f x f pixels, so the finest scale stays between 3 and 6 working pixels
// and the cost does not grow with the diameter. The working picture is cut into tiles with
// margins wide enough for every filter, so each tile's core comes out as if the whole picture were
// filtered at once, whatever the tiling; the tiles go to one worker thread per core (at most four).
// Each scale is blurred only as far around the core as the later scales and the maxima read, and
// the tiles are as large as a fixed memory budget allows, so little work goes into the margins.
// Outside the area the picture is mirrored; a maximum near the edge must show itself in the
// pixels inside.

namespace spotra {

namespace {

constexpr int ScaleCount = 5;
constexpr int MaxWorkers = 4;
// Each worker holds this many tile rasters of floats (two blurs, the row pass, three responses);
// all of them together at most RasterBudget bytes.
constexpr int RastersPerWorker = 6;
constexpr double RasterBudget = 56.0 * 1024 * 1024;
// The finest scale spans at least this many working pixels. On a coarser grid a faint object
// beside a bright one, whose maximum is a small bump on the bright one's flank, and the gap
// between two touching objects fall between the samples and are lost.
constexpr float FinestWorkingSigma = 3.0f;
// Two maxima whose blobs overlap are one object, unless they lie at least NearShare of the sum of
// their blob radii apart and the picture dips between them by more than DipShare of the weaker
// one's response (about a tenth of its contrast): the seam between two touching objects, which
// one elongated object lacks.
constexpr double OverlapShare = 1.0;
constexpr double NearShare = 0.6;
constexpr double DipShare = 0.25;
// A weaker maximum of a finer scale within InsideShare of a stronger blob's radius of its centre
// is part of that object (its grain, a bright spot on it), whatever dips lie between them: an
// object up to twice the diameter gets one proposal. A maximum nearly as strong as the blob
// (above InsideStrengthShare of it) is rather a neighbour of its own that the coarse blob spans
// with it, and is parted from it by the seam alone.
constexpr double InsideShare = 1.3;
constexpr double InsideStrengthShare = 0.9;
// A maximum of the finest scale within InsideShare of the radius of a blob of scale GrainSpanScale
// or coarser is grain on that object, however strong: objects of half the diameter are not told
// apart from a larger object they lie in, while touching objects of the diameter, whose own
// maxima lie at the scales above the finest, stay apart.
constexpr int GrainSpanScale = 2;
// At the default sensitivity an object's response must rise above the largest that noise alone
// would likely reach somewhere in the area (the universal threshold, sqrt(2 ln n) noise widths,
// n the area in squares of the finest scale's sigma, counting the maxima the scales add) and reach StrengthShare of the typical strong
// object's response.
constexpr double StrengthShare = 0.05;
// A maximum at the area's edge whose response curves less than this much more across the edge
// than along it is a strip along the edge, not an object.
constexpr double EdgeCurvatureRatio = 10.0;
// A maximum is a blob only where the response curves about as much along every direction: the
// classic test on its curvatures (the Hessian's, taken over the scale's width), whose ratio may not
// exceed RidgeRatio. Ridges, edges and bands (a slide's border, the crest where a shaded ground
// meets its mirror image at the picture's edge) fail it, wherever they lie.
constexpr double RidgeRatio = 10.0;
// On a textured ground the grain makes dark blobs as many and as strong as its bright ones, while
// objects make bright blobs alone (the dark ring around an object and the gap between touching
// ones lie beside a bright maximum at least as strong, and are left out of the count). A maximum
// must clear the grain's strength at its scale and the scales beside it: the least response above
// which the dark blobs stay fewer than DarkBlobShare of the bright maxima, give or take
// LeastDarkBlobs.
constexpr double DarkBlobShare = 0.25;
constexpr double LeastDarkBlobs = 3;
// A dark blob between much stronger maxima (at least BetweenStrength times its depth, within
// BetweenReach of the sum of the radii, on sides more than 120 degrees apart) is a gap in a crowd
// of objects, not grain, and is not counted either.
constexpr double BetweenStrength = 1.5;
constexpr double BetweenReach = 1.5;
constexpr double BetweenCosine = -0.5;
// The grain lifts the floor only where it reaches this share of the typical object's response.
constexpr double LeastGrainShare = 0.15;
// Dark blobs shallower than this (grey levels) are never grain: it spares counting the noise's.
constexpr float LeastDarkDepth = 1.0f;
// A maximum within EdgeReach blob radii of the area's edge is judged by the pixels inside the area
// alone: the inside part of its disc must stand above the ground (a plane fitted to the inside part
// of the ring from RingInner to RingOuter radii), and above the strips beside it along an edge
// within a radius, by EdgeContrastShare of the contrast its response implies (a disc of contrast C
// at its best scale responds with 2 C / e).
constexpr double EdgeReach = 2.0;
constexpr double RingInner = 1.5;
constexpr double RingOuter = 2.5;
constexpr double EdgeContrastShare = 0.4;
constexpr double DiscContrastPerResponse = M_E / 2.0;
// The typical strong object: this percentile of the responses that clear the noise.
constexpr double TypicalPercentile = 0.90;
// Responses below this (grey levels) are never objects: it ends a constant picture at once.
constexpr float LeastResponse = 0.5f;
// The noise histogram: |I * N| / 6 (see countPixelNoise) in steps of 1/32 grey level.
constexpr int HistogramSteps = 32;
constexpr int HistogramBins = 256 * HistogramSteps;

struct Candidate {
    float value;
    float x; // picture coordinates relative to the area
    float y;
    std::uint8_t scale;
};

struct Plan {
    int factor = 1; // grey pixels a working pixel spans, across and down
    std::array<float, ScaleCount> sigma{};         // working pixels
    std::array<float, ScaleCount> radius{};        // blob radius, picture pixels
    std::array<std::vector<float>, ScaleCount> kernels; // each scale from the one before
    // How far around a tile's core (working pixels) each scale's response and blur are needed:
    // the response for the maxima and the edge test (curveSpan), the blur for the response and
    // for the next scale's blur.
    std::array<int, ScaleCount> curveSpan{};
    std::array<int, ScaleCount> responseReach{};
    std::array<int, ScaleCount> blurReach{};
    int margin = 0; // the source around the core: what the first blur reads

    int taps(int s) const { return int(kernels[s].size() / 2); }
};

std::vector<float> gaussianKernel(float sigma)
{
    const int r = std::max(1, int(std::ceil(3.0f * sigma)));
    std::vector<float> k(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[i + r] = float(std::exp(-0.5 * double(i) * i / (double(sigma) * sigma)));
    for (float &w : k)
        w = float(w / sum);
    return k;
}

Plan makePlan(int diameter)
{
    Plan p;
    const double nominal = diameter / (2.0 * std::sqrt(2.0)); // a disk's best Laplacian scale
    const double finest = nominal * 0.5;
    p.factor = std::max(1, int(std::floor(finest / FinestWorkingSigma)));
    double previous = 0;
    for (int s = 0; s < ScaleCount; ++s) {
        const double sigma = nominal * std::pow(2.0, -1.0 + 2.0 * s / (ScaleCount - 1)); // 0.5..2 x
        p.sigma[s] = float(sigma / p.factor);
        p.radius[s] = float(sigma * std::sqrt(2.0));
        const double step = std::sqrt(std::max(0.0, double(p.sigma[s]) * p.sigma[s] - previous * previous));
        p.kernels[s] = gaussianKernel(float(std::max(step, 0.3)));
        p.curveSpan[s] = std::max(1, int(std::lround(p.sigma[s])));
        p.responseReach[s] = p.curveSpan[s]; // covers the maxima's neighbours too
        previous = p.sigma[s];
    }
    p.blurReach[ScaleCount - 1] = p.responseReach[ScaleCount - 1] + 1; // the Laplacian's neighbours
    for (int s = ScaleCount - 2; s >= 0; --s)
        p.blurReach[s] = std::max(p.responseReach[s] + 1, p.blurReach[s + 1] + p.taps(s + 1));
    p.margin = p.blurReach[0] + p.taps(0);
    return p;
}

// How the working picture is cut into tiles: cols x rows tiles whose cores are at most
// coreWidth x coreHeight working pixels.
struct Tiling {
    int cols = 1;
    int rows = 1;
    int coreWidth = 1;
    int coreHeight = 1;
};

// The tiling that keeps every raster within the budget and asks the least of the busiest worker:
// fewer, larger tiles spend less on margins, and a tile count that the workers share evenly ends
// sooner than one that leaves one worker a last tile alone.
Tiling chooseTiling(int workWidth, int workHeight, int margin, int workers)
{
    const double maxFloats = RasterBudget / (double(workers) * RastersPerWorker * sizeof(float));
    const auto cut = [](int length, int parts) { return (length + parts - 1) / parts; };
    Tiling best;
    double bestCost = -1;
    for (int cols = 1; cols <= std::min(workWidth, 1024); ++cols) {
        const int coreWidth = cut(workWidth, cols);
        if (cols > 1 && cut(workWidth, cols - 1) == coreWidth)
            continue;
        const double rasterWidth = coreWidth + 2.0 * margin;
        // The fewest rows that fit, and a few more in case they share out better.
        const int fewestRows = std::max(1, int(std::ceil(workHeight / std::max(1.0, maxFloats / rasterWidth - 2.0 * margin))));
        for (int rows = fewestRows; rows <= std::min(workHeight, fewestRows + workers); ++rows) {
            const int coreHeight = cut(workHeight, rows);
            const double floats = rasterWidth * (coreHeight + 2.0 * margin);
            if (floats > maxFloats)
                continue;
            const int tiles = cut(workWidth, coreWidth) * cut(workHeight, coreHeight);
            const double cost = std::ceil(double(tiles) / workers) * floats;
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = {cut(workWidth, coreWidth), cut(workHeight, coreHeight), coreWidth, coreHeight};
            }
        }
    }
    if (bestCost < 0) // a margin too wide for the budget: the smallest tiles that make sense
        best = {cut(workWidth, 64), cut(workHeight, 64), std::min(workWidth, 64), std::min(workHeight, 64)};
    return best;
}

// The filters' inner loops, compiled once for each vector unit an x86-64 processor may have and
// chosen when the program starts (see DetectorCodePath). Each output is summed in the same order
// on every path, and the file is compiled without fused multiply-adds, so every path finds the
// same objects. A path works in blocks of its own registers' width: a block wider than the
// registers is split by the compiler into memory traffic that costs many times the arithmetic.

// out[x] = k[0] first[x] + k[1] first[x + step] + ... + k[taps - 1] first[x + (taps - 1) step], summed
// in that order, for x in [x0, x1): one row of a separable filter across (step 1) or down (step
// the row length). Block is a vector of floats of the path's register width; four are summed at
// once, which costs a load, a multiply and an add a tap each.
template <class Block>
[[gnu::always_inline]] inline void weightedSumIn(const float *first, std::ptrdiff_t step, const float *k, int taps,
                                                 float *out, int x0, int x1)
{
    constexpr int BlockFloats = int(sizeof(Block) / sizeof(float));
    int x = x0;
    for (; x + 4 * BlockFloats <= x1; x += 4 * BlockFloats) {
        Block a0, a1, a2, a3, v;
        const float *p = first + x;
        __builtin_memcpy(&v, p, sizeof v);
        a0 = k[0] * v;
        __builtin_memcpy(&v, p + BlockFloats, sizeof v);
        a1 = k[0] * v;
        __builtin_memcpy(&v, p + 2 * BlockFloats, sizeof v);
        a2 = k[0] * v;
        __builtin_memcpy(&v, p + 3 * BlockFloats, sizeof v);
        a3 = k[0] * v;
        for (int i = 1; i < taps; ++i) {
            p += step;
            const float w = k[i];
            __builtin_memcpy(&v, p, sizeof v);
            a0 += w * v;
            __builtin_memcpy(&v, p + BlockFloats, sizeof v);
            a1 += w * v;
            __builtin_memcpy(&v, p + 2 * BlockFloats, sizeof v);
            a2 += w * v;
            __builtin_memcpy(&v, p + 3 * BlockFloats, sizeof v);
            a3 += w * v;
        }
        __builtin_memcpy(out + x, &a0, sizeof a0);
        __builtin_memcpy(out + x + BlockFloats, &a1, sizeof a1);
        __builtin_memcpy(out + x + 2 * BlockFloats, &a2, sizeof a2);
        __builtin_memcpy(out + x + 3 * BlockFloats, &a3, sizeof a3);
    }
    // The rest a block at a time; a last part block overlaps the one before, which only computes
    // some sums twice.
    if (x < x1 && x1 - x0 >= BlockFloats) {
        while (x < x1) {
            x = std::min(x, x1 - BlockFloats);
            Block a, v;
            const float *p = first + x;
            __builtin_memcpy(&v, p, sizeof v);
            a = k[0] * v;
            for (int i = 1; i < taps; ++i) {
                p += step;
                __builtin_memcpy(&v, p, sizeof v);
                a += k[i] * v;
            }
            __builtin_memcpy(out + x, &a, sizeof a);
            x += BlockFloats;
        }
    }
    for (; x < x1; ++x) {
        const float *p = first + x;
        float a = k[0] * *p;
        for (int i = 1; i < taps; ++i) {
            p += step;
            a += k[i] * *p;
        }
        out[x] = a;
    }
}

// -sigma^2 times the five-point Laplacian, for x in [x0, x1) of a row: positive at the middle of
// a bright blob.
[[gnu::always_inline]] inline void scaledLaplacianIn(const float *row, std::ptrdiff_t stride, float sigma2, float *out,
                                                     int x0, int x1)
{
    const float *up = row - stride;
    const float *down = row + stride;
    for (int x = x0; x < x1; ++x)
        out[x] = sigma2 * (4.0f * row[x] - row[x - 1] - row[x + 1] - up[x] - down[x]);
}

// The noise histogram's bin of |I * N| / 6 for x in [0, count) of a row (see countPixelNoise).
[[gnu::always_inline]] inline void noiseBinsIn(const float *c, std::ptrdiff_t w, int count, int *bins)
{
    for (int x = 0; x < count; ++x) {
        const float v = 4.0f * c[x] - 2.0f * (c[x - 1] + c[x + 1] + c[x - w] + c[x + w]) + c[x - w - 1] +
                        c[x - w + 1] + c[x + w - 1] + c[x + w + 1];
        const int bin = int((v < 0 ? -v : v) * (HistogramSteps / 6.0f));
        bins[x] = bin < HistogramBins - 1 ? bin : HistogramBins - 1;
    }
}

// Marks with 1 the x in [0, count) of a row whose response reaches `least` and no neighbour in
// the 3 x 3 around it exceeds (0 elsewhere): the few places worth the full test for a maximum.
[[gnu::always_inline]] inline void markPeaksIn(const float *row, std::ptrdiff_t stride, int count, float least,
                                               std::uint8_t *marks)
{
    const float *up = row - stride;
    const float *down = row + stride;
    for (int x = 0; x < count; ++x) {
        const float v = row[x];
        marks[x] = std::uint8_t((v >= least) & (row[x - 1] <= v) & (row[x + 1] <= v) & (up[x - 1] <= v) &
                                (up[x] <= v) & (up[x + 1] <= v) & (down[x - 1] <= v) & (down[x] <= v) &
                                (down[x + 1] <= v));
    }
}

// The same for the troughs: the x whose response is at most -least and no neighbour lower.
[[gnu::always_inline]] inline void markTroughsIn(const float *row, std::ptrdiff_t stride, int count, float least,
                                                 std::uint8_t *marks)
{
    const float *up = row - stride;
    const float *down = row + stride;
    for (int x = 0; x < count; ++x) {
        const float v = row[x];
        marks[x] = std::uint8_t((v <= -least) & (row[x - 1] >= v) & (row[x + 1] >= v) & (up[x - 1] >= v) &
                                (up[x] >= v) & (up[x + 1] >= v) & (down[x - 1] >= v) & (down[x] >= v) &
                                (down[x + 1] >= v));
    }
}

// The loops of one path, compiled for its vector unit.
struct FilterKernels {
    void (*weightedSum)(const float *, std::ptrdiff_t, const float *, int, float *, int, int);
    void (*scaledLaplacian)(const float *, std::ptrdiff_t, float, float *, int, int);
    void (*noiseBins)(const float *, std::ptrdiff_t, int, int *);
    void (*markPeaks)(const float *, std::ptrdiff_t, int, float, std::uint8_t *);
    void (*markTroughs)(const float *, std::ptrdiff_t, int, float, std::uint8_t *);
};

#define SPOTRA_FILTER_KERNELS(name, target, Block)                                                                     \
    target void name##WeightedSum(const float *first, std::ptrdiff_t step, const float *k, int taps, float *out,      \
                                  int x0, int x1)                                                                      \
    {                                                                                                                  \
        weightedSumIn<Block>(first, step, k, taps, out, x0, x1);                                                       \
    }                                                                                                                  \
    target void name##ScaledLaplacian(const float *row, std::ptrdiff_t stride, float sigma2, float *out, int x0,       \
                                      int x1)                                                                          \
    {                                                                                                                  \
        scaledLaplacianIn(row, stride, sigma2, out, x0, x1);                                                           \
    }                                                                                                                  \
    target void name##NoiseBins(const float *c, std::ptrdiff_t w, int count, int *bins)                               \
    {                                                                                                                  \
        noiseBinsIn(c, w, count, bins);                                                                                \
    }                                                                                                                  \
    target void name##MarkPeaks(const float *row, std::ptrdiff_t stride, int count, float least, std::uint8_t *marks) \
    {                                                                                                                  \
        markPeaksIn(row, stride, count, least, marks);                                                                 \
    }                                                                                                                  \
    target void name##MarkTroughs(const float *row, std::ptrdiff_t stride, int count, float least,                    \
                                  std::uint8_t *marks)                                                                 \
    {                                                                                                                  \
        markTroughsIn(row, stride, count, least, marks);                                                               \
    }                                                                                                                  \
    constexpr FilterKernels name##Kernels{name##WeightedSum, name##ScaledLaplacian, name##NoiseBins, name##MarkPeaks, \
                                          name##MarkTroughs};

typedef float FourFloats __attribute__((vector_size(16)));
#if defined(__x86_64__)
typedef float EightFloats __attribute__((vector_size(32)));
typedef float SixteenFloats __attribute__((vector_size(64)));
SPOTRA_FILTER_KERNELS(avx512, __attribute__((target("avx512f"))), SixteenFloats)
SPOTRA_FILTER_KERNELS(avx2, __attribute__((target("avx2"))), EightFloats)
#endif
// SSE2 on x86-64, whose baseline it is; whatever the compiler targets elsewhere.
SPOTRA_FILTER_KERNELS(baseline, , FourFloats)
#undef SPOTRA_FILTER_KERNELS

// The paths this build has, widest first, with the test of whether the processor runs each.
struct KernelPath {
    DetectorCodePath path;
    const FilterKernels *kernels;
    bool (*runs)();
};
const KernelPath KernelPaths[] = {
#if defined(__x86_64__)
    {DetectorCodePath::Avx512, &avx512Kernels, [] { return bool(__builtin_cpu_supports("avx512f")); }},
    {DetectorCodePath::Avx2, &avx2Kernels, [] { return bool(__builtin_cpu_supports("avx2")); }},
    {DetectorCodePath::Sse2, &baselineKernels, [] { return true; }},
#else
    {DetectorCodePath::Plain, &baselineKernels, [] { return true; }},
#endif
};

const KernelPath *widestPath()
{
    for (const KernelPath &p : KernelPaths)
        if (p.runs())
            return &p;
    return &KernelPaths[std::size(KernelPaths) - 1];
}

std::atomic<const KernelPath *> chosenPath{widestPath()};

const FilterKernels &kernels()
{
    return *chosenPath.load(std::memory_order_relaxed)->kernels;
}

void weightedSum(const float *first, std::ptrdiff_t step, const float *k, int taps, float *out, int x0, int x1)
{
    kernels().weightedSum(first, step, k, taps, out, x0, x1);
}

void scaledLaplacian(const float *row, std::ptrdiff_t stride, float sigma2, float *out, int x0, int x1)
{
    kernels().scaledLaplacian(row, stride, sigma2, out, x0, x1);
}

void noiseBins(const float *c, std::ptrdiff_t w, int count, int *bins)
{
    kernels().noiseBins(c, w, count, bins);
}

void markPeaks(const float *row, std::ptrdiff_t stride, int count, float least, std::uint8_t *marks)
{
    kernels().markPeaks(row, stride, count, least, marks);
}

void markTroughs(const float *row, std::ptrdiff_t stride, int count, float least, std::uint8_t *marks)
{
    kernels().markTroughs(row, stride, count, least, marks);
}

// A raster of floats that grows as needed and is never cleared: every pixel a filter reads was
// written before by the same tile's pass.
class FloatRaster {
public:
    float *reserve(size_t count)
    {
        if (count > m_capacity) {
            m_data.reset();
            m_data.reset(new float[count]);
            m_capacity = count;
        }
        return m_data.get();
    }

    float *data() const { return m_data.get(); }
    size_t bytes() const { return m_capacity * sizeof(float); }

private:
    std::unique_ptr<float[]> m_data;
    size_t m_capacity = 0;
};

// One grey byte a pixel of the area, in the channel, inverted for dark objects.
std::vector<std::uint8_t> greyChannel(const QImage &picture, QRect area, PictureChannel channel, bool invert)
{
    QImage converted;
    const QImage *src = &picture;
    switch (picture.format()) {
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_Grayscale8:
        break;
    default:
        converted = picture.copy(area).convertToFormat(QImage::Format_RGB888);
        src = &converted;
        area.moveTopLeft(QPoint(0, 0));
        break;
    }
    const int w = area.width();
    const int h = area.height();
    std::vector<std::uint8_t> grey(size_t(w) * size_t(h));
    const std::uint8_t flip = invert ? 0xFF : 0;
    for (int y = 0; y < h; ++y) {
        std::uint8_t *out = grey.data() + size_t(y) * w;
        const uchar *line = src->constScanLine(area.y() + y);
        const auto pick = [&](int r, int g, int b) -> std::uint8_t {
            switch (channel) {
            case PictureChannel::Red: return std::uint8_t(r);
            case PictureChannel::Green: return std::uint8_t(g);
            case PictureChannel::Blue: return std::uint8_t(b);
            case PictureChannel::Brightness: break;
            }
            return std::uint8_t((77 * r + 150 * g + 29 * b + 128) >> 8);
        };
        switch (src->format()) {
        case QImage::Format_RGB888: {
            const uchar *p = line + 3 * area.x();
            for (int x = 0; x < w; ++x, p += 3)
                out[x] = pick(p[0], p[1], p[2]) ^ flip;
            break;
        }
        case QImage::Format_Grayscale8:
            for (int x = 0; x < w; ++x)
                out[x] = line[area.x() + x] ^ flip;
            break;
        default: {
            const QRgb *p = reinterpret_cast<const QRgb *>(line) + area.x();
            for (int x = 0; x < w; ++x)
                out[x] = pick(qRed(p[x]), qGreen(p[x]), qBlue(p[x])) ^ flip;
            break;
        }
        }
    }
    return grey;
}

// The rasters of one worker.
struct TileRasters {
    FloatRaster first, second, across;
    std::array<FloatRaster, 3> response;

    size_t bytes() const
    {
        size_t n = first.bytes() + second.bytes() + across.bytes();
        for (const auto &r : response)
            n += r.bytes();
        return n;
    }
};

} // namespace

struct DetectionBuffers::Pool {
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<TileRasters>> idle;
};

namespace {

// A worker's rasters: the idle ones of the buffers if there are, new ones otherwise; given back
// to the buffers when done, as long as they keep fewer than MaxWorkers.
class BorrowedRasters {
public:
    explicit BorrowedRasters(DetectionBuffers *buffers) : m_buffers(buffers)
    {
        if (m_buffers) {
            const std::lock_guard lock(m_buffers->pool().mutex);
            auto &idle = m_buffers->pool().idle;
            if (!idle.empty()) {
                m_rasters = std::move(idle.back());
                idle.pop_back();
            }
        }
        if (!m_rasters)
            m_rasters = std::make_unique<TileRasters>();
    }

    ~BorrowedRasters()
    {
        if (!m_buffers)
            return;
        const std::lock_guard lock(m_buffers->pool().mutex);
        auto &idle = m_buffers->pool().idle;
        if (idle.size() < size_t(MaxWorkers))
            idle.push_back(std::move(m_rasters));
    }

    BorrowedRasters(const BorrowedRasters &) = delete;
    BorrowedRasters &operator=(const BorrowedRasters &) = delete;

    TileRasters &operator*() const { return *m_rasters; }
    TileRasters *operator->() const { return m_rasters.get(); }

private:
    DetectionBuffers *m_buffers;
    std::unique_ptr<TileRasters> m_rasters;
};

// The work of one thread: the filters of one tile at a time, in rasters it keeps between tiles.
// A tile's rasters hold its core with `margin` working pixels around it; each scale is computed
// only as far around the core as the plan says it is read.
class TileFilter {
public:
    TileFilter(const Plan &plan, const std::uint8_t *grey, int greyWidth, int greyHeight, DetectionBuffers *buffers)
        : m_rasters(buffers), m_plan(plan), m_grey(grey), m_greyWidth(greyWidth), m_greyHeight(greyHeight),
          m_workWidth((greyWidth + plan.factor - 1) / plan.factor),
          m_workHeight((greyHeight + plan.factor - 1) / plan.factor)
    {
    }

    // Finds the maxima in the core [x0, x1) x [y0, y1) of working pixels; counts the noise of its
    // working pixels into the histogram.
    void run(int x0, int y0, int x1, int y1, std::vector<Candidate> &found, std::vector<std::uint32_t> &histogram)
    {
        const int m = m_plan.margin;
        m_coreWidth = x1 - x0;
        m_coreHeight = y1 - y0;
        m_w = m_coreWidth + 2 * m;
        m_h = m_coreHeight + 2 * m;
        const size_t n = size_t(m_w) * m_h;
        float *from = m_rasters->first.reserve(n);
        float *to = m_rasters->second.reserve(n);
        float *across = m_rasters->across.reserve(n);
        for (auto &r : m_rasters->response)
            r.reserve(n);
        fillSource(from, x0 - m, y0 - m);
        countPixelNoise(from, x0, y0, x1, y1, histogram);

        for (int s = 0; s < ScaleCount; ++s) {
            // Blur `from` into `to`: rows first, over the rows the columns then read.
            const int e = m_plan.blurReach[s];
            const int r = m_plan.taps(s);
            const float *k = m_plan.kernels[s].data();
            const int taps = 2 * r + 1;
            const int left = m - e, right = m + m_coreWidth + e;
            for (int y = m - e - r; y < m + m_coreHeight + e + r; ++y)
                weightedSum(from + size_t(y) * m_w - r, 1, k, taps, across + size_t(y) * m_w, left, right);
            for (int y = m - e; y < m + m_coreHeight + e; ++y)
                weightedSum(across + size_t(y - r) * m_w, m_w, k, taps, to + size_t(y) * m_w, left, right);

            const int reach = m_plan.responseReach[s];
            const float sigma2 = m_plan.sigma[s] * m_plan.sigma[s];
            float *response = responseOf(s);
            for (int y = m - reach; y < m + m_coreHeight + reach; ++y)
                scaledLaplacian(to + size_t(y) * m_w, m_w, sigma2, response + size_t(y) * m_w, m - reach,
                                m + m_coreWidth + reach);
            if (s > 0)
                collectMaxima(s - 1, x0, y0, found);
            std::swap(from, to); // the next scale starts from this one
        }
        collectMaxima(ScaleCount - 1, x0, y0, found);
    }

private:
    // The three latest scales' responses, in turn.
    float *responseOf(int s) const { return m_rasters->response[size_t(s % 3)].data(); }

    // The working pixels of the tile from (left, top), mirrored beyond the area's edges
    // (... 1 0 | 0 1 ...), so an object cut by the edge near its middle shows whole.
    void fillSource(float *source, int left, int top)
    {
        for (int y = 0; y < m_h; ++y) {
            float *out = source + size_t(y) * m_w;
            const int wy = top + y;
            if (wy >= 0 && wy < m_workHeight) {
                extendedRow(wy, left, out);
                continue;
            }
            extendedRow(std::clamp(wy < 0 ? -wy - 1 : 2 * m_workHeight - wy - 1, 0, m_workHeight - 1), left, out);
        }
    }

    void extendedRow(int wy, int left, float *out)
    {
        const int inside0 = std::clamp(-left, 0, m_w);
        const int inside1 = std::clamp(m_workWidth - left, inside0, m_w);
        const auto mirrored = [&](int x) {
            const int wx = left + x;
            return workingPixel(std::clamp(wx < 0 ? -wx - 1 : 2 * m_workWidth - wx - 1, 0, m_workWidth - 1), wy);
        };
        for (int x = 0; x < inside0; ++x)
            out[x] = mirrored(x);
        if (m_plan.factor == 1) {
            const std::uint8_t *row = m_grey + size_t(wy) * m_greyWidth + left;
            for (int x = inside0; x < inside1; ++x)
                out[x] = row[x];
        } else {
            for (int x = inside0; x < inside1; ++x)
                out[x] = workingPixel(left + x, wy);
        }
        for (int x = inside1; x < m_w; ++x)
            out[x] = mirrored(x);
    }

    // The mean of the grey block a working pixel spans; a block cut by the area's edge is the mean
    // of what lies inside.
    float workingPixel(int wx, int wy) const
    {
        const int f = m_plan.factor;
        if (f == 1)
            return m_grey[size_t(wy) * m_greyWidth + wx];
        const int x0 = wx * f, x1 = std::min(x0 + f, m_greyWidth);
        const int y0 = wy * f, y1 = std::min(y0 + f, m_greyHeight);
        int sum = 0;
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t *row = m_grey + size_t(y) * m_greyWidth;
            for (int x = x0; x < x1; ++x)
                sum += row[x];
        }
        return float(sum) / float((x1 - x0) * (y1 - y0));
    }

    // |I * N| / 6 for the core's working pixels, N the 3 x 3 mask (1 -2 1, -2 4 -2, 1 -2 1) that
    // cancels any plane or ramp: where the picture is smooth, noise alone, in units of its
    // standard deviation per pixel.
    void countPixelNoise(const float *source, int x0, int y0, int x1, int y1, std::vector<std::uint32_t> &histogram)
    {
        const int m = m_plan.margin;
        m_bins.resize(size_t(x1 - x0));
        for (int y = y0; y < y1; ++y) {
            noiseBins(source + size_t(y - y0 + m) * m_w + m, m_w, x1 - x0, m_bins.data());
            for (int bin : m_bins)
                ++histogram[size_t(bin)];
        }
    }

    // The maxima of scale s in the core, whose origin is (x0, y0) in working pixels; the responses
    // of the scales beside it are at hand.
    void collectMaxima(int s, int x0, int y0, std::vector<Candidate> &found)
    {
        const int m = m_plan.margin;
        const float f = float(m_plan.factor);
        const float half = (f - 1.0f) * 0.5f;
        const float *response = responseOf(s);
        m_marks.resize(size_t(m_coreWidth));
        m_troughs.resize(size_t(m_coreWidth));
        for (int y = 0; y < m_coreHeight; ++y) {
            const size_t rowStart = size_t(y + m) * m_w + m;
            const float *row = response + rowStart;
            // The area's edges leave out the neighbours beyond them, which the marks do not: there
            // every pixel strong enough gets the full test.
            markPeaks(row, m_w, m_coreWidth, LeastResponse, m_marks.data());
            const int wy = y0 + y;
            collectTroughs(s, row, rowStart, x0, wy, found);
            if (wy == 0 || wy == m_workHeight - 1) {
                for (int x = 0; x < m_coreWidth; ++x)
                    m_marks[size_t(x)] = row[x] >= LeastResponse;
            } else {
                if (x0 == 0)
                    m_marks.front() = row[0] >= LeastResponse;
                if (x0 + m_coreWidth == m_workWidth)
                    m_marks.back() = row[m_coreWidth - 1] >= LeastResponse;
            }
            for (int x = 0; x < m_coreWidth; ++x) {
                if (!m_marks[size_t(x)])
                    continue;
                const float v = row[x];
                if (!isMaximum(s, rowStart + x, v, x0 + x, wy) || isEdgeStrip(s, rowStart + x, x0 + x, wy) ||
                    isRidge(s, rowStart + x))
                    continue;
                found.push_back({v, (x0 + x) * f + half, wy * f + half, std::uint8_t(s)});
            }
        }
    }

    // Whether a maximum within a scale's width of the area's edge is the mirror image of a strip
    // along the edge rather than an object: the response's curvature along the edge, taken over
    // the scale's own width, is less than 1/EdgeCurvatureRatio of the curvature across it. The
    // crest of a ground sloping up to the edge is such a strip, and so is the sliver of an
    // object that lies almost wholly outside; an object cut near its middle shows as round.
    bool isEdgeStrip(int s, size_t at, int wx, int wy) const
    {
        const int h = m_plan.curveSpan[s];
        const bool nearSide = wx < h || wx >= m_workWidth - h;
        const bool nearTopOrBottom = wy < h || wy >= m_workHeight - h;
        if (!nearSide && !nearTopOrBottom)
            return false;
        const std::ptrdiff_t v = std::ptrdiff_t(h) * m_w;
        const float *c = responseOf(s) + at;
        const double dxx = double(c[h]) + c[-h] - 2.0 * c[0];
        const double dyy = double(c[v]) + c[-v] - 2.0 * c[0];
        const auto flatAlong = [](double along, double across) {
            return along >= 0 || -along * EdgeCurvatureRatio < std::fabs(across);
        };
        return (nearTopOrBottom && flatAlong(dxx, dyy)) || (nearSide && flatAlong(dyy, dxx));
    }

    // The dark blobs of scale s along a row of the core, with their (negative) responses: the
    // troughs of the response that are minima in position and scale and pass the ridge test.
    // Troughs at the area's edge are left out.
    void collectTroughs(int s, const float *row, size_t rowStart, int x0, int wy, std::vector<Candidate> &found)
    {
        const float f = float(m_plan.factor);
        const float half = (f - 1.0f) * 0.5f;
        if (wy == 0 || wy == m_workHeight - 1)
            return;
        markTroughs(row, m_w, m_coreWidth, LeastDarkDepth, m_troughs.data());
        for (int x = 0; x < m_coreWidth; ++x) {
            if (!m_troughs[size_t(x)] || x0 + x == 0 || x0 + x == m_workWidth - 1)
                continue;
            const float v = row[x];
            bool lowest = true;
            for (int t = std::max(0, s - 1); t <= std::min(ScaleCount - 1, s + 1) && lowest; ++t) {
                const float *c = responseOf(t) + rowStart + x;
                for (int dy = -1; dy <= 1 && lowest; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (c[std::ptrdiff_t(dy) * m_w + dx] < v) {
                            lowest = false;
                            break;
                        }
            }
            if (!lowest || isRidge(s, rowStart + x))
                continue;
            found.push_back({v, (x0 + x) * f + half, wy * f + half, std::uint8_t(s)});
        }
    }

    // Whether the response at a maximum curves much less along one direction than across it, or
    // not downwards along every one: a ridge, an edge or a saddle rather than a blob.
    bool isRidge(int s, size_t at) const
    {
        const int h = m_plan.curveSpan[s];
        const std::ptrdiff_t v = std::ptrdiff_t(h) * m_w;
        const float *c = responseOf(s) + at;
        const double dxx = double(c[h]) + c[-h] - 2.0 * c[0];
        const double dyy = double(c[v]) + c[-v] - 2.0 * c[0];
        const double dxy = (double(c[v + h]) + c[-v - h] - c[v - h] - c[-v + h]) / 4.0;
        const double trace = dxx + dyy, det = dxx * dyy - dxy * dxy;
        return det <= 0 || trace * trace * RidgeRatio >= det * (RidgeRatio + 1) * (RidgeRatio + 1);
    }

    // Whether no neighbour in position and scale is stronger; neighbours beyond the area's edge
    // are its mirror image and are left out.
    bool isMaximum(int s, size_t at, float v, int wx, int wy) const
    {
        const int left = wx > 0 ? -1 : 0, right = wx + 1 < m_workWidth ? 1 : 0;
        const int up = wy > 0 ? -1 : 0, down = wy + 1 < m_workHeight ? 1 : 0;
        for (int t = std::max(0, s - 1); t <= std::min(ScaleCount - 1, s + 1); ++t) {
            const float *c = responseOf(t) + at;
            for (int dy = up; dy <= down; ++dy)
                for (int dx = left; dx <= right; ++dx)
                    if (c[std::ptrdiff_t(dy) * m_w + dx] > v)
                        return false;
        }
        return true;
    }

    BorrowedRasters m_rasters;
    const Plan &m_plan;
    const std::uint8_t *m_grey;
    int m_greyWidth;
    int m_greyHeight;
    int m_workWidth;
    int m_workHeight;
    int m_coreWidth = 0;
    int m_coreHeight = 0;
    int m_w = 0;
    int m_h = 0;
    std::vector<int> m_bins;
    std::vector<std::uint8_t> m_marks;
    std::vector<std::uint8_t> m_troughs;
};

// The noise width per working pixel: 1.4826 x the median of the histogram of |I * N| / 6, robust
// to the edges of objects, which are few pixels of the picture however crowded it is.
double noiseWidth(const std::vector<std::uint32_t> &histogram)
{
    std::uint64_t total = 0;
    for (auto c : histogram)
        total += c;
    if (total == 0)
        return 0;
    std::uint64_t seen = 0;
    for (size_t i = 0; i < histogram.size(); ++i) {
        seen += histogram[i];
        if (2 * seen >= total)
            return 1.4826 * (double(i) + 0.5) / HistogramSteps;
    }
    return 1.4826 * 256.0;
}

// The strength below which the grain of a textured ground lies: the least response above which
// the dark blobs (which only grain makes, as many and as strong as its bright ones) stay fewer
// than DarkBlobShare of the bright maxima, give or take LeastDarkBlobs; 0 where they always do.
double grainStrength(const std::uint32_t *dark, const std::uint32_t *bright)
{
    double darkAbove = 0, brightAbove = 0;
    for (int i = HistogramBins - 1; i >= 0; --i) {
        darkAbove += dark[i];
        brightAbove += bright[i];
        if (darkAbove > DarkBlobShare * brightAbove + LeastDarkBlobs)
            return double(i + 1) / HistogramSteps;
    }
    return 0;
}

// The grey of the area, read as the mean of boxes a few pixels wide (at most 5 x 5 taps) along
// the line between two points, for the dip between two maxima.
class SeamProbe {
public:
    SeamProbe(const std::vector<std::uint8_t> &grey, int width, int height, double boxSide)
        : m_grey(grey), m_width(width), m_height(height), m_half(std::max(0, int(std::lround(boxSide / 2)))),
          m_step(std::max(1, (2 * m_half + 1) / 5))
    {
    }

    // How far the grey falls along the line from a to b below the lower of its two ends.
    double dip(QPointF a, QPointF b) const
    {
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const int steps = std::clamp(int(std::ceil(length)), 1, 32);
        double lowest = 1e9, ends = 1e9;
        for (int i = 0; i <= steps; ++i) {
            const QPointF at = a + (b - a) * (double(i) / steps);
            const double v = boxMean(int(std::lround(at.x())), int(std::lround(at.y())));
            lowest = std::min(lowest, v);
            if (i == 0 || i == steps)
                ends = std::min(ends, v);
        }
        return ends - lowest;
    }

private:
    double boxMean(int cx, int cy) const
    {
        int sum = 0, count = 0;
        for (int y = cy - m_half; y <= cy + m_half; y += m_step) {
            const int yy = std::clamp(y, 0, m_height - 1);
            for (int x = cx - m_half; x <= cx + m_half; x += m_step) {
                sum += m_grey[size_t(yy) * m_width + std::clamp(x, 0, m_width - 1)];
                ++count;
            }
        }
        return double(sum) / count;
    }

    const std::vector<std::uint8_t> &m_grey;
    int m_width;
    int m_height;
    int m_half;
    int m_step;
};

// What a maximum near the area's edge shows in the pixels inside the area alone. The mirror at the
// edge makes a blob of a ground that rises towards the edge, and of the end of a band along it;
// an object cut by the edge shows itself inside. The ground is a plane fitted to the inside part
// of the ring around the blob (then again to the ring's pixels not far above that plane: the
// ground between neighbours), which follows shading; the blob's contrast is how far the inside
// part of its disc stands above that ground, and above the strips beside it along each edge it
// lies near (a band's end has the band there, an object cut by the edge has the ground).
class InsideContrast {
public:
    InsideContrast(const std::vector<std::uint8_t> &grey, int width, int height)
        : m_grey(grey), m_width(width), m_height(height)
    {
    }

    // The least contrast of the disc of radius r around c over the ground and over the strips in
    // the directions `along` (unit vectors); nullopt where the ring shows too little of the area.
    std::optional<double> contrast(QPointF c, double r, const std::vector<QPointF> &along) const
    {
        const double inner = RingInner * r, outer = RingOuter * r;
        // At most about 25 x 25 samples, whatever the diameter.
        const int step = std::max(1, int(outer / 12));
        const int x0 = std::max(0, int(std::floor(c.x() - outer))), x1 = std::min(m_width - 1, int(std::ceil(c.x() + outer)));
        const int y0 = std::max(0, int(std::floor(c.y() - outer))), y1 = std::min(m_height - 1, int(std::ceil(c.y() + outer)));
        std::vector<Sample> ring, disc;
        for (int y = y0; y <= y1; y += step)
            for (int x = x0; x <= x1; x += step) {
                const double dx = x - c.x(), dy = y - c.y(), d2 = dx * dx + dy * dy;
                const double v = m_grey[size_t(y) * m_width + x];
                if (d2 <= r * r)
                    disc.push_back({dx, dy, v});
                else if (d2 >= inner * inner && d2 <= outer * outer)
                    ring.push_back({dx, dy, v});
            }
        const std::optional<Plane> first = fitPlane(ring);
        if (disc.empty() || !first)
            return std::nullopt;
        double spread = 0;
        for (const Sample &p : ring)
            spread += std::pow(p.v - first->at(p), 2);
        spread = std::sqrt(spread / double(ring.size()));
        std::vector<Sample> ground;
        for (const Sample &p : ring)
            if (p.v - first->at(p) <= spread)
                ground.push_back(p);
        const Plane plane = fitPlane(ground).value_or(*first);

        double sum = 0;
        for (const Sample &p : disc)
            sum += p.v - plane.at(p);
        const double raised = sum / double(disc.size());
        double least = raised;
        for (QPointF t : along) {
            double side = 0;
            int n = 0;
            for (const Sample &p : ring)
                if (p.x * t.x() + p.y * t.y() > 0 && std::fabs(p.x * t.y() - p.y * t.x()) <= r) {
                    side += p.v - plane.at(p);
                    ++n;
                }
            if (n > 0)
                least = std::min(least, raised - side / n);
        }
        return least;
    }

private:
    struct Sample {
        double x, y, v; // x and y from the blob's centre
    };

    struct Plane {
        double a, bx, by;
        double at(const Sample &p) const { return a + bx * p.x + by * p.y; }
    };

    // The least-squares plane through the samples; nullopt for too few or all on a line.
    static std::optional<Plane> fitPlane(const std::vector<Sample> &samples)
    {
        if (samples.size() < 12)
            return std::nullopt;
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0, sv = 0, sxv = 0, syv = 0;
        for (const Sample &p : samples) {
            n += 1;
            sx += p.x;
            sy += p.y;
            sxx += p.x * p.x;
            sxy += p.x * p.y;
            syy += p.y * p.y;
            sv += p.v;
            sxv += p.x * p.v;
            syv += p.y * p.v;
        }
        // The normal equations by Cramer's rule.
        using Matrix = std::array<std::array<double, 3>, 3>;
        const Matrix a{{{n, sx, sy}, {sx, sxx, sxy}, {sy, sxy, syy}}};
        const std::array<double, 3> b{sv, sxv, syv};
        const auto det = [](const Matrix &m) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double d = det(a);
        if (std::fabs(d) <= 1e-9 * n * sxx * syy)
            return std::nullopt;
        std::array<double, 3> solution{};
        for (size_t k = 0; k < 3; ++k) {
            Matrix m = a;
            for (size_t i = 0; i < 3; ++i)
                m[i][k] = b[i];
            solution[k] = det(m) / d;
        }
        return Plane{solution[0], solution[1], solution[2]};
    }

    const std::vector<std::uint8_t> &m_grey;
    int m_width;
    int m_height;
};

// The strongest first; a maximum is dropped when its blob overlaps a stronger kept one and no
// seam parts them. A grid of cells as wide as the largest such distance finds the neighbours.
std::vector<Candidate> keepSeparate(std::vector<Candidate> candidates, const Plan &plan, const SeamProbe &seams)
{
    // Equal responses (a symmetric object's flat top) are taken in reading order, so the result
    // does not hang on how the picture was cut into tiles.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.value != b.value)
            return a.value > b.value;
        if (a.y != b.y)
            return a.y < b.y;
        if (a.x != b.x)
            return a.x < b.x;
        return a.scale < b.scale;
    });
    const double cell = OverlapShare * 2.0 * plan.radius[ScaleCount - 1];
    float maxX = 0, maxY = 0;
    for (const auto &c : candidates) {
        maxX = std::max(maxX, c.x);
        maxY = std::max(maxY, c.y);
    }
    const int cols = int(maxX / cell) + 1;
    const int rows = int(maxY / cell) + 1;
    std::vector<std::vector<int>> grid(size_t(cols) * rows);
    std::vector<Candidate> kept;
    const auto joined = [&](const Candidate &c, const Candidate &o) {
        const double sum = plan.radius[c.scale] + plan.radius[o.scale];
        const double dx = c.x - o.x, dy = c.y - o.y;
        const double d2 = dx * dx + dy * dy;
        if (d2 >= OverlapShare * OverlapShare * sum * sum)
            return false;
        if (d2 < NearShare * NearShare * sum * sum)
            return true;
        // A weaker maximum of a finer scale inside a stronger blob is a part of that object
        // (its grain, a bright spot on it), whatever dips lie between them.
        const double inside = InsideShare * plan.radius[o.scale];
        if (o.scale > c.scale && d2 < inside * inside && c.value <= InsideStrengthShare * o.value)
            return true;
        return seams.dip({c.x, c.y}, {o.x, o.y}) <= DipShare * c.value;
    };
    // The blobs a grain maximum of the finest scale may lie in: every kept maximum, and every
    // coarser one dropped for the stronger maximum it overlaps (its owner: on a large object
    // with a grainy inside, a grain maximum may outshine the object's own blob).
    struct Span {
        Candidate blob;
        int owner;
    };
    std::vector<Span> spans;
    std::vector<std::vector<int>> spanGrid(size_t(cols) * rows);
    const auto addSpan = [&](const Candidate &blob, int owner) {
        spanGrid[size_t(int(blob.y / cell)) * cols + int(blob.x / cell)].push_back(int(spans.size()));
        spans.push_back({blob, owner});
    };
    // The owner of the blob a finest-scale maximum lies in as grain, or -1.
    const auto grainOf = [&](const Candidate &c, int cx, int cy) {
        if (c.scale != 0)
            return -1;
        for (int gy = std::max(0, cy - 1); gy <= std::min(rows - 1, cy + 1); ++gy)
            for (int gx = std::max(0, cx - 1); gx <= std::min(cols - 1, cx + 1); ++gx)
                for (int k : spanGrid[size_t(gy) * cols + gx]) {
                    const Span &span = spans[size_t(k)];
                    const double reach = InsideShare * plan.radius[span.blob.scale];
                    const double dx = c.x - span.blob.x, dy = c.y - span.blob.y;
                    if (span.blob.scale >= GrainSpanScale && dx * dx + dy * dy < reach * reach)
                        return span.owner;
                }
        return -1;
    };
    for (const auto &c : candidates) {
        const int cx = int(c.x / cell);
        const int cy = int(c.y / cell);
        int owner = -1;
        for (int gy = std::max(0, cy - 1); gy <= std::min(rows - 1, cy + 1) && owner < 0; ++gy)
            for (int gx = std::max(0, cx - 1); gx <= std::min(cols - 1, cx + 1) && owner < 0; ++gx)
                for (int k : grid[size_t(gy) * cols + gx])
                    if (joined(c, kept[k])) {
                        owner = k;
                        break;
                    }
        if (owner < 0)
            owner = grainOf(c, cx, cy);
        if (owner >= 0) {
            if (c.scale > kept[size_t(owner)].scale)
                addSpan(c, owner);
            continue;
        }
        grid[size_t(cy) * cols + cx].push_back(int(kept.size()));
        addSpan(c, int(kept.size()));
        kept.push_back(c);
    }
    return kept;
}

} // namespace

DetectionBuffers::DetectionBuffers() : m_pool(std::make_unique<Pool>()) {}

DetectionBuffers::~DetectionBuffers() = default;

size_t DetectionBuffers::heldBytes() const
{
    const std::lock_guard lock(m_pool->mutex);
    size_t n = 0;
    for (const auto &r : m_pool->idle)
        n += r->bytes();
    return n;
}

namespace {
// The detector's messages, in the user's language.
struct ObjectDetector {
    Q_DECLARE_TR_FUNCTIONS(spotra::ObjectDetector)
};
} // namespace

int maxObjectDiameter(QSize picture)
{
    return std::min(picture.width(), picture.height()) / 2;
}

void checkObjectDiameter(int diameter, QSize picture)
{
    const int least = DetectionSettings::MinDiameter;
    const int most = maxObjectDiameter(picture);
    if (diameter >= least && diameter <= most)
        return;
    if (most < least)
        throw AppError(ObjectDetector::tr("The picture is too small to find objects of %1 pixels or more in").arg(least));
    throw AppError(ObjectDetector::tr("The object diameter must be from %1 to %2 pixels").arg(least).arg(most));
}

ObjectPolarity guessObjectPolarity(const QImage &picture, PictureChannel channel)
{
    if (picture.isNull())
        return ObjectPolarity::BrightOnDark;
    // A sample of at most about a million pixels is plenty for the median and the range.
    const QRect whole = picture.rect();
    const int step = std::max(1, int(std::sqrt(double(whole.width()) * whole.height() / 1e6)));
    std::array<std::uint64_t, 256> counts{};
    std::uint64_t total = 0;
    for (int y = 0; y < whole.height(); y += step) {
        const auto row = greyChannel(picture, QRect(0, y, whole.width(), 1), channel, false);
        for (size_t x = 0; x < row.size(); x += size_t(step)) {
            ++counts[row[x]];
            ++total;
        }
    }
    const auto quantile = [&](double q) {
        std::uint64_t seen = 0;
        for (int v = 0; v < 256; ++v)
            if ((seen += counts[v]) >= std::uint64_t(std::ceil(q * double(total))))
                return v;
        return 255;
    };
    const int low = quantile(0.01), median = quantile(0.5), high = quantile(0.99);
    return 2 * median <= low + high ? ObjectPolarity::BrightOnDark : ObjectPolarity::DarkOnBright;
}

std::vector<QPoint> detectObjects(const QImage &picture, const DetectionSettings &settings, QRect area,
                                  const DetectionControl &control)
{
    checkObjectDiameter(settings.diameter, picture.size());
    area = area.isNull() ? picture.rect() : area.intersected(picture.rect());
    if (area.isEmpty())
        return {};

    const Plan plan = makePlan(settings.diameter);
    const std::vector<std::uint8_t> grey =
        greyChannel(picture, area, settings.channel, settings.objects == ObjectPolarity::DarkOnBright);
    const int workWidth = (area.width() + plan.factor - 1) / plan.factor;
    const int workHeight = (area.height() + plan.factor - 1) / plan.factor;
    const int workers = std::clamp(workerLimit(), 1, MaxWorkers);
    const Tiling tiling = chooseTiling(workWidth, workHeight, plan.margin, workers);
    const int tileCols = tiling.cols;
    const int tiles = tiling.cols * tiling.rows;
    const int threads = std::min(workers, tiles);

    std::vector<std::vector<Candidate>> found(static_cast<size_t>(tiles));
    std::vector<std::vector<std::uint32_t>> histograms(static_cast<size_t>(threads), std::vector<std::uint32_t>(HistogramBins));
    std::vector<std::unique_ptr<TileFilter>> filters;
    for (int t = 0; t < threads; ++t)
        filters.push_back(std::make_unique<TileFilter>(plan, grey.data(), area.width(), area.height(), control.buffers));
    std::atomic<int> done{0};
    parallelFor(tiles, threads, [&](int worker, int tile) {
        if (control.cancelled())
            return;
        const int tx = tile % tileCols, ty = tile / tileCols;
        filters[worker]->run(tx * tiling.coreWidth, ty * tiling.coreHeight,
                             std::min(workWidth, (tx + 1) * tiling.coreWidth),
                             std::min(workHeight, (ty + 1) * tiling.coreHeight), found[tile], histograms[worker]);
        const int finished = ++done;
        if (control.progress)
            control.progress(finished, tiles);
    });
    filters.clear();
    if (control.cancelled())
        return {};

    for (int t = 1; t < threads; ++t)
        for (int i = 0; i < HistogramBins; ++i)
            histograms[0][i] += histograms[t][i];
    const double loosening = std::pow(2.0, (DetectionSettings::DefaultSensitivity -
                                             std::clamp(settings.sensitivity, DetectionSettings::MinSensitivity,
                                                        DetectionSettings::MaxSensitivity)) / 25.0);
    const double samples = std::max(2.0, double(workWidth) * workHeight /
                                             (double(plan.sigma[0]) * plan.sigma[0]));
    // The finest scale's response to noise of width n per working pixel is n / (sigma sqrt(2 pi)).
    const double responseNoise = noiseWidth(histograms[0]) / (double(plan.sigma[0]) * std::sqrt(2.0 * M_PI));
    const double noiseFloor = std::sqrt(2.0 * std::log(samples)) * loosening * responseNoise;

    // Each scale's floor: the noise's, or the grain's on a textured ground (see DarkBlobShare).
    // Dark blobs beside a bright maximum at least as strong are an object's ring or the gap
    // between touching objects, and are not counted. (Found holds the dark blobs' troughs as
    // negative values.)
    std::vector<std::uint32_t> bright(size_t(ScaleCount) * HistogramBins), dark(size_t(ScaleCount) * HistogramBins);
    {
        std::vector<Candidate> strong;
        for (const auto &tileFound : found)
            for (const auto &c : tileFound)
                if (c.value > noiseFloor) {
                    ++bright[size_t(c.scale) * HistogramBins + size_t(std::min(HistogramBins - 1, int(c.value * HistogramSteps)))];
                    strong.push_back(c);
                }
        const double cell = BetweenReach * 2.0 * plan.radius[ScaleCount - 1];
        const int cols = int(area.width() / cell) + 1, rows = int(area.height() / cell) + 1;
        std::vector<std::vector<int>> grid(size_t(cols) * rows);
        for (int i = 0; i < int(strong.size()); ++i)
            grid[size_t(int(strong[i].y / cell)) * cols + int(strong[i].x / cell)].push_back(i);
        std::vector<QPointF> around; // the directions of the much stronger maxima near a dark blob
        for (const auto &tileFound : found)
            for (const auto &c : tileFound) {
                if (c.value >= -noiseFloor)
                    continue;
                const int cx = int(c.x / cell), cy = int(c.y / cell);
                bool ring = false;
                around.clear();
                for (int gy = std::max(0, cy - 1); gy <= std::min(rows - 1, cy + 1) && !ring; ++gy)
                    for (int gx = std::max(0, cx - 1); gx <= std::min(cols - 1, cx + 1) && !ring; ++gx)
                        for (int k : grid[size_t(gy) * cols + gx]) {
                            const Candidate &b = strong[size_t(k)];
                            const double reach = plan.radius[b.scale] + plan.radius[c.scale];
                            const double d2 = (b.x - c.x) * (b.x - c.x) + (b.y - c.y) * (b.y - c.y);
                            if (b.value >= -c.value && d2 < reach * reach) {
                                ring = true;
                                break;
                            }
                            if (b.value >= -c.value * BetweenStrength && d2 < BetweenReach * BetweenReach * reach * reach)
                                around.push_back(QPointF(b.x - c.x, b.y - c.y) / std::sqrt(std::max(1e-6, d2)));
                        }
                for (size_t i = 0; i < around.size() && !ring; ++i)
                    for (size_t j = i + 1; j < around.size() && !ring; ++j)
                        ring = QPointF::dotProduct(around[i], around[j]) < BetweenCosine;
                if (!ring)
                    ++dark[size_t(c.scale) * HistogramBins + size_t(std::min(HistogramBins - 1, int(-c.value * HistogramSteps)))];
            }
    }
    std::array<double, ScaleCount> floors{}, grain{};
    for (int s = 0; s < ScaleCount; ++s) {
        std::vector<std::uint32_t> d(HistogramBins), b(HistogramBins);
        for (int t = std::max(0, s - 1); t <= std::min(ScaleCount - 1, s + 1); ++t)
            for (int i = 0; i < HistogramBins; ++i) {
                d[i] += dark[size_t(t) * HistogramBins + i];
                b[i] += bright[size_t(t) * HistogramBins + i];
            }
        grain[s] = grainStrength(d.data(), b.data());
    }
    // A grain far weaker than the typical object is not a textured ground but the gaps of a
    // crowded picture: it leaves the floor to the noise. The typical object here: the response
    // TypicalPercentile of the way up among the maxima that clear the floors.
    {
        std::vector<float> values;
        for (const auto &tileFound : found)
            for (const auto &c : tileFound)
                if (c.value > std::max(noiseFloor, grain[c.scale]))
                    values.push_back(c.value);
        const double typical = [&] {
            if (values.empty())
                return 0.0;
            const auto at = values.begin() + std::ptrdiff_t(std::floor(TypicalPercentile * double(values.size() - 1)));
            std::nth_element(values.begin(), at, values.end());
            return double(*at);
        }();
        for (int s = 0; s < ScaleCount; ++s)
            floors[s] = grain[s] >= LeastGrainShare * typical ? std::max(noiseFloor, loosening * grain[s]) : noiseFloor;
    }

    std::vector<Candidate> candidates;
    // A maximum near the area's edge must show itself inside it (see InsideContrast).
    const InsideContrast inside(grey, area.width(), area.height());
    const auto madeByTheEdge = [&](const Candidate &c) {
        const double r = plan.radius[c.scale];
        const double near = EdgeReach * r;
        if (c.x >= near && c.y >= near && c.x <= area.width() - 1 - near && c.y <= area.height() - 1 - near)
            return false;
        std::vector<QPointF> along;
        if (c.x < r || c.x > area.width() - 1 - r)
            along.insert(along.end(), {QPointF(0, 1), QPointF(0, -1)});
        if (c.y < r || c.y > area.height() - 1 - r)
            along.insert(along.end(), {QPointF(1, 0), QPointF(-1, 0)});
        const std::optional<double> contrast = inside.contrast({c.x, c.y}, r, along);
        return contrast && *contrast < EdgeContrastShare * DiscContrastPerResponse * c.value;
    };
    for (auto &tileFound : found) {
        for (const auto &c : tileFound)
            if (c.value > floors[c.scale] && c.value > 0 && !madeByTheEdge(c))
                candidates.push_back(c);
        std::vector<Candidate>().swap(tileFound);
    }
    // The seam is looked for in boxes as wide as the finest scale's sigma.
    const SeamProbe seams(grey, area.width(), area.height(), double(plan.sigma[0]) * plan.factor);
    std::vector<Candidate> kept = keepSeparate(std::move(candidates), plan, seams);

    if (kept.empty())
        return {};
    // kept is strongest first: the typical strong object lies TypicalPercentile of the way up.
    const size_t typicalIndex = size_t(std::floor((1.0 - TypicalPercentile) * double(kept.size() - 1)));
    const double threshold = std::max({noiseFloor, StrengthShare * loosening * kept[typicalIndex].value,
                                       double(LeastResponse)});

    // Within a blob's radius of the area's edge the mirror shows the filters some pixels twice,
    // which makes noise respond up to sqrt 2 times as strongly (twice in a corner).
    const auto edgeNoiseFactor = [&](const Candidate &c) {
        const double r = plan.radius[c.scale];
        const bool side = c.x < r || c.x > area.width() - 1 - r;
        const bool topOrBottom = c.y < r || c.y > area.height() - 1 - r;
        return (side ? M_SQRT2 : 1.0) * (topOrBottom ? M_SQRT2 : 1.0);
    };
    std::vector<QPoint> centres;
    for (const auto &c : kept) {
        if (c.value <= threshold)
            break;
        if (c.value <= noiseFloor * edgeNoiseFactor(c))
            continue;
        centres.emplace_back(area.x() + std::min(int(std::lround(c.x)), area.width() - 1),
                             area.y() + std::min(int(std::lround(c.y)), area.height() - 1));
    }
    return centres;
}

DetectorCodePath detectorCodePath()
{
    return chosenPath.load()->path;
}

QString detectorCodePathName(DetectorCodePath path)
{
    switch (path) {
    case DetectorCodePath::Avx512:
        return QStringLiteral("avx512");
    case DetectorCodePath::Avx2:
        return QStringLiteral("avx2");
    case DetectorCodePath::Sse2:
        return QStringLiteral("sse2");
    case DetectorCodePath::Plain:
        break;
    }
    return QStringLiteral("plain");
}

std::optional<DetectorCodePath> detectorCodePathNamed(const QString &name)
{
    for (DetectorCodePath path : {DetectorCodePath::Avx512, DetectorCodePath::Avx2, DetectorCodePath::Sse2, DetectorCodePath::Plain})
        if (detectorCodePathName(path) == name)
            return path;
    return std::nullopt;
}

bool useDetectorCodePath(DetectorCodePath path)
{
    for (const KernelPath &p : KernelPaths)
        if (p.path == path && p.runs()) {
            chosenPath.store(&p);
            return true;
        }
    return false;
}

} // namespace spotra
