#pragma once

#include <QImage>
#include <cstdint>

// Grid layer pixel values (8-bit grey): the transparent background and the two dot colours.
inline constexpr uchar GridBackground = 0x80;
inline constexpr uchar GridBlack = 0x00;
inline constexpr uchar GridWhite = 0xFF;

// A grid layer of the given size, all background.
QImage makeGridLayer(int width, int height);

// Draws the dotted lines of spacing s (> 0) over what the layer holds: rows k*s alternate
// black/white by column, then columns k*s alternate by row. Lines outside the raster leave no mark.
void drawGrid(QImage &gridLayer, std::int32_t s);

// Paints exactly the pixels drawGrid(s) sets back to the background grey.
void eraseGrid(QImage &gridLayer, std::int32_t s);
