#include "support/workspace_pictures.h"

#include "workspace/grid.h"
#include "workspace/marker_figure.h"

void setUpAsOpened(Workspace &ws, const QImage &picture)
{
    ws.init();
    ws.layers.base = picture;
    ClearStaticLayer(ws.layers);
}

QImage withFigures(QImage picture, const MarkerStore &store)
{
    picture = picture.convertToFormat(QImage::Format_RGB888);
    for (int k = 1; k <= store.MarkerCount(); ++k) {
        const Marker &m = store.marker(k);
        drawMarkerFigure(picture, {0, 0}, picture.rect(), m.left, m.top, store.MarkerSize(), classColor(m.cls));
    }
    return picture;
}
