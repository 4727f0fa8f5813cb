#pragma once

#include <QIcon>
#include <QImage>

namespace spotra {

// The program's icon: four markers, one of each class, on a transparent square of the given side,
// each marker a marker figure of half the side. The window uses the 32-pixel one; the installed
// icon theme gets the same drawing at every size it lists.
QImage programIconImage(int side);

// The window's icon: programIconImage(32).
QIcon programIcon();

} // namespace spotra
