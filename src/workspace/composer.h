#pragma once

#include <QImage>
#include <QRect>

struct Workspace;

// The picture as the user sees it, for one rectangle of image coordinates: the base picture,
// the grid layer while shown (grey left out), the static layer (white left out), then every
// marker figure in index order. format is QImage::Format_RGB32 or QImage::Format_RGB888.
// Returns a null image when memory runs out. Parts of area outside the picture are white.
QImage composePicture(const Workspace &ws, const QRect &area, QImage::Format format);
