#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// Decodes JPEG data at full scale with the floating-point inverse DCT, block smoothing and fancy
// upsampling into a Format_RGB888 image (grey files give equal R, G, B). Decoder warnings are
// ignored, so truncated data decode as far as they go. Fatal errors: "JPEG error #<n>" with
// libjpeg's message number; "Out of memory" for absurd sizes.
QImage decodeJpeg(QByteArrayView bytes);

// Encodes an image as baseline JPEG: quality 90 (baseline tables), YCbCr with 2x2/1x1/1x1
// sampling, floating-point DCT, standard Huffman tables, JFIF density unit 0 at 1:1.
QByteArray encodeJpeg(const QImage &image);
