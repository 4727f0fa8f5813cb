// Opening, inverting and saving a 100-megapixel picture, each against the plainest way to do the
// same work: libjpeg-turbo with default settings for JPEG, memcpy for the bitmap's bytes.
//
// Counters: x_<baseline> is our mean time divided by the baseline's mean time (1.0 = as fast).

#include "bench_support.h"
#include "support/encoded_pictures.h"
#include "codecs/bmp_reader.h"
#include "codecs/bmp_writer.h"
#include "codecs/jpeg_codec.h"
#include "workspace_files/annotated_save.h"
#include "workspace_files/picture_file.h"
#include "model/image_layers.h"
#include "model/workspace.h"

#include <QByteArray>

#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

using namespace spotra;

using namespace bench;

namespace {

const QByteArray &bigJpeg()
{
    static const QByteArray bytes = encodeJpeg(bigPicture());
    return bytes;
}

const QByteArray &bigBmp()
{
    static const QByteArray bytes = encodeBmp24(bigPicture());
    return bytes;
}

const QString &bigJpegFile()
{
    static const QString path = scratchFile("big.jpg", bigJpeg());
    return path;
}

const QString &bigBmpFile()
{
    static const QString path = scratchFile("big.bmp", bigBmp());
    return path;
}

// libjpeg-turbo as an application would call it with nothing changed: default DCT, RGB out, rows
// straight into one fresh buffer. The data are our own valid file, so the default error handler does.
// ourSettings: the decoder settings of decodeJpeg (floating-point IDCT, block smoothing), to tell
// what those settings cost from what our code around libjpeg costs.
std::unique_ptr<uchar[]> rawLibjpegDecode(const QByteArray &bytes, bool ourSettings = false)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    if (ourSettings) {
        cinfo.dct_method = JDCT_FLOAT;
        cinfo.do_block_smoothing = TRUE;
        cinfo.do_fancy_upsampling = TRUE;
    }
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    std::unique_ptr<uchar[]> out(new uchar[stride * cinfo.output_height]);
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION n = std::min<JDIMENSION>({16, JDIMENSION(cinfo.rec_outbuf_height),
                                                   cinfo.output_height - cinfo.output_scanline});
        for (JDIMENSION i = 0; i < n; ++i)
            rows[i] = out.get() + stride * (cinfo.output_scanline + i);
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// libjpeg-turbo's defaults at quality 90 (integer DCT, 2x2 chroma subsampling) into jpeg_mem_dest.
size_t rawLibjpegEncode(const QImage &img)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = JDIMENSION(img.width());
    cinfo.image_height = JDIMENSION(img.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(img.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(data);
    return size;
}

// memcpy into a fresh buffer: the same allocation and first-touch cost our decoders pay.
void allocAndCopy(const QByteArray &bytes)
{
    std::unique_ptr<char[]> out(new char[size_t(bytes.size())]);
    std::memcpy(out.get(), bytes.constData(), size_t(bytes.size()));
    benchmark::DoNotOptimize(out.get());
}

// memcpy into a buffer already in memory: pure memory bandwidth.
void warmCopy(const QByteArray &bytes)
{
    static std::unique_ptr<char[]> out;
    static size_t size = 0;
    if (size != size_t(bytes.size())) {
        out.reset(new char[size_t(bytes.size())]);
        std::memset(out.get(), 0, size_t(bytes.size()));
        size = size_t(bytes.size());
    }
    std::memcpy(out.get(), bytes.constData(), size);
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
}

double rawDecodeSeconds() { return baselineSeconds("raw_decode", [] { rawLibjpegDecode(bigJpeg()); }); }
double rawFloatDecodeSeconds()
{
    return baselineSeconds("raw_decode_float", [] { rawLibjpegDecode(bigJpeg(), true); });
}
double rawEncodeSeconds() { return baselineSeconds("raw_encode", [] { rawLibjpegEncode(bigPicture()); }); }
double allocCopySeconds() { return baselineSeconds("alloc_memcpy", [] { allocAndCopy(bigBmp()); }); }
double warmCopySeconds() { return baselineSeconds("warm_memcpy", [] { warmCopy(bigBmp()); }); }

void setPictureLabel(benchmark::State &state)
{
    state.SetLabel(std::to_string(BigWidth) + "x" + std::to_string(BigHeight) + ", jpeg "
                   + std::to_string(int(bigJpeg().size() / MiB)) + " MiB, bmp "
                   + std::to_string(int(bigBmp().size() / MiB)) + " MiB");
}

// ---- baselines ----

void BM_Baseline_LibjpegDecode(benchmark::State &state)
{
    const QByteArray &jpeg = bigJpeg();
    baselines()["raw_decode"] = runManual(state, [&] { benchmark::DoNotOptimize(rawLibjpegDecode(jpeg)); });
    setRasterBytesProcessed(state);
    setPictureLabel(state);
}
BENCHMARK(BM_Baseline_LibjpegDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Baseline_LibjpegDecodeFloatDct(benchmark::State &state)
{
    const QByteArray &jpeg = bigJpeg();
    const double s = runManual(state, [&] { benchmark::DoNotOptimize(rawLibjpegDecode(jpeg, true)); });
    baselines()["raw_decode_float"] = s;
    setRatio(state, "x_libjpeg", s, rawDecodeSeconds());
    setRasterBytesProcessed(state);
}
BENCHMARK(BM_Baseline_LibjpegDecodeFloatDct)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Baseline_LibjpegEncode(benchmark::State &state)
{
    const QImage &img = bigPicture();
    baselines()["raw_encode"] = runManual(state, [&] { benchmark::DoNotOptimize(rawLibjpegEncode(img)); });
    setRasterBytesProcessed(state);
}
BENCHMARK(BM_Baseline_LibjpegEncode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Baseline_AllocMemcpy(benchmark::State &state)
{
    const QByteArray &bmp = bigBmp();
    baselines()["alloc_memcpy"] = runManual(state, [&] { allocAndCopy(bmp); });
    state.SetBytesProcessed(int64_t(state.iterations()) * bmp.size());
}
BENCHMARK(BM_Baseline_AllocMemcpy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Baseline_WarmMemcpy(benchmark::State &state)
{
    const QByteArray &bmp = bigBmp();
    warmCopy(bmp); // first touch of the target outside the timing
    baselines()["warm_memcpy"] = runManual(state, [&] { warmCopy(bmp); });
    state.SetBytesProcessed(int64_t(state.iterations()) * bmp.size());
}
BENCHMARK(BM_Baseline_WarmMemcpy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- decoding ----

void BM_DecodeJpeg(benchmark::State &state)
{
    const QByteArray &jpeg = bigJpeg();
    const double s = runManual(state, [&] { benchmark::DoNotOptimize(decodeJpeg(jpeg)); });
    setRatio(state, "x_libjpeg", s, rawDecodeSeconds());
    setRatio(state, "x_libjpeg_float", s, rawFloatDecodeSeconds());
    setRasterBytesProcessed(state);
}
BENCHMARK(BM_DecodeJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeBmp(benchmark::State &state)
{
    const QByteArray &bmp = bigBmp();
    const double s = runManual(state, [&] { benchmark::DoNotOptimize(decodeBmp(bmp)); });
    setRatio(state, "x_alloc_memcpy", s, allocCopySeconds());
    setRatio(state, "x_warm_memcpy", s, warmCopySeconds());
    state.SetBytesProcessed(int64_t(state.iterations()) * bmp.size());
}
BENCHMARK(BM_DecodeBmp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- opening a file end to end (file in the page cache) ----

// Opening the file into a fresh workspace each time, reported against the baseline (looked up or
// measured only after the timing).
void openIntoFreshWorkspace(benchmark::State &state, const QString &path, const char *counter, double (*baseline)())
{
    std::unique_ptr<Workspace> ws;
    const double s = runManual(
        state,
        [&] {
            ws = std::make_unique<Workspace>(); // the previous picture goes outside the timing
            ws->reset();
        },
        [&] { openPictureFile(*ws, path); });
    setRatio(state, counter, s, baseline());
}

void BM_OpenPicture_Jpeg(benchmark::State &state)
{
    openIntoFreshWorkspace(state, bigJpegFile(), "x_libjpeg", rawDecodeSeconds);
}
BENCHMARK(BM_OpenPicture_Jpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenPicture_Bmp(benchmark::State &state)
{
    openIntoFreshWorkspace(state, bigBmpFile(), "x_alloc_memcpy", allocCopySeconds);
}
BENCHMARK(BM_OpenPicture_Bmp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak memory while opening into a fresh workspace, above what the process held before, in MiB
// and as a multiple of the 24-bit raster (288 MiB); kept = what stays resident afterwards.
void peakOfOpen(benchmark::State &state, const QString &path)
{
    double peak = 0, kept = 0;
    bool measured = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>();
        ws->reset();
        measured = resetPeakMemory() && measured;
        const double before = residentBytes();
        state.ResumeTiming();
        openPictureFile(*ws, path);
        state.PauseTiming();
        peak = std::max(peak, peakBytes() - before);
        kept = residentBytes() - before;
        ws.reset();
        state.ResumeTiming();
    }
    if (!measured)
        state.SkipWithError("cannot reset the peak memory mark (/proc/self/clear_refs)");
    const double raster = rasterBytes(BigWidth, BigHeight);
    state.counters["peak_MiB"] = peak / MiB;
    state.counters["peak_x_raster"] = peak / raster;
    state.counters["kept_MiB"] = kept / MiB;
}

void BM_PeakMemory_OpenJpeg(benchmark::State &state)
{
    bigJpegFile();
    peakOfOpen(state, bigJpegFile());
}
BENCHMARK(BM_PeakMemory_OpenJpeg)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeakMemory_OpenBmp(benchmark::State &state)
{
    bigBmpFile();
    peakOfOpen(state, bigBmpFile());
}
BENCHMARK(BM_PeakMemory_OpenBmp)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- editing and encoding ----

// Times fn, one pass over the whole big picture, and reports it against the baseline (looked up or
// measured only after the timing).
template <typename Fn>
void timeRasterPass(benchmark::State &state, Fn &&fn, const char *counter, double (*baseline)())
{
    const double s = runManual(state, fn);
    setRatio(state, counter, s, baseline());
    setRasterBytesProcessed(state);
}

void BM_InvertBasePicture(benchmark::State &state)
{
    ImageLayers layers;
    layers.base = bigPicture().copy();
    timeRasterPass(state, [&] { invertBasePicture(layers); }, "x_warm_memcpy", warmCopySeconds);
}
BENCHMARK(BM_InvertBasePicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EncodeJpeg(benchmark::State &state)
{
    const QImage &img = bigPicture();
    timeRasterPass(state, [&] { benchmark::DoNotOptimize(encodeJpeg(img)); }, "x_libjpeg", rawEncodeSeconds);
}
BENCHMARK(BM_EncodeJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EncodeBmp24(benchmark::State &state)
{
    const QImage &img = bigPicture();
    timeRasterPass(state, [&] { benchmark::DoNotOptimize(encodeBmp24(img)); }, "x_alloc_memcpy", allocCopySeconds);
}
BENCHMARK(BM_EncodeBmp24)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole save: compose base, grid and 65535 markers at full size, encode, write atomically.
void annotatedSave(benchmark::State &state, const char *name, double baseline, const char *counter)
{
    Workspace ws;
    ws.reset();
    usePicture(ws, bigPicture(), true);
    scatterMarkers(ws, QRect(0, 0, BigWidth, BigHeight), MarkerStore::MaxMarkers);
    const QString path = scratchPath(name);
    const double s = runManual(state, [&] { saveAnnotatedPicture(ws, path); });
    setRatio(state, counter, s, baseline);
    state.counters["markers"] = ws.store().markerCount();
}

void BM_SaveAnnotatedPicture_Jpeg(benchmark::State &state)
{
    annotatedSave(state, "annotated.jpg", rawEncodeSeconds(), "x_libjpeg_encode");
}
BENCHMARK(BM_SaveAnnotatedPicture_Jpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveAnnotatedPicture_Bmp(benchmark::State &state)
{
    annotatedSave(state, "annotated.bmp", allocCopySeconds(), "x_alloc_memcpy");
}
BENCHMARK(BM_SaveAnnotatedPicture_Bmp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
