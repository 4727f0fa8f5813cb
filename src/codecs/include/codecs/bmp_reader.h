#pragma once

#include "codecs/sample_picture.h"

#include <QByteArrayView>
#include <QImage>

#include <cstdint>

namespace spotra {

// Decodes a Windows BMP held in memory into a Format_RGB888 image. Empty input gives a null
// image. Failures: "Bitmap image is not valid", "Stream read error", "Out of memory".
QImage decodeBmp(QByteArrayView bytes);

// Where decodeBmp(BitmapSource &) takes the bytes of a bitmap from, piece by piece: a file a band
// at a time, so that a large file is never in memory whole beside its raster.
class BitmapSource {
public:
    virtual ~BitmapSource() = default;
    // The number of bytes the bitmap has.
    virtual std::int64_t size() const = 0;
    // n bytes at pos, all within size(); valid until the next call. Fails with the error the
    // reader gives, e.g. "Stream read error" when the bytes cannot be read.
    virtual const uchar *bytes(std::int64_t pos, std::int64_t n) = 0;
};

// The same as decodeBmp of all the source's bytes: the header first, then uncompressed rows a
// band (about 1 MiB) at a time straight into the raster, run-length data a window of the same
// size at a time.
// notes, where given, may hold the control the reading is followed and cancelled by (looked at
// for every band and window).
QImage decodeBmp(BitmapSource &source, ReadingNotes *notes = nullptr);

} // namespace spotra
