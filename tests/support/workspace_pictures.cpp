/*
 * Puts pictures and static pixels into a workspace for tests, and draws a store's markers onto a
 * picture to give the expected look of a save.
 */
#include "support/workspace_pictures.h"

#include "model/marker_figure.h"

namespace spotra {

void setUpAsOpened(Workspace &ws, const QImage &picture)
{
    ws.reset();
    ws.openPicture(picture, QString());
}

void layStaticPixels(Workspace &ws, const QList<StaticPixel> &pixels)
{
    // Starts out white, so the listed pixels are the only ones that can differ from it.
    QImage mask(ws.pictureSize(), QImage::Format_RGB32);
    mask.fill(Qt::white);
    for (const StaticPixel &p : pixels)
        mask.setPixel(p.x, p.y, p.colour);
    ws.layMask(mask);
}

QImage withFigures(QImage picture, const MarkerStore &store)
{
    picture = picture.convertToFormat(QImage::Format_RGB888);
    for (int k = 0; k < store.markerCount(); ++k) {
        const Marker &m = store.marker(k);
        drawMarkerFigure(picture, {0, 0}, picture.rect(), m.left, m.top, store.markerSize(), classColor(m.cls));
    }
    return picture;
}

} // namespace spotra
