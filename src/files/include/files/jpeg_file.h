#pragma once

#include <QImage>
#include <QString>

namespace spotra {

// Reads and decodes the JPEG file at path as decodeJpeg does its bytes, 64 KiB at a time, so the
// file is never in memory whole. "Cannot open file <path>" when it cannot be opened, "Stream
// read error" when reading fails, and decodeJpeg's failures.
QImage readJpegFile(const QString &path);

} // namespace spotra
