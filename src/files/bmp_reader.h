#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

// Decodes a Windows BMP held in memory into a Format_RGB888 image. Empty input gives a null
// image. Failures: "Bitmap image is not valid", "Stream read error", "Out of memory".
QImage decodeBmp(QByteArrayView bytes);

// Reads and decodes the BMP file at path ("Cannot open file <path>" when it cannot be opened), the
// same as decodeBmp of its bytes; uncompressed pixel rows are read a band at a time straight
// into the raster, so the file is never in memory whole.
QImage readBmpFile(const QString &path);
