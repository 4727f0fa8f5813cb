#pragma once

#include <QByteArray>
#include <QImage>

namespace spotra {

// The bytes the program's saves must give, made the plain way from a whole picture in memory:
// the reference the band-by-band saves are held to.

// libjpeg-turbo called directly, one row at a time: quality 90 with baseline tables, YCbCr
// 2x2/1x1/1x1, floating-point DCT, standard Huffman tables, one sequential scan, JFIF 1.01
// with density unit 0 at 1:1. rgb888 is Format_RGB888.
QByteArray referenceJpeg(const QImage &rgb888);

// An uncompressed bottom-up 24-bit BMP with a 40-byte information header (resolutions and colour
// counts 0), each row blue, green, red and zero padding to 4 bytes.
QByteArray referenceBmp24(const QImage &picture);

} // namespace spotra
