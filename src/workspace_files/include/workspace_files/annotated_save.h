#pragma once

#include <QString>

namespace spotra {

class Workspace;

// Saves the picture as shown (base, grid while shown, static layer, markers) in the format its
// name chooses (see pictureFormatOfName): 24-bit BMP, 8-bit RGB PNG, 8-bit RGB Deflate TIFF, or JPEG.
// Changes nothing in the workspace.
void saveAnnotatedPicture(const Workspace &ws, const QString &path);

} // namespace spotra
