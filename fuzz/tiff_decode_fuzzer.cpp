// decodeTiff on any bytes, and the picture opened as the workspace opens one (its levels and
// what is shown): samples in one of the three formats, or an AppError. Anything else is a fault.
#include "codecs/tiff_codec.h"
#include "core/app_error.h"
#include "model/image_layers.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace spotra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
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
    return 0;
}
