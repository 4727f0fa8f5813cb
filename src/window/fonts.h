#pragma once

#include <QFont>

namespace spotra {

// The window's texts come in fixed pixel sizes (13 for the window, 11 for the tool strip's
// captions), in the desktop's face: the application's font, its family and width. The tool strip
// lays itself out from the metrics of whatever face that is.
QFont uiFont(int pixelSize, bool bold = false);

} // namespace spotra
