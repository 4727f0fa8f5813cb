#pragma once

#include <QImage>
#include <QString>

// Reads and decodes the BMP file at path ("Cannot open file <path>" when it cannot be read).
QImage readBmpFile(const QString &path);

// Writes the image as an uncompressed 24-bit BMP, replacing any file at path only once the data
// are complete.
void writeBmpFile(const QString &path, const QImage &image);
