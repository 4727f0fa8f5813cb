#pragma once

#include <QByteArrayView>
#include <QImage>

// Decodes a Windows BMP held in memory into a Format_RGB888 image. Empty input gives a null
// image. Failures: "Bitmap image is not valid", "Stream read error", "Out of memory".
QImage decodeBmp(QByteArrayView bytes);
