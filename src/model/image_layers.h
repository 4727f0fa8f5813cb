#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

// The three stacked rasters of the picture: the base picture, the dotted grid layer (grey is
// transparent) and the static marker layer (white is transparent).
struct ImageLayers {
    static constexpr int StartWidth = 625;
    static constexpr int StartHeight = 385;

    QImage base;         // Format_RGB888
    QImage grid;         // Format_Grayscale8: GridBackground, GridBlack, GridWhite
    QImage staticLayer;  // Format_RGB32, or null while it holds only white
    bool gridShown = false;

    QSize size() const { return base.size(); }

    // The start state: white 625 x 385 base picture, grid layer with the grid at gridSpacing
    // drawn, white static layer. Whether the grid is shown is left as it is.
    void reset(std::int32_t gridSpacing);

    // Colour of a base-picture pixel; white (every bit set) outside the picture.
    QRgb basePixel(int x, int y) const;

    // The static layer to draw on: allocated white first when it is still null.
    QImage &ensureStaticLayer();
    // Colour of a static-layer pixel (white where nothing was drawn).
    QRgb staticPixel(int x, int y) const;
};

// Every channel value c of the base picture becomes 255 - c.
void invertBasePicture(ImageLayers &layers);

// Makes the whole static layer white again.
void clearStaticLayer(ImageLayers &layers);

// Draws a 24- or 32-bit raster onto the static layer at (0, 0), leaving out exact white and
// cutting at the layer's edges.
void drawOntoStaticLayer(ImageLayers &layers, const QImage &picture);
