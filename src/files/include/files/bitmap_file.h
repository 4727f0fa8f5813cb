#pragma once

#include "codecs/band_encoder.h"
#include "codecs/sample_picture.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace spotra {

// Reads and decodes the BMP file at path ("Cannot open file <path>" when it cannot be opened), the
// same as decodeBmp of its bytes (a null picture for an empty file); uncompressed pixel rows are
// read a band at a time straight into the raster, so the file is never in memory whole. notes,
// where given, as decodeBmp's.
SamplePicture readBmpFile(const QString &path, ReadingNotes *notes = nullptr);

// Writes a picture of the given size, composed band by band and never whole, as an uncompressed
// 24-bit BMP (see BmpEncoder), replacing any file at path only once the data are complete. A size
// no BMP can hold is refused with "Out of memory" before the file is touched.
void writeBmpFile(const QString &path, QSize size, const BandComposer &composeBand);

} // namespace spotra
