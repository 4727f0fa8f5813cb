#include "commands/picture_file.h"

#include "codecs/bmp_reader.h"
#include "codecs/jpeg_codec.h"
#include "commands/file_name.h"
#include "core/app_error.h"
#include "files/file_io.h"
#include "model/grid.h"
#include "model/workspace.h"

#include <utility>

void openPicture(Workspace &ws, const QString &path)
{
    // Everything that can fail comes first, into new rasters; the workspace changes only after.
    const QByteArray data = readWholeFile(path);
    QImage picture = isBitmapName(path) ? decodeBmp(data) : decodeJpeg(data);
    if (picture.isNull()) // a zero-byte bitmap holds no picture
        throw AppError::bitmapNotValid();
    QImage grid = makeGridLayer(picture.width(), picture.height());
    if (grid.isNull())
        throw AppError::outOfMemory();
    drawGrid(grid, ws.gridSpacing);

    ws.pictureFileName = path;
    ws.layers.base = std::move(picture);
    ws.layers.grid = std::move(grid);
    clearStaticLayer(ws.layers);
    ws.store.clearMarkers();
}
