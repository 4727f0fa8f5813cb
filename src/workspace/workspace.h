#pragma once

#include "workspace/image_layers.h"
#include "workspace/marker_store.h"

#include <QPoint>
#include <QString>
#include <cstdint>

// The program's whole state: the markers, the picture layers, the grid spacing, the name of the
// picture last chosen and the pointer state. The window holds one; tests make their own.
struct Workspace {
    static constexpr std::int32_t InitialGridSpacing = 50;

    MarkerStore store;
    ImageLayers layers;
    std::int32_t GridSpacing = InitialGridSpacing;
    QString ImageFileName;

    bool ImagePressed = false;
    QPoint DragOffset;

    // Start state: grid spacing from the spacing box, no markers, the white start picture.
    void init(std::int32_t spacingBoxValue = InitialGridSpacing);

    QSize pictureSize() const { return layers.size(); }
    // Adds a marker centred on (x, y), limited to the picture.
    void AddMarker(MarkerClass c, std::int32_t x, std::int32_t y) { store.AddMarker(c, x, y, pictureSize()); }
    // The grid's spacing becomes v (the grid then shows only lines of spacing v); values of 0 or
    // less change nothing.
    void changeGridSpacing(std::int32_t v);
};
