// Opening a mask: decodeBmp, then drawOntoStaticLayer on a small workspace, as the mask command
// does. A refused file must leave the static layer as it was; a drawn one keeps the picture's size.
#include "codecs/bmp_reader.h"
#include "core/app_error.h"
#include "model/workspace.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace spotra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Workspace ws;
    ws.layers.base = QImage(48, 32, QImage::Format_RGB888);
    ws.layers.base.fill(Qt::white);
    try {
        const QImage mask = decodeBmp(QByteArrayView(data, qsizetype(size)));
        drawOntoStaticLayer(ws.layers, mask);
    } catch (const AppError &) {
        // A refused file: the expected end for most inputs.
        if (!ws.layers.staticLayer.isNull())
            std::abort();
    }
    const QImage &layer = ws.layers.staticLayer;
    if (!layer.isNull() && (layer.size() != ws.layers.base.size() || layer.format() != QImage::Format_RGB32))
        std::abort();
    return 0;
}
