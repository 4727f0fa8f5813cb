#pragma once

#include <QString>

struct Workspace;

// Writes the marker text file: "; " + pictureFileName, "; Color   X   Y", then "L X Y" per marker
// in index order, every line ending in CR LF. An existing file is replaced only when complete.
void exportMarkers(const Workspace &ws, const QString &path);

// Reads a marker text file and adds one marker per marker line through addMarker, behind the
// markers already present.
void importMarkers(Workspace &ws, const QString &path);
