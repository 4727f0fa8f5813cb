#pragma once

#include "model/image_layers.h"
#include "model/marker_store.h"

#include <QString>
#include <cstdint>

namespace spotra {

// The program's whole state: the markers, the picture layers, the grid spacing and the name of
// the picture last opened. The window holds one; tests make their own.
struct Workspace {
    static constexpr std::int32_t InitialGridSpacing = 50;

    MarkerStore store;
    ImageLayers layers;
    std::int32_t gridSpacing = InitialGridSpacing;
    QString pictureFileName;

    // The start state: this grid spacing, no markers, the white start picture.
    void reset(std::int32_t spacing = InitialGridSpacing);

    QSize pictureSize() const { return layers.size(); }
    // Adds a marker of class c centred on (x, y), kept inside the picture.
    void addMarker(MarkerClass c, std::int32_t x, std::int32_t y) { store.addMarker(c, x, y, pictureSize()); }
    // Drags marker index so that the point grabOffset of its square follows the pointer, the
    // pointer kept inside the picture.
    void dragMarker(int index, QPoint pointer, QPoint grabOffset);
    // The grid's spacing becomes spacing (the grid then shows only its lines). Spacings of 0 or
    // less change nothing; returns whether the grid changed.
    bool changeGridSpacing(std::int32_t spacing);
};

} // namespace spotra
