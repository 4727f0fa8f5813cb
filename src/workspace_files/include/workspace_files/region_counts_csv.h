#pragma once

#include "analysis/region_tally.h"
#include "model/picture_scale.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace spotra {

// The region counts table (RFC 4180, UTF-8, CR LF): its header
// "picture,region,area_px,area,R,G,B,K,total,R_density,G_density,B_density,K_density,total_density,area_unit".
QByteArray regionCountsHeader();

// The records of one picture's rows: area in the area unit (with the scale; a picture without one
// in megapixels whatever unit is asked for, as its area_unit says), each density its count divided
// by that area. Numbers are written in the shortest form that reads back to the same double.
QByteArray regionCountsRecords(const QString &picture, const std::vector<CountRow> &rows,
                               const std::optional<PictureScale> &scale, AreaUnit unit);

// A number as the tables write it: a whole number as one, any other in the shortest text that
// reads back as the same double.
QByteArray exactNumber(double value);

} // namespace spotra
