#pragma once

#include <QImage>
#include <optional>
#include <QRect>

namespace spotra {

class MarkerStore;
class Workspace;
class Zoom;

// What a composition shows and how.
struct ComposeOptions {
    // The picture as the user sees it: the base picture, the grid dots while the grid is shown,
    // the static layer (white left out), then every marker figure in index order. Off: the mask,
    // the static layer and the marker figures on white.
    bool picture = true;
    QRgb outside = 0xFFFFFFFF;       // colour of target pixels that show no picture pixel
    bool cutMarkersAtPicture = true; // the files cut markers at the picture's edges; the screen does not
};

// The one compositor, for the screen at any zoom, the saved pictures and the mask: composes the
// target pixels of area into rows 0 .. area.height() - 1 of out, whose width is area's. Every
// target pixel shows the picture pixel under it (at actual size target pixels are picture
// pixels; no scaled copy of the picture is ever made), and the marker figures are drawn at their
// squares at the zoom (Zoom::markerSquare). out's format is QImage::Format_RGB32 (screen),
// Format_RGB888 (JPEG files) or Format_BGR888 (blue first, as bitmap files hold their pixels).
void composeInto(const Workspace &ws, const Zoom &zoom, const QRect &area, QImage &out,
                 const ComposeOptions &options = {});

// The same into a new image; null when memory runs out.
QImage compose(const Workspace &ws, const Zoom &zoom, const QRect &area, QImage::Format format,
               const ComposeOptions &options = {});

// The highest index whose figure's square at the zoom holds the target point; none when no square
// does: the pointer finds what is drawn.
std::optional<int> markerAtScreen(const MarkerStore &store, const Zoom &zoom, QPoint screen);

} // namespace spotra
