#pragma once

#include <QByteArray>
#include <QImage>

// The uncompressed 24-bit Windows BMP of an image: 14-byte file header, 40-byte information
// header (resolutions 0, colours 0, no colour table), rows bottom-up padded to 4 bytes.
QByteArray encodeBmp24(const QImage &image);
