#include "model/workspace.h"

namespace spotra {

void Workspace::reset(std::int32_t spacing)
{
    gridSpacing = spacing;
    store.clearMarkers();
    layers.reset();
}

void Workspace::dragMarker(int index, QPoint pointer, QPoint grabOffset)
{
    const QPoint p = MarkerStore::keptInside(pointer, pictureSize());
    store.moveMarker(index, p.x() - grabOffset.x(), p.y() - grabOffset.y());
}

bool Workspace::changeGridSpacing(std::int32_t spacing)
{
    // The grid is drawn from its spacing whenever it is composed: the old lines go with the old value.
    if (spacing <= 0)
        return false;
    gridSpacing = spacing;
    return true;
}

} // namespace spotra
