// decodeTiff on any bytes, and the picture opened as the workspace opens one (its levels and
// what is shown): samples in one of the three formats, or an AppError. Anything else is a fault.
#include "codecs/tiff_codec.h"
#include "core/app_error.h"
#include "model/image_layers.h"
#include "peak_memory.h"

#include <QBuffer>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <tiffio.h>

using namespace spotra;

namespace {

// The bytes of the input as libtiff reads a file.
struct Memory {
    const std::uint8_t *data;
    toff_t size, at = 0;
};
tmsize_t readMemory(thandle_t h, void *buffer, tmsize_t size)
{
    auto *m = static_cast<Memory *>(h);
    const toff_t n = std::min<toff_t>(toff_t(size), m->at < m->size ? m->size - m->at : 0);
    std::memcpy(buffer, m->data + m->at, n);
    m->at += n;
    return tmsize_t(n);
}
tmsize_t writeNothing(thandle_t, void *, tmsize_t) { return -1; }
toff_t seekMemory(thandle_t h, toff_t offset, int whence)
{
    auto *m = static_cast<Memory *>(h);
    m->at = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->size) + offset;
    return m->at;
}
int closeMemory(thandle_t) { return 0; }
toff_t memorySize(thandle_t h) { return static_cast<Memory *>(h)->size; }
int mapNothing(thandle_t, void **, toff_t *) { return 0; }
void unmapNothing(thandle_t, void *, toff_t) {}
int quiet(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// What the first directory declares, read here through libtiff on its own: the bytes a pixel of
// the picture takes as the file stores it or as the decoder keeps it, whichever is more. Nothing
// for a file libtiff cannot open.
std::int64_t allowedFor(const std::uint8_t *data, std::size_t size)
{
    Memory memory{data, toff_t(size)};
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF *tif = TIFFClientOpenExt("input", "rm", &memory, readMemory, writeNothing, seekMemory, closeMemory, memorySize,
                                  mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return fuzz_memory::allowedBytes(0, 0, 0);
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFClose(tif);
    const std::uint64_t stored = std::uint64_t(samples) * std::max(1, (bits + 7) / 8);
    const std::uint64_t kept = bits <= 8 ? 3 : samples >= 3 ? 8 : 2;
    return fuzz_memory::allowedBytes(width, height, std::max(stored, kept));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_memory::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const std::int64_t allowed = allowedFor(data, size);
    const fuzz_memory::PeakMemory memory;
    try {
        SamplePicture picture = decodeTiff(device);
        const QImage::Format f = picture.samples.format();
        if (picture.samples.isNull() || picture.pageCount < 1 ||
            (f != QImage::Format_RGB888 && f != QImage::Format_Grayscale16 && f != QImage::Format_RGBX64))
            std::abort();
        ImageLayers layers;
        setPictureSamples(layers, std::move(picture.samples));
        if (layers.base.format() != QImage::Format_RGB888)
            std::abort();
    } catch (const AppError &) {
        // A refused file: the expected end for most inputs.
    }
    memory.check(allowed);
    return 0;
}
