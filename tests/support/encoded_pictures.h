#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace spotra {

// A whole picture in memory through the program's own band encoders, one band after another:
// the bytes its saves give for that picture. Any format of image is taken.
QByteArray encodeBmp24(const QImage &image);
QByteArray encodeJpeg(const QImage &image);

// The image written to path by the program's bitmap file writer.
void writeBmpFile(const QString &path, const QImage &image);

// A small bitmap (40 x 30) of a colour of its own for each shade, so that which one is open shows:
// the pictures of a study in tests.
void putShadedPicture(const QString &path, int shade);

} // namespace spotra
