#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <memory>

#include "codecs/byte_sink.h"
#include "codecs/byte_source.h"

namespace spotra {

// Decodes JPEG data at full scale with the floating-point inverse DCT, block smoothing and fancy
// upsampling into a Format_RGB888 image (grey files give equal R, G, B). Decoder warnings are
// ignored, so truncated data decode as far as they go. Fatal errors: "JPEG error #<n>" with
// libjpeg's message number; "Out of memory" for absurd sizes.
QImage decodeJpeg(QByteArrayView bytes);
// The same for the bytes input gives, 64 KiB at a time: the file is never in memory whole.
// "Stream read error" when input cannot be read.
QImage decodeJpeg(ByteSource &input);

// Encodes an image as baseline JPEG: quality 90 (baseline tables), YCbCr with 2x2/1x1/1x1
// sampling, floating-point DCT, standard Huffman tables, JFIF density unit 0 at 1:1.
QByteArray encodeJpeg(const QImage &image);
// The same, handing the bytes to sink as they are made.
void encodeJpeg(const QImage &image, ByteSink &sink);

// The encoder of encodeJpeg fed rows a band at a time, for pictures composed band by band:
// the bytes are the same as encodeJpeg's of the whole picture. Failures: "JPEG error #<n>"
// (the constructor already refuses sizes JPEG cannot hold, before any byte reaches a sink),
// "Stream write error" when a sink refuses bytes. After a failure the encoder is spent.
class JpegEncoder {
public:
    JpegEncoder(int width, int height);
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder &) = delete;
    JpegEncoder &operator=(const JpegEncoder &) = delete;

    // The next count rows, each width packed R, G, B bytes.
    void writeRows(const uchar *const *rows, int count, ByteSink &sink);
    // Ends the picture and hands the rest of the bytes to sink.
    void finish(ByteSink &sink);

    // A good number of rows for one band of a picture of this width (a multiple of 16).
    static int rowsPerBand(int width);

    struct State;

private:
    void check(int code);
    std::unique_ptr<State> d;
};

} // namespace spotra
