#include "files/picture_file.h"

#include "files/bmp_reader.h"
#include "files/file_io.h"
#include "files/jpeg_codec.h"
#include "workspace/app_error.h"
#include "workspace/file_name.h"
#include "workspace/grid.h"
#include "workspace/workspace.h"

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
    DrawGrid(grid, ws.GridSpacing);

    ws.ImageFileName = path;
    ws.layers.base = std::move(picture);
    ws.layers.grid = std::move(grid);
    ClearStaticLayer(ws.layers);
    ws.store.ClearMarkers();
}
