#pragma once

#include "model/marker_store.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace spotra {

struct Workspace;

// The marker text file's bytes for these markers, all of one size, on the picture of this name.
QByteArray markerFileText(const QString &pictureFileName, const std::vector<Marker> &markers, std::int32_t size);

// Writes the marker text file: "; " + pictureFileName, "; Color   X   Y", then "L X Y" per marker
// in index order, every line ending in CR LF. An existing file is replaced only when complete.
void exportMarkerText(const Workspace &ws, const QString &path);

// Reads a marker text file and adds one marker per marker line through addMarker, behind the
// markers already present.
void importMarkerText(Workspace &ws, const QString &path);

} // namespace spotra
