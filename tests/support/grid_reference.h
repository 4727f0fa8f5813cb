#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

namespace spotra {

// The grid layer a test expects, worked out pixel by pixel from the rule: a pixel on a column k*s
// takes its row's parity (black on even rows), else a pixel on a row k*s takes its column's
// parity, else it is background grey.
QImage referenceGrid(int width, int height, int spacing);

// The grid as a grey raster of its own, drawn by the program's own rule for the dots of a row
// (grid.h): a layer of the given size, all background; the dots of spacing s drawn over what it
// holds (dots outside the raster leave no mark); and exactly those pixels painted back to the
// background.
QImage makeGridLayer(int width, int height);
void drawGrid(QImage &gridLayer, std::int32_t s);
void eraseGrid(QImage &gridLayer, std::int32_t s);

// The first pixel where two 8-bit grey layers differ, as text, or an empty string when they are equal.
QString firstGridDifference(const QImage &actual, const QImage &expected);

class Workspace;

// The grid the workspace shows, as the screen (RGB32) and the files (RGB888) compose it: its
// base picture with the grid shown and nothing else, compared pixel by pixel with the base
// picture under referenceGrid(size, spacing). The first difference as text, or "".
QString shownGridProblem(const Workspace &ws, int spacing);

} // namespace spotra
