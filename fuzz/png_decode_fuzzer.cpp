// decodePng on any bytes, and the picture opened as the workspace opens one (its levels and what
// is shown): samples in one of the three formats, or an AppError. Anything else is a fault.
#include "codecs/png_codec.h"
#include "core/app_error.h"
#include "model/image_layers.h"
#include "peak_memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace spotra;

namespace {
// The bytes a few at a time, as a file gives them piece by piece.
class MemorySource : public ByteSource {
public:
    MemorySource(const std::uint8_t *data, std::size_t size) : m_data(data), m_left(size) {}
    qint64 read(char *buffer, qint64 capacity) override
    {
        const std::size_t n = std::min<std::size_t>(m_left, std::size_t(std::min<qint64>(capacity, 4093)));
        std::memcpy(buffer, m_data, n);
        m_data += n;
        m_left -= n;
        return qint64(n);
    }
    qint64 bytesLeft() const override { return qint64(m_left); }

private:
    const std::uint8_t *m_data;
    std::size_t m_left;
};
// What the header declares, read here on its own: the bytes a pixel of the picture takes as the
// file stores it or as the decoder keeps it, whichever is more, for as many pixels as the picture
// has or the file's bytes can fill, whichever is fewer. Nothing for a file without one.
std::int64_t allowedFor(const std::uint8_t *data, std::size_t size)
{
    static const std::uint8_t head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (size < 26 || std::memcmp(data, head, sizeof head) != 0)
        return fuzz_memory::allowedBytes(0, 0, 0);
    auto word = [&](std::size_t at) { return std::uint64_t(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3]; };
    const int depth = data[24], colourType = data[25];
    const std::uint64_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::uint64_t stored = channels * (depth == 16 ? 2 : 1);
    const std::uint64_t kept = depth == 16 ? (colourType & 2 ? 8 : 2) : 3;
    // The data can fill no more pixels than deflate can make of the whole file (1032 bytes of one):
    // a picture they cannot fill is refused before its raster is reserved.
    const std::uint64_t storedBits = std::max<std::uint64_t>(channels * std::uint64_t(depth), 1);
    const std::uint64_t fillable = std::uint64_t(size) * 1032 * 8 / storedBits + 1;
    const std::uint64_t width = word(16), height = word(20);
    if (width * height > fillable)
        return fuzz_memory::allowedBytes(fillable, 1, std::max(stored, kept));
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
    MemorySource source(data, size);
    const std::int64_t allowed = allowedFor(data, size);
    const fuzz_memory::PeakMemory memory;
    try {
        SamplePicture picture = decodePng(source);
        const QImage::Format f = picture.samples.format();
        if (picture.samples.isNull() ||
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
