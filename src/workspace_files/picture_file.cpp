#include "workspace_files/picture_file.h"

#include "core/app_error.h"
#include "files/bitmap_file.h"
#include "files/jpeg_file.h"
#include "model/workspace.h"
#include "workspace_files/file_name.h"

namespace spotra {

QImage readPictureFile(const QString &path)
{
    return namingFailuresAfter(path, [&] {
        QImage picture = isBitmapName(path) ? readBmpFile(path) : readJpegFile(path);
        if (picture.isNull()) // a zero-byte bitmap holds no picture
            throw AppError::bitmapNotValid();
        return picture;
    });
}

void openPictureFile(Workspace &ws, const QString &path)
{
    // Everything that can fail comes first, into a new raster; the workspace changes only after.
    ws.openPicture(readPictureFile(path), path);
}

} // namespace spotra
