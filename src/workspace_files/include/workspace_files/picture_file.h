#pragma once

#include "codecs/sample_picture.h"

#include <QString>

namespace spotra {

class Workspace;

// Reads the picture file at path. A file that starts with the signature of TIFF or PNG is read as
// one, whatever its name; every other file by its name's rule (see file_name.h): a bitmap for a
// ".BMP" name, JPEG otherwise. A file that holds no picture (a zero-byte bitmap) fails with
// "Bitmap image is not valid".
SamplePicture readPictureFile(const QString &path);

// Whether the file at path starts with the signature of TIFF or PNG (false when it cannot be read).
bool hasPictureSignature(const QString &path);

// Opens the picture at path into the workspace and returns how many pages its file has (the
// first is opened). All or nothing: on success the picture is replaced, its name set, the static
// layer cleared and every marker removed (the grid follows the picture's size by itself); on
// failure nothing in the workspace changes.
int openPictureFile(Workspace &ws, const QString &path);

} // namespace spotra
