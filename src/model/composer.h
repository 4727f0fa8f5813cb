#pragma once

#include <QImage>
#include <QRect>

struct Workspace;

// The picture as the user sees it, for one rectangle of image coordinates: the base picture,
// the grid layer while shown (grey left out), the static layer (white left out), then every
// marker figure in index order. format is QImage::Format_RGB32 or QImage::Format_RGB888.
// Returns a null image when memory runs out.
struct ComposeOptions {
    QRgb outside = 0xFFFFFFFF;       // colour of the parts of area beyond the picture
    bool cutMarkersAtPicture = true; // the files cut markers at the picture's edges; the screen does not
};
QImage composePicture(const Workspace &ws, const QRect &area, QImage::Format format, const ComposeOptions &options = {});
