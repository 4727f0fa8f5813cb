// TIFF and PNG: opening (100 MP 16-bit grey TIFF, uncompressed and Deflate; 24 MP PNG) against a
// plain libtiff / libpng read of the same file in the same run, the peak memory of the 16-bit open,
// a levels preview step and accepting levels on 100 MP, and saving 24 MP as PNG and TIFF against
// a plain libpng / libtiff write of the same pixels at the same settings; a CMYK picture in one
// strip against libtiff's own rendering, and the peak memory of an interlaced 16-bit PNG.
#include "bench_support.h"

#include "files/png_file.h"
#include "files/tiff_file.h"
#include "model/composer.h"
#include "model/workspace.h"
#include "model/zoom.h"
#include "workspace_files/annotated_save.h"
#include "workspace_files/picture_file.h"

#include <benchmark/benchmark.h>

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace spotra;
using namespace spotra::bench;

namespace {

constexpr int PngWidth = 6000, PngHeight = 4000; // 24 MP

// A dim 12-bit fluorescence-like grey picture: smooth background, blotches, grain.
const QImage &bigGrey16()
{
    static const QImage img = [] {
        QImage g(BigWidth, BigHeight, QImage::Format_Grayscale16);
        for (int y = 0; y < BigHeight; ++y) {
            auto *row = reinterpret_cast<quint16 *>(g.scanLine(y));
            for (int x = 0; x < BigWidth; ++x) {
                const std::uint32_t h = hash2(std::uint32_t(x / 4), std::uint32_t(y / 4));
                const int blotch = (h & 0xFF) > 250 ? 2500 : 0;
                row[x] = quint16(std::min(4095, 200 + (x + y) / 16 + blotch + int(hash2(x, y) & 63)));
            }
        }
        return g;
    }();
    return img;
}

const QImage &picture24()
{
    static const QImage img = texturedPicture(PngWidth, PngHeight);
    return img;
}

// libtiff's own writer, for the fixtures of the reads and as the reference of the TIFF save: rows
// per strip as given (0: libtiff's default, about 8 KiB a strip).
void libtiffWrite(const QImage &img, const QString &path, uint16_t compression, uint32_t rowsPerStrip)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    const bool grey = img.format() == QImage::Format_Grayscale16;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, grey ? 16 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, grey ? 1 : 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip ? rowsPerStrip : TIFFDefaultStripSize(tif, 0));
    const size_t rowBytes = size_t(img.width()) * (grey ? 2 : 3);
    uint32_t perStrip = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
    std::vector<uchar> strip(rowBytes * perStrip);
    for (uint32_t top = 0, s = 0; top < uint32_t(img.height()); top += perStrip, ++s) {
        const uint32_t rows = std::min<uint32_t>(perStrip, uint32_t(img.height()) - top);
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(strip.data() + r * rowBytes, img.constScanLine(int(top + r)), rowBytes);
        TIFFWriteEncodedStrip(tif, s, strip.data(), tmsize_t(rows * rowBytes));
    }
    TIFFClose(tif);
}

// The plain read the issue names: TIFFReadEncodedStrip of every strip into one buffer.
void libtiffRead(const QString &path)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    const tmsize_t stripSize = TIFFStripSize(tif);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    std::unique_ptr<uchar[]> buffer(new uchar[size_t(stripSize) * strips]);
    for (uint32_t s = 0; s < strips; ++s)
        TIFFReadEncodedStrip(tif, s, buffer.get() + size_t(s) * size_t(stripSize), stripSize);
    benchmark::DoNotOptimize(buffer.get());
    TIFFClose(tif);
}

