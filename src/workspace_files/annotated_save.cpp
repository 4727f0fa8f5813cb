#include "workspace_files/annotated_save.h"

#include "core/app_error.h"
#include "files/bitmap_file.h"
#include "files/jpeg_file.h"
#include "files/png_file.h"
#include "files/tiff_file.h"
#include "model/composer.h"
#include "model/workspace.h"
#include "model/zoom.h"
#include "workspace_files/file_name.h"

namespace spotra {

void saveAnnotatedPicture(const Workspace &ws, const QString &path)
{
    // The picture as shown goes to the encoder band by band: no full-size copy of it is ever made.
    const BandComposer composeBand = [&ws](const QRect &area, QImage &band) { composeInto(ws, Zoom(), area, band); };
    namingFailuresAfter(path, [&] {
        switch (savedFormatOf(path)) {
        case SavedFormat::Bitmap:
            return writeBmpFile(path, ws.pictureSize(), composeBand);
        case SavedFormat::Png:
            return writePngFile(path, ws.pictureSize(), composeBand);
        case SavedFormat::Tiff:
            return writeTiffFile(path, ws.pictureSize(), composeBand);
        case SavedFormat::Jpeg:
            return writeJpegFile(path, ws.pictureSize(), composeBand);
        }
    });
}

} // namespace spotra
