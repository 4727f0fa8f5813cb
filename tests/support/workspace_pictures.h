#pragma once

#include "model/marker_store.h"
#include "model/workspace.h"

#include <QImage>

namespace spotra {

// Pictures going into a workspace and the pictures a save of it should give.

// Sets the workspace up as after opening picture: the start state with picture as the base.
void setUpAsOpened(Workspace &ws, const QImage &picture);

// The marker figures drawn by the one figure rule onto a copy of a picture, in index order.
QImage withFigures(QImage picture, const MarkerStore &store);

} // namespace spotra
