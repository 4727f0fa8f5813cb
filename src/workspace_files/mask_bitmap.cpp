#include "workspace_files/mask_bitmap.h"

#include "workspace_files/file_name.h"
#include "core/app_error.h"
#include "core/pixel_rows.h"
#include "files/bitmap_file.h"
#include "model/edit_history.h"
#include "model/marker_figure.h"
#include "model/workspace.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace spotra {

namespace {

// Rows area of the mask (the static layer, white where it holds nothing, with every marker figure
// over it) into the first rows of band (Format_BGR888, as wide as the picture).
void composeMask(const Workspace &ws, const QRect &area, QImage &band)
{
    const ImageLayers &layers = ws.layers;
    for (int i = 0; i < area.height(); ++i) {
        uchar *out = band.scanLine(i);
        if (layers.staticLayer.isNull()) // a layer that holds only white is kept unallocated
            std::memset(out, 0xFF, size_t(area.width()) * 3);
        else
            xrgbToBgr(layers.staticLayer.constScanLine(area.top() + i), out, area.width());
    }
    const MarkerStore &store = ws.store;
    const std::int32_t size = store.markerSize();
    for (const Marker &m : store.markers()) {
        // Only the markers whose rows meet the band.
        if (std::int64_t(m.top) + size <= area.top() || m.top > area.bottom())
            continue;
        drawMarkerFigure(band, area.topLeft(), area, m.left, m.top, size, classColor(m.cls));
    }
}

} // namespace

void saveMaskBitmap(const Workspace &ws, const QString &path)
{
    // Composed and written band by band: no full-size mask is ever made.
    writeBmpFile(path, ws.pictureSize(), [&](const QRect &area, QImage &band) { composeMask(ws, area, band); });
}

void openMaskBitmap(EditHistory &history, const QString &path)
{
    // Read and decode completely before touching the layer, so a failure changes nothing.
    history.openMask(readBmpFile(path));
}

MaskNameCheck checkMaskName(const QString &name)
{
    const QString ext = upperExtension(name);
    if (ext == QLatin1String(".BMP"))
        return {true, {}};
    return {false, cannotSaveMaskMessage(ext)};
}

} // namespace spotra
