#include "workspace/workspace.h"

#include "workspace/grid.h"

void Workspace::init(std::int32_t spacingBoxValue)
{
    GridSpacing = spacingBoxValue;
    store.ClearMarkers();
    InitLayers(layers, spacingBoxValue);
}

void Workspace::changeGridSpacing(std::int32_t v)
{
    if (v <= 0)
        return;
    EraseGrid(layers.grid, GridSpacing);
    GridSpacing = v;
    DrawGrid(layers.grid, GridSpacing);
}
