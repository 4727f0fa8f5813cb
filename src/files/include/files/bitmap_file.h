#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace spotra {

// Reads and decodes the BMP file at path ("Cannot open file <path>" when it cannot be opened), the
// same as decodeBmp of its bytes; uncompressed pixel rows are read a band at a time straight into
// the raster, so the file is never in memory whole.
QImage readBmpFile(const QString &path);

// Writes the image as an uncompressed 24-bit BMP, replacing any file at path only once the data
// are complete.
void writeBmpFile(const QString &path, const QImage &image);

// The same for a picture of the given size that is composed band by band (see writeBmp24) and
// never whole. A size no BMP can hold is refused with "Out of memory" before the file is touched.
void writeBmpFile(const QString &path, QSize size, const std::function<void(const QRect &, QImage &)> &composeBand);

} // namespace spotra
