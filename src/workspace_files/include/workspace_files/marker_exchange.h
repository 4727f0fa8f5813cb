#pragma once

#include "model/marker_store.h"
#include "workspace_files/class_names.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace spotra {

class Workspace;

// The files markers travel in: the marker text file, a CSV table ("class,name,x,y"), GeoJSON
// points (one Feature per class, a MultiPoint in picture pixels with the class's name as its
// classification, as slide-analysis platforms import points), and the marker file of ImageJ's
// Cell Counter plug-in (types 1 to 4 for R, G, B, K).
enum class MarkerFileType { Text, Csv, GeoJson, CellCounterXml };

// The type a file's name gives: .txt, .csv, .geojson or .json, .xml (either case); nothing for
// any other name.
std::optional<MarkerFileType> markerFileTypeOf(const QString &path);

// What a reader found besides the markers.
struct MarkerFileNotes {
    // The picture the file names, where it names one.
    QString pictureFileName;
    // Cell Counter markers of a type other than 1 to 4, and on a slice other than the first:
    // left out, since they have no class here.
    std::size_t otherTypes = 0;
    std::size_t otherSlices = 0;

    bool leftOutAny() const { return otherTypes > 0 || otherSlices > 0; }
};

// The file's text for these markers (their centres) in file order, on the picture of this name,
// with the classes' names. The CSV is UTF-8 with CR LF line ends.
QByteArray markerExchangeText(MarkerFileType type, const QString &pictureFileName,
                              const std::vector<MarkerCentre> &markers, const ClassNames &names);

// Reads every marker of the file at path as the type says, in file order; a class is found by its
// letter first, then by its name among names. A file that is not what its type says fails with a
// message naming the file and the line (or the feature) where that shows, and gives nothing.
// Readers hold no more than the file's markers: the CSV and the Cell Counter XML are read piece by
// piece, and a GeoJSON file is refused past 64 MiB.
std::vector<MarkerCentre> readMarkerExchangeFile(const QString &path, MarkerFileType type, const ClassNames &names,
                                                 MarkerFileNotes *notes = nullptr);

// Writes the markers as the type says; an existing file is replaced only when complete.
void writeMarkerExchangeFile(const QString &path, MarkerFileType type, const QString &pictureFileName,
                             const std::vector<MarkerCentre> &markers, const ClassNames &names);


// Writes the workspace's markers to the file at path as the type says.
void exportMarkers(const Workspace &ws, const QString &path, MarkerFileType type, const ClassNames &names);

// What an import did besides adding markers.
struct MarkerImport {
    std::size_t leftOutStoreFull = 0; // markers that added nothing because the store was full
    MarkerFileNotes notes;
};

// Reads the file and adds its markers behind the ones already present, as one step of the history.
// A file that cannot be read whole adds nothing.
MarkerImport importMarkers(Workspace &ws, const QString &path, MarkerFileType type, const ClassNames &names);

} // namespace spotra
