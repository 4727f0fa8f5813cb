#include "model/grid.h"

#include <cstring>

QImage makeGridLayer(int width, int height)
{
    QImage layer(width, height, QImage::Format_Grayscale8);
    if (!layer.isNull())
        layer.fill(GridBackground);
    return layer;
}

namespace {

// Sets the pixels of the lines of spacing s: dotted when erase is false, background otherwise.
void paintLines(QImage &layer, std::int32_t s, bool erase)
{
    if (s <= 0 || layer.isNull())
        return;
    const int w = layer.width();
    const int h = layer.height();
    auto dot = [erase](int parity) { return erase ? GridBackground : (parity & 1 ? GridWhite : GridBlack); };
    for (std::int64_t y = 0; y < h; y += s) {
        uchar *row = layer.scanLine(int(y));
        if (erase) {
            std::memset(row, GridBackground, size_t(w));
        } else {
            for (int x = 0; x < w; ++x)
                row[x] = dot(x);
        }
    }
    for (int y = 0; y < h; ++y) {
        uchar *row = layer.scanLine(y);
        const uchar v = dot(y);
        for (std::int64_t x = 0; x < w; x += s)
            row[x] = v;
    }
}

} // namespace

void drawGrid(QImage &gridLayer, std::int32_t s)
{
    paintLines(gridLayer, s, false);
}

void eraseGrid(QImage &gridLayer, std::int32_t s)
{
    paintLines(gridLayer, s, true);
}
