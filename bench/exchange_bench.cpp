// Markers travelling to other tools and back: export and import of a full store (65535 markers) in
// each exchange format, the whole --convert process, and the measurements under 65535 markers of
// size 20 on a 24-megapixel 16-bit picture (grey and colour).

#include "bench_support.h"
#include "workspace_files/marker_exchange.h"
#include "workspace_files/marker_measurements.h"

#include <QCoreApplication>
#include <QProcess>

#include <random>

using namespace spotra;

namespace {

// Times marker export, import, conversion and measurement against fixed data that is built once on
// first use and shared by the benchmarks. Import and conversion write their own input file before
// the timed loop, so each can run alone through a filter. Integer benchmark arguments select the
// file type by its enum value, and that value also picks the file's name in one temporary folder.
constexpr int Full = MarkerStore::MaxMarkers;

// The fixed seed gives the same markers on every run, so timings stay comparable. Coordinates stop
// at 5999 and 3999, which keeps every centre inside the 6000 x 4000 picture measured below.
const std::vector<MarkerCentre> &fullStore()
{
    static const std::vector<MarkerCentre> markers = [] {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> xs(0, 5999), ys(0, 3999), cs(0, MarkerClassCount - 1);
        std::vector<MarkerCentre> m;
        for (int k = 0; k < Full; ++k)
            m.push_back({AllMarkerClasses[size_t(cs(rng))], xs(rng), ys(rng)});
        return m;
    }();
    return markers;
}

// The conversion benchmark spells out these same two names in its --names argument; change both
// together.
ClassNames names()
{
    ClassNames n;
    n.setName(MarkerClass::R, QStringLiteral("Ki-67 positive"));
    n.setName(MarkerClass::G, QStringLiteral("negative"));
    return n;
}

QTemporaryDir &folder()
{
    // Created on first use; the folder and its files are deleted when the program exits.
    static QTemporaryDir dir;
    return dir;
}

QString fileOf(MarkerFileType type)
{
    // Indexed by the enum's value, so the order here must follow MarkerFileType.
    static const char *names[] = {"full.txt", "full.csv", "full.geojson", "full.xml"};
    return folder().filePath(QLatin1String(names[int(type)]));
}

void BM_Exchange_Export(benchmark::State &state)
{
    const auto type = MarkerFileType(state.range(0));
    for (auto _ : state)
        writeMarkerExchangeFile(fileOf(type), type, QStringLiteral("/pictures/p.tif"), fullStore(), names());
    state.counters["markers"] = Full;
    state.SetLabel(fileOf(type).section('.', -1).toStdString());
}
BENCHMARK(BM_Exchange_Export)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Exchange_Import(benchmark::State &state)
{
    const auto type = MarkerFileType(state.range(0));
    // Written outside the loop, so only reading is timed.
    writeMarkerExchangeFile(fileOf(type), type, QStringLiteral("/pictures/p.tif"), fullStore(), names());
    for (auto _ : state) {
        const auto read = readMarkerExchangeFile(fileOf(type), type, names());
        if (read.size() != size_t(Full))
            state.SkipWithError("markers lost");
    }
    state.SetLabel(fileOf(type).section('.', -1).toStdString());
}
BENCHMARK(BM_Exchange_Import)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole process: start, read 65535 markers, write them in another type, end.
void BM_Exchange_ConvertProcess(benchmark::State &state)
{
    const auto from = MarkerFileType(state.range(0));
    const auto to = MarkerFileType(state.range(1));
    writeMarkerExchangeFile(fileOf(from), from, QString(), fullStore(), names());
    // The last dot-separated section is the extension: full.csv gives converted.csv, so the output
    // never overwrites the input.
    const QString out = folder().filePath(QStringLiteral("converted.") + fileOf(to).section('.', -1));
    for (auto _ : state) {
        QProcess program;
        program.start(QStringLiteral(SPOTRA_PROGRAM),
                      {QStringLiteral("--convert"), fileOf(from), out, QStringLiteral("--names"),
                       QStringLiteral("R=Ki-67 positive,G=negative")});
        // A program that fails to start or runs past 60 seconds makes waitForFinished return
        // false.
        if (!program.waitForFinished(60000) || program.exitCode() != 0)
            state.SkipWithError("--convert failed");
    }
    state.SetLabel((fileOf(from).section('.', -1) + QStringLiteral(" to ") + fileOf(to).section('.', -1)).toStdString());
}
// The four pairs form a ring, so each type is read once and written once. Wall-clock time is used
// because the work happens in a child process.
BENCHMARK(BM_Exchange_ConvertProcess)
    ->Args({0, 1})
    ->Args({1, 2})
    ->Args({2, 3})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 6000 x 4000 16-bit samples: grey (range 0) or colour (range 1), a gradient with grain.
const QImage &picture24(bool colour)
{
    // Each picture is filled on its first request and then kept: about 48 MB for grey, 192 MB for
    // colour.
    static QImage pictures[2];
    QImage &p = pictures[colour ? 1 : 0];
    if (p.isNull()) {
        p = QImage(6000, 4000, colour ? QImage::Format_RGBX64 : QImage::Format_Grayscale16);
        std::mt19937 rng(3);
        for (int y = 0; y < p.height(); ++y) {
            auto *row = reinterpret_cast<quint16 *>(p.scanLine(y));
            // RGBX64 stores four 16-bit values per pixel, the fourth being padding.
            const int values = colour ? 4 : 1;
            // The largest sum is 5999 * 7 + 3999 * 3 + 3 * 1000 + 255 = 57245, so the mask never
            // wraps the gradient.
            for (int x = 0; x < p.width(); ++x)
                for (int c = 0; c < values; ++c)
                    row[x * values + c] = quint16((x * 7 + y * 3 + c * 1000 + int(rng() & 255)) & 0xFFFF);
        }
    }
    return p;
}

void BM_Measure_24MP_16bit(benchmark::State &state)
{
    // Fetched before the loop, which keeps building the picture out of the timing.
    const QImage &samples = picture24(state.range(0) != 0);
    std::vector<MarkerCentre> markers = fullStore();
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = markerMeasurementsCsv(samples, markers, MarkerStore::InitialMarkerSize, names()).size();
    state.counters["csv_MiB"] = double(bytes) / (1 << 20);
    state.SetLabel(state.range(0) ? "colour" : "grey");
}
BENCHMARK(BM_Measure_24MP_16bit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
