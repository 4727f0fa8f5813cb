// Opening a mask: decodeBmp, then laid onto the static layer of a small workspace, as the mask
// command does. A refused file must leave the static layer as it was; a drawn one keeps the
// picture's size, and undoing it gives the blank layer back.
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
    QImage picture(48, 32, QImage::Format_RGB888);
    picture.fill(Qt::white);
    ws.openPicture(picture, QString());
    try {
        ws.layMask(decodeBmp(QByteArrayView(data, qsizetype(size))));
    } catch (const AppError &) {
        // A refused file: the expected end for most inputs.
        if (!ws.layers().staticLayer.isNull())
            std::abort();
    }
    const QImage &layer = ws.layers().staticLayer;
    if (!layer.isNull() && (layer.size() != ws.pictureSize() || layer.format() != QImage::Format_RGB32))
        std::abort();
    ws.undo();
    if (!ws.layers().staticLayer.isNull())
        std::abort();
    return 0;
}
