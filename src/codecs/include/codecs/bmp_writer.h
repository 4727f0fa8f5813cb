#pragma once

#include "codecs/byte_sink.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <functional>

namespace spotra {

// The uncompressed 24-bit Windows BMP of an image: 14-byte file header, 40-byte information
// header (resolutions 0, colours 0, no colour table), rows bottom-up padded to 4 bytes.
QByteArray encodeBmp24(const QImage &image);

// The same bytes for a width x height picture that is composed band by band and never whole:
// composeBand(area, band) draws the rows of area (all columns, a run of rows) into the first
// area.height() rows of band, a Format_BGR888 raster as wide as the picture whose rows are laid
// out as the file's, and the rows go to sink from there as each band is done. Failures: "Out of
// memory" for a picture too large for the format (before any byte is written), "Stream write
// error" when sink refuses.
void writeBmp24(int width, int height, const std::function<void(const QRect &, QImage &)> &composeBand,
                ByteSink &sink);

// The 54 header bytes of a width x height file ("Out of memory" when it cannot be a BMP file),
// the length of one of its rows, and row y of image as a file row (blue, green, red, zero padding).
QByteArray bmp24Header(int width, int height);
qsizetype bmp24RowBytes(int width);
void bmp24Row(const QImage &image, int y, uchar *out);

} // namespace spotra
