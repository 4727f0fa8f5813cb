#pragma once

#include "model/marker_store.h"
#include "model/workspace.h"

#include <QImage>
#include <QList>

namespace spotra {

// Pictures going into a workspace and the pictures a save of it should give.

// Sets the workspace up as after opening picture: the start state with picture as the base.
void setUpAsOpened(Workspace &ws, const QImage &picture);

// Lays pixels of these colours onto the static layer, as a mask holding them would.
struct StaticPixel {
    int x, y;
    QRgb colour;
};
void layStaticPixels(Workspace &ws, const QList<StaticPixel> &pixels);

// The marker figures drawn by the one figure rule onto a copy of a picture, in index order.
QImage withFigures(QImage picture, const MarkerStore &store);

} // namespace spotra
