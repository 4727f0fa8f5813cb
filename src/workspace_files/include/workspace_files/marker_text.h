#pragma once

#include "files/text_file.h"
#include "model/marker_store.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace spotra {

class Workspace;

// The marker text file's bytes for these markers, all of one size, on the picture of this name:
// "; " + pictureFileName, "; Color   X   Y", then "L X Y" per marker in index order, every line
// ending in CR LF.
QByteArray markerFileText(const QString &pictureFileName, const std::vector<Marker> &markers, std::int32_t size);

// Reads the marker text file at path, passing each marker line to marker in file order, and
// returns its first line (without the line end). Fails with the file's own error, or with
// "Invalid numeric input on line N" at a malformed marker line once the lines before it were passed on.
QByteArray readMarkerTextFile(const QString &path, const std::function<void(const MarkerCentre &)> &marker);

// How a marker text file the program names by itself is read: a link at its name is refused
// (LinkAtName), and where bytesRead is given, every byte of a file read through is handed to it
// in order, those after a Ctrl-Z that ends the markers too.
struct MarkerFileReading {
    LinkAtName link = LinkAtName::Followed;
    std::function<void(const char *data, std::size_t size)> bytesRead;
};
QByteArray readMarkerTextFile(const QString &path, const std::function<void(const MarkerCentre &)> &marker,
                              const MarkerFileReading &reading);

// Writes the workspace's markers as a marker text file. An existing file is replaced only when
// complete.
void exportMarkerText(const Workspace &ws, const QString &path);

// Reads a marker text file and adds its markers behind the ones already present, as one step of
// the history; after a failure the markers of the lines before it stay. Gives the number of
// marker lines that added nothing because the store was full (see storeFullNotice()).
std::size_t importMarkerText(Workspace &ws, const QString &path);

} // namespace spotra
