#pragma once

#include "codecs/band_encoder.h"
#include "codecs/sample_picture.h"

#include <QSize>
#include <QString>

namespace spotra {

// Reads the first page of the TIFF file at path as decodeTiff does, the file read piece by piece
// where libtiff asks. "Cannot open file <path>" when it cannot be opened, and decodeTiff's failures;
// notes, where given, as decodeTiff's.
SamplePicture readTiffFile(const QString &path, ReadingNotes *notes = nullptr);

// Writes a picture of the given size, composed band by band and never whole, as an 8-bit RGB
// Deflate TIFF (see TiffEncoder), replacing any file at path only once the data are complete.
void writeTiffFile(const QString &path, QSize size, const BandComposer &composeBand);

} // namespace spotra
