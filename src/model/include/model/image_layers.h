#pragma once

#include "model/levels.h"

#include <QImage>
#include <QSize>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace spotra {

// The stacked layers of the picture: the base picture, the dotted grid (drawn from its spacing
// while shown, see grid.h) and the static marker layer (white is transparent).
struct ImageLayers {
    static constexpr int StartWidth = 625;
    static constexpr int StartHeight = 385;

    QImage base;         // Format_RGB888: the picture as shown
    QImage staticLayer;  // Format_RGB32, or null while it holds only white
    bool gridShown = false;
    // The picture's own samples (8-bit RGB888, 16-bit Grayscale16 or RGBX64), of which base shows
    // the levels, inverted after them while inverted is set. Null while base holds them itself: an
    // 8-bit picture under identity levels, so that it costs no second raster (inverted or not).
    QImage samples;
    Levels levels;
    bool inverted = false;
    // While not empty, what is drawn shows previewSource() through this table (see previewTable)
    // instead of base: levels being chosen, computed for the pixels drawn only.
    std::vector<uchar> preview;
    const QImage &previewSource() const { return samples.isNull() ? base : samples; }

    QSize size() const { return base.size(); }

    // The start state: white 625 x 385 base picture, white static layer. Whether the grid is
    // shown is left as it is.
    void reset();
    // The white 625 x 385 picture the program starts with.
    static QImage startPicture();

    // Colour of a base-picture pixel; white (every bit set) outside the picture.
    QRgb basePixel(int x, int y) const;

    // The highest value of the picture's own samples: 255 or 65535.
    int sampleMaximum() const { return samples.isNull() ? 255 : spotra::sampleMaximum(samples); }
    // The picture's own samples at a pixel, whatever the levels and inversion show; the highest
    // value (white) outside the picture.
    std::array<int, 3> ownSamples(int x, int y) const;

    // Colour of a static-layer pixel (white where nothing was drawn).
    QRgb staticPixel(int x, int y) const;
};

// Whether a static-layer pixel shows over what lies beneath: exact white is transparent.
inline bool staticPixelShows(QRgb c)
{
    return (c & 0xFFFFFF) != 0xFFFFFF;
}

// Every channel value c of the base picture becomes 255 - c, and inverted flips.
void invertBasePicture(ImageLayers &layers);

// A new picture from its samples (see ImageLayers::samples): 8-bit ones shown as they are, wider
// ones through Auto levels, so that a dim 16-bit picture is never shown black; not inverted.
// "Out of memory" when the shown raster cannot be had; the layers change only on success.
void setPictureSamples(ImageLayers &layers, QImage samples);

// The table through which previewSource() shows the picture under these levels, inverted as it is
// (for an 8-bit picture whose base holds the samples, the inversion already there is undone first).
std::vector<uchar> previewTable(const ImageLayers &layers, const Levels &levels);

// How many samples of each value the picture's own samples have (see histogramOf).
Histogram ownHistogram(const ImageLayers &layers);

// Shows the picture through these levels (clamped to its scale), inverted as it is. An 8-bit
// picture first keeps its samples apart from base, and lets them go again under identity levels.
// "Out of memory" when that raster cannot be had; the layers change only on success.
void showLevels(ImageLayers &layers, const Levels &levels);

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
