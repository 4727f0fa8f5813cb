#pragma once

#include <QImage>
#include <cstdint>

namespace spotra {

// The dotted grid. Its dots are a function of the position and the spacing s: the pixels of rows
// k*s alternate black/white by column, those of columns k*s alternate by row, and where the two
// cross the column's dot wins. Nothing holds the grid as a raster; the composer draws the dots of
// the rows it composes.

// Grid pixel values (8-bit grey): the transparent background of a grid raster and the two dots.
inline constexpr uchar GridBackground = 0x80;
inline constexpr uchar GridBlack = 0x00;
inline constexpr uchar GridWhite = 0xFF;

// Calls put(x, grey) for every dot of the grid of spacing s on row y (>= 0) between columns
// left (>= 0) and right, inclusive, from left to right. A spacing of 0 or less has no dots.
template <typename Put>
void forEachGridDot(int y, int left, int right, std::int32_t s, Put &&put)
{
    if (s <= 0)
        return;
    const auto dot = [](std::int64_t parity) { return parity & 1 ? GridWhite : GridBlack; };
    const uchar columnDot = dot(y);
    if (y % s == 0) {
        for (std::int64_t x = left; x <= right; ++x)
            put(int(x), x % s == 0 ? columnDot : dot(x));
        return;
    }
    for (std::int64_t x = (std::int64_t(left) + s - 1) / s * s; x <= right; x += s)
        put(int(x), columnDot);
}

// The grid as a grey raster of its own (for checks and benchmarks): a layer of the given size,
// all background.
QImage makeGridLayer(int width, int height);

// Draws the dots of spacing s over what the layer holds. Dots outside the raster leave no mark.
void drawGrid(QImage &gridLayer, std::int32_t s);

// Paints exactly the pixels drawGrid(s) sets back to the background grey.
void eraseGrid(QImage &gridLayer, std::int32_t s);

} // namespace spotra
