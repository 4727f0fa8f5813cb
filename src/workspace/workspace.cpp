#include "workspace/workspace.h"


void Workspace::init(std::int32_t spacingBoxValue)
{
    GridSpacing = spacingBoxValue;
    store.ClearMarkers();
    InitLayers(layers);
}

void Workspace::changeGridSpacing(std::int32_t v)
{
    // The grid is drawn from its spacing whenever it is composed: the old lines go with the old value.
    if (v > 0)
        GridSpacing = v;
}
