// decodeJpeg on any bytes: a 24-bit picture, or an AppError. Anything else is a fault.
#include "codecs/jpeg_codec.h"
#include "core/app_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace spotra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const QImage img = decodeJpeg(QByteArrayView(data, qsizetype(size)));
        if (img.isNull() || img.format() != QImage::Format_RGB888)
            std::abort();
    } catch (const AppError &) {
        // A refused file: the expected end for most inputs.
    }
    return 0;
}
