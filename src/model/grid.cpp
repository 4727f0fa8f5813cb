/*
 * Makes the grey grid layer and draws or erases its dotted lines in place, with both going through
 * paintDots.
 */
#include "model/grid.h"

namespace spotra {

QImage makeGridLayer(int width, int height)
{
    QImage layer(width, height, QImage::Format_Grayscale8);
    if (!layer.isNull())
        layer.fill(GridBackground);
    return layer;
}

namespace {

void paintDots(QImage &layer, std::int32_t s, bool erase)
{
    for (int y = 0; y < layer.height(); ++y) {
        uchar *row = layer.scanLine(y);
        // Erasing walks the same dots as drawing, so it needs the spacing the grid was drawn with.
        forEachGridDot(y, 0, layer.width() - 1, s, [&](int x, uchar grey) { row[x] = erase ? GridBackground : grey; });
    }
}

} // namespace

void drawGrid(QImage &gridLayer, std::int32_t s)
{
    paintDots(gridLayer, s, false);
}

void eraseGrid(QImage &gridLayer, std::int32_t s)
{
    paintDots(gridLayer, s, true);
}

} // namespace spotra
