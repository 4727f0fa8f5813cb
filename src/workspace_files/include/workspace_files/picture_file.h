#pragma once

#include <QImage>
#include <QString>

namespace spotra {

class Workspace;

// Reads the picture file at path: a bitmap for a ".BMP" name, JPEG otherwise. A file that holds
// no picture (a zero-byte bitmap) fails with "Bitmap image is not valid".
QImage readPictureFile(const QString &path);

// Opens the picture at path into the workspace. All or nothing: on success the picture is
// replaced, its name set, the static layer cleared and every marker removed (the grid follows
// the picture's size by itself); on failure nothing in the workspace changes.
void openPictureFile(Workspace &ws, const QString &path);

} // namespace spotra
