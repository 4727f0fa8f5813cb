#include "support/workspace_pictures.h"

#include "model/grid.h"
#include "model/marker_figure.h"

namespace spotra {

void setUpAsOpened(Workspace &ws, const QImage &picture)
{
    ws.reset();
    ws.layers.base = picture;
    clearStaticLayer(ws.layers);
}

QImage withFigures(QImage picture, const MarkerStore &store)
{
    picture = picture.convertToFormat(QImage::Format_RGB888);
    for (int k = 1; k <= store.markerCount(); ++k) {
        const Marker &m = store.marker(k);
        drawMarkerFigure(picture, {0, 0}, picture.rect(), m.left, m.top, store.markerSize(), classColor(m.cls));
    }
    return picture;
}

} // namespace spotra
