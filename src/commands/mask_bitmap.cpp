/*
 * Carries the static layer to and from a bitmap file. Saving paints the markers onto a copy of the
 * layer and writes that; opening draws the file's picture onto the layer and leaves the marker
 * store alone.
 */
#include "commands/mask_bitmap.h"

#include "codecs/bmp_reader.h"
#include "codecs/bmp_writer.h"
#include "commands/file_name.h"
#include "core/app_error.h"
#include "files/bitmap_file.h"
#include "model/marker_figure.h"
#include "model/workspace.h"

QImage makeMaskRaster(const Workspace &ws)
{
    const ImageLayers &layers = ws.layers;
    QImage mask;
    if (layers.staticLayer.isNull()) {
        // A layer that holds only white is kept unallocated; the mask still has the picture's size.
        mask = QImage(layers.size(), QImage::Format_RGB32);
        if (!mask.isNull())
            mask.fill(Qt::white);
    } else {
        // A deep copy, so the markers drawn below land in the mask and not in the workspace's
        // layer.
        mask = layers.staticLayer.copy();
    }
    if (mask.isNull() && !layers.size().isEmpty())
        throw AppError::outOfMemory();

    const MarkerStore &store = ws.store;
    const QRect whole(QPoint(0, 0), mask.size());
    // Markers are numbered from 1 and drawn in that order, so a later one covers an earlier one
    // where they overlap.
    for (int k = 1; k <= store.markerCount(); ++k) {
        const Marker &m = store.marker(k);
        drawMarkerFigure(mask, QPoint(0, 0), whole, m.left, m.top, store.markerSize(), classColor(m.cls));
    }
    return mask;
}

void saveMaskBitmap(const Workspace &ws, const QString &path)
{
    writeBmpFile(path, makeMaskRaster(ws));
}

void openMaskBitmap(Workspace &ws, const QString &path)
{
    // Read and decode completely before touching the layer, so a failure changes nothing.
    const QImage mask = readBmpFile(path);
    // An empty result is no failure here: the layer stays as it is.
    if (mask.isNull())
        return;
    drawOntoStaticLayer(ws.layers, mask);
}

MaskNameCheck checkMaskName(const QString &name)
{
    const QString ext = upperExtension(name);
    if (ext == QLatin1String(".BMP"))
        return {true, {}};
    return {false, cannotSaveMaskMessage(ext)};
}
