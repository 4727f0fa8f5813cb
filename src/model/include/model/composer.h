#pragma once

#include <QImage>
#include <QRect>

namespace spotra {

struct Workspace;

// The picture as the user sees it, for one rectangle of image coordinates: the base picture,
// the grid dots while the grid is shown (see grid.h), the static layer (white left out), then every
// marker figure in index order. format is QImage::Format_RGB32, Format_RGB888 or Format_BGR888
// (blue first, as bitmap files hold their pixels).
// Returns a null image when memory runs out.
struct ComposeOptions {
    QRgb outside = 0xFFFFFFFF;       // colour of the parts of area beyond the picture
    bool cutMarkersAtPicture = true; // the files cut markers at the picture's edges; the screen does not
};
QImage composePicture(const Workspace &ws, const QRect &area, QImage::Format format, const ComposeOptions &options = {});

// The same into rows 0 .. area.height() - 1 of out, whose width is area's and whose format is one
// of the two above: for composing a large picture band by band into one small buffer.
void composeInto(const Workspace &ws, const QRect &area, QImage &out, const ComposeOptions &options = {});

} // namespace spotra
