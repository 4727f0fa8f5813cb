#pragma once

#include <QString>

namespace spotra {

struct Workspace;

// Opens the picture at path into the workspace: a bitmap for a ".BMP" name, JPEG otherwise.
// All or nothing: on success the base picture is replaced, pictureFileName set, the static layer
// cleared and every marker removed (the grid follows the picture's size by itself); on failure
// nothing in the workspace changes.
void openPicture(Workspace &ws, const QString &path);

} // namespace spotra
