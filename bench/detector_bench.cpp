// The object detector: a 24 MP picture of nucleus-like objects 20 pixels across against
// scikit-image's blob_log on the same picture with the same scales in the same run, the preview
// of a 1600 x 1000 view, the extra memory, and the quality on the development pictures.

#include "bench_support.h"
#include "support/detection_set.h"

#include "analysis/count_comparison.h"
#include "analysis/object_detector.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <optional>
#include <ctime>
#include <random>
#include <string_view>

using namespace spotra;
using namespace spotra::bench;

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int Diameter = 20;

struct NucleiPicture {
    QImage picture;
    std::vector<QPoint> centres;
};

// Oval objects of about Diameter across, of random brightness and orientation, on a lattice with
// jitter (some touch), on a ground that rises across the picture, with grain.
const NucleiPicture &nucleiPicture()
{
    static const NucleiPicture made = [] {
        NucleiPicture n;
        n.picture = QImage(Width, Height, QImage::Format_RGB888);
        for (int y = 0; y < Height; ++y) {
            uchar *p = n.picture.scanLine(y);
            for (int x = 0; x < Width; ++x, p += 3) {
                const int grain = int(hash2(std::uint32_t(x), std::uint32_t(y)) & 15) - 8;
                p[0] = p[1] = p[2] = clampByte(20 + 30 * x / Width + 20 * y / Height + grain);
            }
        }
        std::mt19937 rng(21);
        std::uniform_real_distribution<double> jitter(-5, 5), unit(0, 1);
        for (int cy = 20; cy < Height - 10; cy += 28)
            for (int cx = 20; cx < Width - 10; cx += 28) {
                const double x0 = cx + jitter(rng), y0 = cy + jitter(rng);
                const double a = Diameter / 2.0 * (1.0 + 0.25 * unit(rng)), b = Diameter / 2.0 * (0.8 + 0.2 * unit(rng));
                const double angle = unit(rng) * M_PI, ca = std::cos(angle), sa = std::sin(angle);
                const int bright = 60 + int(120 * unit(rng));
                for (int y = int(y0 - a - 1); y <= int(y0 + a + 1); ++y)
                    for (int x = int(x0 - a - 1); x <= int(x0 + a + 1); ++x) {
                        if (x < 0 || y < 0 || x >= Width || y >= Height)
                            continue;
                        const double u = ((x - x0) * ca + (y - y0) * sa) / a, v = (-(x - x0) * sa + (y - y0) * ca) / b;
                        const double inside = std::clamp((1.0 - std::sqrt(u * u + v * v)) * 4.0, 0.0, 1.0);
                        uchar *p = n.picture.scanLine(y) + 3 * x;
                        p[0] = p[1] = p[2] = clampByte(p[0] + int(bright * inside));
                    }
                n.centres.emplace_back(int(std::lround(x0)), int(std::lround(y0)));
            }
        return n;
    }();
    return made;
}

std::vector<MarkerCentre> asMarkers(const std::vector<QPoint> &points)
{
    std::vector<MarkerCentre> m;
    for (QPoint p : points)
        m.push_back({MarkerClass::R, p.x(), p.y()});
    return m;
}

