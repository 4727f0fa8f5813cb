#pragma once

#include "controllers/study.h"

#include <QString>

namespace spotra {

// The file that keeps the regions and the scale of the study's picture at index: beside its count
// file, "<picture>.regions.geojson" in the folder the count is read from.
QString studyRegionsFile(const Study &study, int index);

} // namespace spotra
