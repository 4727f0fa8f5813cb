#pragma once

#include "model/composer.h"

#include <QImage>
#include <QPoint>
#include <QRect>

namespace spotra {

class MarkerStore;
class Zoom;
struct Workspace;

// The picture as the screen shows it at a zoom, for one rectangle of screen pixels, in
// QImage::Format_RGB32: every screen pixel samples the layers at the picture pixel under it
// (no scaled copy of the picture is made), and the markers are drawn at their screen squares
// (Zoom::markerSquare). At actual size this is composePicture itself. Returns a null image when
// memory runs out.
QImage composeScreen(const Workspace &ws, const Zoom &zoom, const QRect &screenArea, const ComposeOptions &options = {});

// The highest index whose screen square holds the screen point, or 0 when none does. At actual
// size this is MarkerStore::markerAt.
int markerAtScreen(const MarkerStore &store, const Zoom &zoom, QPoint screen);

} // namespace spotra