// CPU time of the whole process (every thread), in seconds: steadier than the wall clock on a
// machine other work shares.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double wallSeconds(const std::function<void()> &fn)
{
    const auto t0 = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// scikit-image's blob_log on the grey of the picture with the detector's scales (sigma from half
// to twice d / (2 sqrt 2), five of them), timed around the call alone; the best of `runs`.
double blobLogSeconds(int runs, int *found, double *cpuSeconds)
{
    static double best = -1;
    static double bestCpu = 0;
    static int count = 0;
    if (best < 0) {
        const QImage &img = nucleiPicture().picture;
        QByteArray grey;
        grey.reserve(Width * Height);
        for (int y = 0; y < Height; ++y) {
            const uchar *p = img.constScanLine(y);
            for (int x = 0; x < Width; ++x)
                grey.append(char(p[3 * x]));
        }
        const QString path = scratchFile("nuclei.grey", grey);
        const double s0 = Diameter / (2.0 * std::sqrt(2.0));
        const QString script = QStringLiteral(
            "import sys, time, numpy as np\n"
            "from skimage.feature import blob_log\n"
            "img = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(%1, %2).astype(np.float64) / 255\n"
            "best = cpu = 1e9\n"
            "for _ in range(%5):\n"
            "    t, c = time.perf_counter(), time.process_time()\n"
            "    blobs = blob_log(img, min_sigma=%3, max_sigma=%4, num_sigma=5, threshold=0.02, exclude_border=False)\n"
            "    best, cpu = min(best, time.perf_counter() - t), min(cpu, time.process_time() - c)\n"
            "print(best, len(blobs), cpu)\n")
                                   .arg(Height)
                                   .arg(Width)
                                   .arg(s0 * 0.5)
                                   .arg(s0 * 2.0)
                                   .arg(runs);
        QString python = QStringLiteral("/usr/bin/python3");
        if (!QFile::exists(python))
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QProcess p;
        p.start(python, {QStringLiteral("-c"), script, path});
        p.waitForFinished(-1);
        const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
        if (p.exitCode() != 0 || out.size() != 3) {
            std::fprintf(stderr, "blob_log reference failed: %s\n", p.readAllStandardError().constData());
            best = 0;
        } else {
            best = out[0].toDouble();
            count = out[1].toInt();
            bestCpu = out[2].toDouble();
        }
    }
    *found = count;
    *cpuSeconds = bestCpu;
    return best;
}

// The whole 24 MP picture against blob_log on it.
void BM_Detect_24MP(benchmark::State &state)
{
    const NucleiPicture &n = nucleiPicture();
    DetectionSettings settings;
    settings.diameter = Diameter;
    std::vector<QPoint> found;
    double best = 1e9, bestCpu = 1e9;
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds();
        const double s = wallSeconds([&] { found = detectObjects(n.picture, settings); });
        bestCpu = std::min(bestCpu, processCpuSeconds() - cpu0);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    int referenceFound = 0;
    double referenceCpu = 0;
    const double reference = blobLogSeconds(1, &referenceFound, &referenceCpu);
    const AgreementCounts q = compareCounts(asMarkers(n.centres), asMarkers(found), Diameter / 2.0).total();
    state.counters["best_s"] = best;
    state.counters["blob_log_s"] = reference;
    state.counters["x_blob_log"] = reference > 0 ? best / reference : 0;
    state.counters["cpu_s"] = bestCpu;
    state.counters["blob_log_cpu_s"] = referenceCpu;
    state.counters["x_blob_log_cpu"] = referenceCpu > 0 ? bestCpu / referenceCpu : 0;
    state.counters["found"] = double(found.size());
    state.counters["objects"] = double(n.centres.size());
    state.counters["blob_log_found"] = referenceFound;
    state.counters["F1"] = q.f1().value_or(0);
}
BENCHMARK(BM_Detect_24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The preview with "Only the visible part": a 1600 x 1000 view of the 24 MP picture, each pass
// after a change of the sensitivity, with the working memory kept from pass to pass as the
// proposal dialog keeps it.
void BM_Detect_View1600x1000(benchmark::State &state)
{
    const NucleiPicture &n = nucleiPicture();
    DetectionSettings settings;
    settings.diameter = Diameter;
    const QRect view(2200, 1500, 1600, 1000);
    DetectionBuffers buffers;
    DetectionControl control;
    control.buffers = &buffers;
    double best = 1e9, bestCpu = 1e9;
    size_t found = 0;
    for (auto _ : state) {
        settings.sensitivity = settings.sensitivity == DetectionSettings::DefaultSensitivity
                                   ? DetectionSettings::DefaultSensitivity + 1
                                   : DetectionSettings::DefaultSensitivity;
        const double cpu0 = processCpuSeconds();
        const double s = wallSeconds([&] { found = detectObjects(n.picture, settings, view, control).size(); });
        bestCpu = std::min(bestCpu, processCpuSeconds() - cpu0);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    state.counters["best_ms"] = best * 1000;
    state.counters["cpu_ms"] = bestCpu * 1000;
    state.counters["found"] = double(found);
}
BENCHMARK(BM_Detect_View1600x1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Extra memory of one detection of the whole 24 MP picture: the rise of the peak resident memory
// over what the picture itself holds, per picture pixel beyond 64 MiB.
void BM_Detect_24MP_Memory(benchmark::State &state)
{
    const NucleiPicture &n = nucleiPicture();
    DetectionSettings settings;
    settings.diameter = Diameter;
    double rise = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const double before = residentBytes();
        const auto found = detectObjects(n.picture, settings);
        benchmark::DoNotOptimize(found.data());
        rise = peakBytes() - before;
    }
    state.counters["extra_MiB"] = rise / MiB;
    state.counters["bytes_per_pixel_over_64MiB"] = std::max(0.0, rise - 64 * MiB) / (double(Width) * Height);
}
BENCHMARK(BM_Detect_24MP_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Quality on the development pictures, scored by the count comparison with a radius of half the
// diameter (diameter only set, everything else default).
void BM_Quality(benchmark::State &state, const char *name, int diameter)
{
    const QString folder = QStringLiteral(SPOTRA_NUCLEI_DATA);
    const QImage picture = QImage(folder + "/" + name + ".bmp").convertToFormat(QImage::Format_RGB888);
    std::vector<MarkerCentre> truth;
    QFile file(folder + "/" + name + ".centres.txt");
    if (picture.isNull() || !file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the development pictures are missing");
        return;
    }
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 3 && parts[0] == "R")
            truth.push_back({MarkerClass::R, parts[1].toInt(), parts[2].toInt()});
    }
    DetectionSettings settings;
    settings.diameter = diameter;
    settings.objects = guessObjectPolarity(picture);
    std::vector<QPoint> found;
    for (auto _ : state)
        found = detectObjects(picture, settings);
    const AgreementCounts q = compareCounts(truth, asMarkers(found), diameter / 2.0).total();
    state.counters["precision"] = q.precision().value_or(0);
    state.counters["recall"] = q.recall().value_or(0);
    state.counters["F1"] = q.f1().value_or(0);
}
BENCHMARK_CAPTURE(BM_Quality, nuclei_512, "nuclei-512", 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quality, nuclei_256, "nuclei-256", 9)->Unit(benchmark::kMillisecond);

// The nuclei picture of that name with its expert centres, each nucleus given half the diameter
// as its radius.
DetectionSetPicture nucleiSetPicture(const char *name, int diameter)
{
    const QString folder = QStringLiteral(SPOTRA_NUCLEI_DATA);
    DetectionSetPicture n;
    n.picture = QImage(folder + "/" + name + ".bmp").convertToFormat(QImage::Format_RGB888);
    n.diameter = diameter;
    QFile file(folder + "/" + name + ".centres.txt");
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() == 3 && parts[0] == "R") {
                n.centres.emplace_back(parts[1].toInt(), parts[2].toInt());
                n.radii.push_back(diameter / 2.0);
            }
        }
    return n;
}

