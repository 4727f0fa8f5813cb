#pragma once

#include "codecs/band_encoder.h"
#include "codecs/sample_picture.h"

#include <QSize>
#include <QString>

namespace spotra {

// Reads the PNG file at path as decodePng does its bytes, 64 KiB at a time. "Cannot open file
// <path>" when it cannot be opened, and decodePng's failures; notes, where given, as decodePng's.
SamplePicture readPngFile(const QString &path, ReadingNotes *notes = nullptr);

// Writes a picture of the given size, composed band by band and never whole, as an 8-bit RGB PNG
// (see PngEncoder), replacing any file at path only once the data are complete.
void writePngFile(const QString &path, QSize size, const BandComposer &composeBand);

} // namespace spotra