void libpngWrite(const QImage &img, const QString &path)
{
    std::FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(img.width()), png_uint_32(img.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.height(); ++y)
        png_write_row(png, img.constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A plain libpng read: every row into one buffer.
void libpngRead(const QString &path)
{
    std::FILE *f = std::fopen(QFile::encodeName(path).constData(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    std::unique_ptr<uchar[]> buffer(new uchar[rowBytes * h]);
    for (png_uint_32 y = 0; y < h; ++y)
        png_read_row(png, buffer.get() + rowBytes * y, nullptr);
    benchmark::DoNotOptimize(buffer.get());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

const QString &tiffFile(uint16_t compression)
{
    static QString plain, deflate;
    QString &path = compression == COMPRESSION_NONE ? plain : deflate;
    if (path.isEmpty()) {
        path = scratchPath(compression == COMPRESSION_NONE ? "grey16.tif" : "grey16-deflate.tif");
        libtiffWrite(bigGrey16(), path, compression, 0);
    }
    return path;
}

const QString &pngFile()
{
    static const QString path = [] {
        const QString p = scratchPath("picture24.png");
        libpngWrite(picture24(), p);
        return p;
    }();
    return path;
}

// Our open into a fresh workspace against the plain library read, best of the runs each.
template <typename Reference>
void openAgainst(benchmark::State &state, const QString &path, Reference &&reference)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, timed([&] { reference(path); }).wall);
    std::unique_ptr<Workspace> ws;
    const Lap ours = runBestLap(state, [&] { ws = std::make_unique<Workspace>(); },
                                [&] { openPictureFile(*ws, path); });
    state.counters["wall_ms"] = ours.wall * 1000;
    state.counters["reference_wall_ms"] = best * 1000;
    state.counters["x_reference_wall"] = ours.wall / best;
}

void BM_OpenTiff16_Uncompressed(benchmark::State &state)
{
    openAgainst(state, tiffFile(COMPRESSION_NONE), libtiffRead);
}
BENCHMARK(BM_OpenTiff16_Uncompressed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenTiff16_Deflate(benchmark::State &state)
{
    openAgainst(state, tiffFile(COMPRESSION_ADOBE_DEFLATE), libtiffRead);
}
BENCHMARK(BM_OpenTiff16_Deflate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenPng24MP(benchmark::State &state)
{
    openAgainst(state, pngFile(), libpngRead);
}
BENCHMARK(BM_OpenPng24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The most memory opening the file into a fresh workspace took over the runs, past what was
// resident before.
double peakOfOpening(benchmark::State &state, const QString &path)
{
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>();
        resetPeakMemory();
        const double before = residentBytes();
        state.ResumeTiming();
        openPictureFile(*ws, path);
        state.PauseTiming();
        peak = std::max(peak, peakBytes() - before);
        ws.reset();
        state.ResumeTiming();
    }
    return peak;
}

// Peak memory of opening the 100 MP 16-bit grey TIFF into a fresh workspace, a byte a pixel.
void BM_PeakMemory_OpenTiff16(benchmark::State &state)
{
    const QString &path = tiffFile(COMPRESSION_NONE);
    const double peak = peakOfOpening(state, path);
    const double pixels = double(BigWidth) * BigHeight;
    state.counters["peak_MiB"] = peak / MiB;
    state.counters["bytes_per_pixel"] = peak / pixels;
    state.counters["goal_MiB"] = (5.5 * pixels + 100 * MiB) / MiB;
}
BENCHMARK(BM_PeakMemory_OpenTiff16)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 6000 x 6000 CMYK picture in one Deflate strip, which libtiff renders: our open (each strip
// decoded once, a band of rows after another) against libtiff's own rendering of the whole picture.
const QString &cmykOneStripFile()
{
    static const QString path = [] {
        const QString p = scratchPath("cmyk-one-strip.tif");
        const QImage &colour = picture24();
        const int side = 6000;
        TIFF *tif = TIFFOpen(QFile::encodeName(p).constData(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(side));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(side));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(side));
        std::vector<uchar> strip(size_t(side) * side * 4);
        for (int y = 0; y < side; ++y) {
            const uchar *in = colour.constScanLine(y % colour.height());
            uchar *out = strip.data() + size_t(y) * side * 4;
            for (int x = 0; x < side; ++x) {
                const uchar *rgb = in + 3 * (x % colour.width());
                const uchar k = uchar(255 - std::max({rgb[0], rgb[1], rgb[2]}));
                out[4 * x] = uchar(255 - rgb[0] - k);
                out[4 * x + 1] = uchar(255 - rgb[1] - k);
                out[4 * x + 2] = uchar(255 - rgb[2] - k);
                out[4 * x + 3] = k;
            }
        }
        TIFFWriteEncodedStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
        TIFFClose(tif);
        return p;
    }();
    return path;
}

void libtiffRender(const QString &path)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(size_t(w) * h);
    TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
    benchmark::DoNotOptimize(raster.data());
    TIFFClose(tif);
}

void BM_OpenTiffCmykOneStrip(benchmark::State &state)
{
    openAgainst(state, cmykOneStripFile(), libtiffRender);
}
BENCHMARK(BM_OpenTiffCmykOneStrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak memory of opening an 8192 x 8192 interlaced 16-bit RGBA PNG (512 MiB of samples) into a
// fresh workspace: the goal is its samples, the picture shown and 64 MiB.
void BM_PeakMemory_OpenInterlacedPng16(benchmark::State &state)
{
    constexpr int side = 8192;
    static const QString path = [] {
        const QString p = scratchPath("interlaced-rgba16.png");
        std::FILE *f = std::fopen(QFile::encodeName(p).constData(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 16, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const int passes = png_set_interlace_handling(png);
        std::vector<png_byte> row(size_t(side) * 8);
        const QImage &colour = picture24();
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < side; ++y) {
                const uchar *in = colour.constScanLine(y % colour.height());
                for (int x = 0; x < side; ++x)
                    for (int c = 0; c < 4; ++c)
                        row[size_t(x) * 8 + size_t(c) * 2] = c == 3 ? 255 : in[3 * (x % colour.width()) + c];
                png_write_row(png, row.data());
            }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return p;
    }();
    const double peak = peakOfOpening(state, path);
    const double pixels = double(side) * side;
    state.counters["peak_MiB"] = peak / MiB;
    state.counters["goal_MiB"] = (8 * pixels + 3 * pixels + 64 * MiB) / MiB;
}
BENCHMARK(BM_PeakMemory_OpenInterlacedPng16)->Unit(benchmark::kMillisecond)->Iterations(1);

Workspace &grey16Workspace()
{
    static Workspace *ws = [] {
        auto *w = new Workspace;
        w->openPicture(bigGrey16(), QString());
        return w;
    }();
    return *ws;
}

// One step of a levels slider: the preview set, and the view (1600 x 1000 at actual size)
// composed through it, as the repaint does.
void BM_LevelsPreviewStep(benchmark::State &state)
{
    Workspace &ws = grey16Workspace();
    QImage view(View.size(), QImage::Format_RGB32);
    int black = 100;
    runManual(state, [&] {
        ws.previewLevels({black, 3000, 1.2});
        composeInto(ws, Zoom(), View, view);
        black = black == 100 ? 200 : 100;
    });
    ws.endLevelsPreview();
    state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_LevelsPreviewStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Accepting levels: the whole 100 MP shown raster recomputed, against a memcpy of it. Wall
// clocks: the raster is recomputed on every core, and the user waits for the last of them.
void BM_LevelsAccept(benchmark::State &state)
{
    Workspace &ws = grey16Workspace();
    const QImage &base = ws.layers().base;
    std::unique_ptr<uchar[]> copy(new uchar[size_t(base.sizeInBytes())]);
    std::memset(copy.get(), 0, size_t(base.sizeInBytes()));
    double memcpyBest = 1e300;
    for (int i = 0; i < 3; ++i)
        memcpyBest = std::min(memcpyBest, timed([&] { std::memcpy(copy.get(), base.constBits(), size_t(base.sizeInBytes())); }).wall);
    int black = 100;
    const double ours = runBestLap(state, [&] {
        ws.setLevels({black, 3000, 1.2});
        black = black == 100 ? 200 : 100;
    }).wall;
    state.counters["memcpy_ms"] = memcpyBest * 1000;
    state.counters["x_memcpy"] = ours / memcpyBest;
}
BENCHMARK(BM_LevelsAccept)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

Workspace &picture24Workspace()
{
    static Workspace *ws = [] {
        auto *w = new Workspace;
        w->openPicture(picture24(), QString());
        return w;
    }();
    return *ws;
}

template <typename Reference>
void saveAgainst(benchmark::State &state, const char *name, Reference &&reference)
{
    const QString path = scratchPath(name);
    const QString referencePath = scratchPath("reference-save");
    double best = 1e300;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, timed([&] { reference(referencePath); }).wall);
    const Lap ours = runBestLap(state, [&] { saveAnnotatedPicture(picture24Workspace(), path); });
    state.counters["wall_ms"] = ours.wall * 1000;
    state.counters["reference_wall_ms"] = best * 1000;
    state.counters["x_reference_wall"] = ours.wall / best;
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / MiB;
}

void BM_SavePng24MP(benchmark::State &state)
{
    saveAgainst(state, "saved.png", [](const QString &p) { libpngWrite(picture24(), p); });
}
BENCHMARK(BM_SavePng24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveTiff24MP(benchmark::State &state)
{
    // The reference at the same settings: Deflate at zlib's default level, strips of 58 rows
    // (about 1 MiB, as ours).
    saveAgainst(state, "saved.tif",
                [](const QString &p) { libtiffWrite(picture24(), p, COMPRESSION_ADOBE_DEFLATE, (1u << 20) / (PngWidth * 3)); });
}
BENCHMARK(BM_SaveTiff24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