void printScoreRow(const QString &name, const DetectionScore &s)
{
    std::printf("| %-16s | %4d | %5d | %5.3f | %5.3f | %5.3f | %4.2f | %3d |\n", qPrintable(name), s.objects,
                s.proposals, s.precision(), s.recall(), s.f1(), s.proposalsPerObject(), s.strayAtEdge);
}

// --set: the quality table of the development set (its own seeds and the held-out ones) and of
// the nuclei pictures, defaults with only the diameter given.
void printQualityTable()
{
    const struct {
        const char *title;
        unsigned first, last;
    } seedSets[] = {{"development seeds 1-8", 1, 8}, {"held-out seeds 101-108", 101, 108}};
    for (const auto &seeds : seedSets) {
        std::printf("\n%s (path %s)\n\n", seeds.title, qPrintable(detectorCodePathName(detectorCodePath())));
        std::printf("| kind             | objs | props |   P   |   R   |  F1   | per obj | at edge |\n");
        std::printf("| ---------------- | ---- | ----- | ----- | ----- | ----- | ---- | --- |\n");
        for (DetectionSetKind kind : AllDetectionSetKinds) {
            DetectionScore total;
            for (unsigned seed = seeds.first; seed <= seeds.last; ++seed)
                total += detectAndScore(makeDetectionSetPicture(kind, seed));
            printScoreRow(detectionSetKindName(kind), total);
        }
    }
    std::printf("\nnuclei\n\n");
    printScoreRow(QStringLiteral("nuclei-512"), detectAndScore(nucleiSetPicture("nuclei-512", 24)));
    printScoreRow(QStringLiteral("nuclei-256"), detectAndScore(nucleiSetPicture("nuclei-256", 9)));
    // The benchmark's 24 MP picture (a jittered lattice of objects of contrast 60-180).
    DetectionSetPicture lattice;
    lattice.picture = nucleiPicture().picture;
    lattice.diameter = Diameter;
    for (QPoint c : nucleiPicture().centres)
        lattice.centres.emplace_back(c);
    lattice.radii.assign(lattice.centres.size(), Diameter / 2.0);
    printScoreRow(QStringLiteral("24 MP lattice"), detectAndScore(lattice));
}

} // namespace

// SPOTRA_DETECTOR_PATH=avx512|avx2|sse2 runs the filters on that vector unit instead of the widest
// the processor has; a path this processor lacks is refused. The path that ran is in the context.
int main(int argc, char **argv)
{
    if (const QString wanted = qEnvironmentVariable("SPOTRA_DETECTOR_PATH"); !wanted.isEmpty()) {
        const std::optional<spotra::DetectorCodePath> path = spotra::detectorCodePathNamed(wanted);
        if (!path || !spotra::useDetectorCodePath(*path)) {
            std::fprintf(stderr, "SPOTRA_DETECTOR_PATH=%s: this processor or build has no such path\n", qPrintable(wanted));
            return 2;
        }
    }
    if (argc > 2 && std::string_view(argv[1]) == "--set-pictures") {
        // One picture of each kind, for looking at: <folder>/<kind>.png.
        for (DetectionSetKind kind : AllDetectionSetKinds)
            makeDetectionSetPicture(kind, 1).picture.save(QString::fromLocal8Bit(argv[2]) + "/" +
                                                            detectionSetKindName(kind).replace(' ', '_') + ".png");
        return 0;
    }
    if (argc > 1 && std::string_view(argv[1]) == "--set") {
        printQualityTable();
        return 0;
    }
    benchmark::AddCustomContext("detector_path", spotra::detectorCodePathName(spotra::detectorCodePath()).toStdString());
    return spotra::bench::runBenchmarks(argc, argv);
}
