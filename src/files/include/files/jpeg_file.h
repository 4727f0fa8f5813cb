#pragma once

#include "codecs/band_encoder.h"
#include "codecs/sample_picture.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace spotra {

// Reads and decodes the JPEG file at path as decodeJpeg does its bytes, 64 KiB at a time, so the
// file is never in memory whole. "Cannot open file <path>" when it cannot be opened, "Stream
// read error" when reading fails, and decodeJpeg's failures; notes, where given, as decodeJpeg's.
SamplePicture readJpegFile(const QString &path, ReadingNotes *notes = nullptr);

// Writes a picture of the given size, composed band by band and never whole, as JPEG (see
// JpegEncoder), replacing any file at path only once the data are complete. A size JPEG cannot
// hold is refused before the file is touched.
void writeJpegFile(const QString &path, QSize size, const BandComposer &composeBand);

} // namespace spotra
