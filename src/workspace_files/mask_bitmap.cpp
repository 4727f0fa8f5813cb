#include "workspace_files/mask_bitmap.h"

#include "core/app_error.h"
#include "files/bitmap_file.h"
#include "model/composer.h"
#include "model/workspace.h"
#include "model/zoom.h"
#include "workspace_files/file_name.h"

namespace spotra {

void saveMaskBitmap(const Workspace &ws, const QString &path)
{
    // Composed and written band by band: no full-size mask is ever made.
    ComposeOptions mask;
    mask.picture = false;
    namingFailuresAfter(path, [&] {
        writeBmpFile(path, ws.pictureSize(), [&](const QRect &area, QImage &band) { composeInto(ws, Zoom(), area, band, mask); });
    });
}

void openMaskBitmap(Workspace &ws, const QString &path, const std::function<QImage(const QString &path)> &read)
{
    // Read and decoded completely before the layer is touched, so a failure changes nothing.
    ws.layMask(namingFailuresAfter(path, [&] { return read ? read(path) : readBmpFile(path).samples; }));
}

MaskNameCheck checkMaskName(const QString &name)
{
    const QString ext = upperExtension(name);
    if (ext == QLatin1String(".BMP"))
        return {true, {}};
    return {false, cannotSaveMaskMessage(ext)};
}

} // namespace spotra
