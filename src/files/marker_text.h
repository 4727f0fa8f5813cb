#pragma once

#include "workspace/marker_store.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct Workspace;

// The marker text file's bytes for these markers, all of one size, on the picture of this name.
QByteArray markerFileText(const QString &imageFileName, const std::vector<Marker> &markers, std::int32_t size);

// Writes the marker text file: "; " + ImageFileName, "; Color   X   Y", then "L X Y" per marker
// in index order, every line ending in CR LF. An existing file is replaced only when complete.
void ExportMarkers(const Workspace &ws, const QString &path);

// Reads a marker text file and adds one marker per marker line through AddMarker, behind the
// markers already present.
void ImportMarkers(Workspace &ws, const QString &path);
