#pragma once

#include "model/marker_class.h"
#include "model/marker_store.h"

#include <QPoint>

#include <cstdint>
#include <vector>

namespace spotra {

// The proposed centres worth adding as markers of class c: those at least half the objects'
// diameter away from the centre of every marker already in markers, in their order. An object
// counted already is not proposed again, whatever the class it was counted in.
std::vector<MarkerCentre> proposalsAwayFromMarkers(const std::vector<QPoint> &centres, const MarkerStore &markers,
                                                   MarkerClass c, std::int32_t diameter);

} // namespace spotra
