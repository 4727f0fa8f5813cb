#include "files/picture_file.h"

#include "files/bmp_reader.h"
#include "files/file_io.h"
#include "files/jpeg_codec.h"
#include "workspace/app_error.h"
#include "workspace/file_name.h"
#include "workspace/workspace.h"

#include <utility>

void openPicture(Workspace &ws, const QString &path)
{
    // Everything that can fail comes first, into new rasters; the workspace changes only after.
    QImage picture = isBitmapName(path) ? readBmpFile(path) : decodeJpeg(readWholeFile(path));
    if (picture.isNull()) // a zero-byte bitmap holds no picture
        throw AppError::bitmapNotValid();

    ws.ImageFileName = path;
    ws.layers.base = std::move(picture);
    ClearStaticLayer(ws.layers);
    ws.store.ClearMarkers();
}
