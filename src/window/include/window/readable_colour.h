#pragma once

#include <QColor>

namespace spotra {

// The contrast ratio of two colours as the accessibility guidelines define it: 1 (none) to 21
// (black on white).
double contrastRatio(const QColor &a, const QColor &b);

// Text in colour `text` on `background`, as it is where it can be read (a contrast of at least 3,
// the least for large text and controls), else made lighter or darker, whichever the background
// asks for, until it can. On the light palettes the class colours were chosen for, they come
// back unchanged.
QColor readableOn(const QColor &text, const QColor &background);

} // namespace spotra
