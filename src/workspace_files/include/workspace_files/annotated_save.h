#pragma once

#include <QString>

namespace spotra {

class Workspace;

// Saves the picture as shown (base, grid while shown, static layer, markers): a 24-bit BMP for a
// ".BMP" name, JPEG data for every other name. Changes nothing in the workspace.
void saveAnnotatedPicture(const Workspace &ws, const QString &path);

} // namespace spotra
