#include "model/workspace.h"

#include "model/grid.h"

void Workspace::reset(std::int32_t spacing)
{
    gridSpacing = spacing;
    store.clearMarkers();
    layers.reset(spacing);
}

void Workspace::dragMarker(int index, QPoint pointer, QPoint grabOffset)
{
    const QPoint p = MarkerStore::keptInside(pointer, pictureSize());
    store.moveMarker(index, p.x() - grabOffset.x(), p.y() - grabOffset.y());
}

bool Workspace::changeGridSpacing(std::int32_t spacing)
{
    if (spacing <= 0)
        return false;
    eraseGrid(layers.grid, gridSpacing);
    gridSpacing = spacing;
    drawGrid(layers.grid, gridSpacing);
    return true;
}
