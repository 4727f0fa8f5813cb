// decodePng on any bytes, and the picture opened as the workspace opens one (its levels and what
// is shown): samples in one of the three formats, or an AppError. Anything else is a fault.
#include "codecs/png_codec.h"
#include "core/app_error.h"
#include "model/image_layers.h"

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

private:
    const std::uint8_t *m_data;
    std::size_t m_left;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    MemorySource source(data, size);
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
    return 0;
}
