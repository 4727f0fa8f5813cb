#include "workspace_files/picture_file.h"

#include "workspace_files/file_name.h"
#include "core/app_error.h"
#include "files/bitmap_file.h"
#include "files/jpeg_file.h"
#include "model/workspace.h"

#include <utility>

namespace spotra {

void openPicture(Workspace &ws, const QString &path)
{
    // Everything that can fail comes first, into a new raster; the workspace changes only after.
    QImage picture = isBitmapName(path) ? readBmpFile(path) : readJpegFile(path);
    if (picture.isNull()) // a zero-byte bitmap holds no picture
        throw AppError::bitmapNotValid();

    ws.pictureFileName = path;
    ws.layers.base = std::move(picture);
    clearStaticLayer(ws.layers);
    ws.store.clearMarkers();
}

} // namespace spotra
