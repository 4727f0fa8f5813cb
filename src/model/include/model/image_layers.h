#pragma once

#include <QImage>
#include <QSize>

#include <algorithm>
#include <cstdint>

namespace spotra {

// The stacked layers of the picture: the base picture, the dotted grid (drawn from its spacing
// while shown, see grid.h) and the static marker layer (white is transparent).
struct ImageLayers {
    static constexpr int StartWidth = 625;
    static constexpr int StartHeight = 385;

    QImage base;         // Format_RGB888
    QImage staticLayer;  // Format_RGB32, or null while it holds only white
    bool gridShown = false;

    QSize size() const { return base.size(); }

    // The start state: white 625 x 385 base picture, white static layer. Whether the grid is
    // shown is left as it is.
    void reset();
    // The white 625 x 385 picture the program starts with.
    static QImage startPicture();

    // Colour of a base-picture pixel; white (every bit set) outside the picture.
    QRgb basePixel(int x, int y) const;

    // Colour of a static-layer pixel (white where nothing was drawn).
    QRgb staticPixel(int x, int y) const;
};

// Whether a static-layer pixel shows over what lies beneath: exact white is transparent.
inline bool staticPixelShows(QRgb c)
{
    return (c & 0xFFFFFF) != 0xFFFFFF;
}

// Every channel value c of the base picture becomes 255 - c.
void invertBasePicture(ImageLayers &layers);

// A static layer of this size that holds only white (Format_RGB32); "Out of memory" when it
// cannot be had.
QImage makeStaticLayer(QSize size);

// The mask rule: a raster goes onto the static layer from (0, 0), cut at the picture's size,
// every pixel as it is except exact white, which leaves the layer as it was. Calls
// draw(x, y, colour) for each pixel that goes on, row by row. Fails with "Out of memory" when
// the raster cannot be read as 24-bit pixels.
template <typename DrawFn>
void forEachMaskPixel(const QImage &mask, QSize picture, DrawFn &&draw);

namespace image_layers_detail {
QImage maskAsRgb888(const QImage &mask);
}

template <typename DrawFn>
void forEachMaskPixel(const QImage &mask, QSize picture, DrawFn &&draw)
{
    if (mask.isNull())
        return;
    const QImage src = image_layers_detail::maskAsRgb888(mask);
    const int w = std::min(src.width(), picture.width());
    const int h = std::min(src.height(), picture.height());
    for (int y = 0; y < h; ++y) {
        const uchar *s = src.constScanLine(y);
        for (int x = 0; x < w; ++x, s += 3)
            if (const QRgb c = qRgb(s[0], s[1], s[2]); staticPixelShows(c))
                draw(x, y, c);
    }
}

} // namespace spotra
