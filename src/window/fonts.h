#pragma once

#include <QFont>

namespace spotra {

// The window's fonts are laid out in fixed pixels for a narrow sans-serif face; Liberation Sans
// has those metrics, and the usual sans-serif stands in where it is not installed.
QFont uiFont(int pixelSize, bool bold = false);

} // namespace spotra
