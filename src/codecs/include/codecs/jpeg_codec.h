#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <memory>
#include <vector>

#include "codecs/band_encoder.h"
#include "codecs/byte_sink.h"
#include "codecs/byte_source.h"
#include "codecs/sample_picture.h"

namespace spotra {

// Decodes JPEG data at full scale with the floating-point inverse DCT, block smoothing and fancy
// upsampling into a Format_RGB888 image (grey files give equal R, G, B). Decoder warnings do not
// stop it, so truncated data decode as far as they go (the rest grey); notes, where given, then
// say that the data end early. Fatal errors: "JPEG error #<n>" with libjpeg's message number;
// "Out of memory" for absurd sizes.
QImage decodeJpeg(QByteArrayView bytes, ReadingNotes *notes = nullptr);
// The same for the bytes input gives, 64 KiB at a time: the file is never in memory whole.
// "Stream read error" when input cannot be read.
QImage decodeJpeg(ByteSource &input, ReadingNotes *notes = nullptr);

// The JPEG encoder the program saves with: baseline, quality 90 (baseline tables), YCbCr with
// 2x2/1x1/1x1 sampling, floating-point DCT, standard Huffman tables, one sequential scan, JFIF
// density unit 0 at 1:1. The bands go from the top of the picture down; band() is Format_RGB888.
// The bytes are the same however the picture is cut into bands. Failures: "JPEG error #<n>" (the
// constructor already refuses sizes JPEG cannot hold), "Stream write error" when a sink refuses
// bytes.
class JpegEncoder : public BandEncoder {
public:
    JpegEncoder(int width, int height);
    ~JpegEncoder() override;
    JpegEncoder(const JpegEncoder &) = delete;
    JpegEncoder &operator=(const JpegEncoder &) = delete;

    QRect nextBand() const override;
    QImage &band() override { return m_band; }
    void writeBand(ByteSink &sink) override;
    void finish(ByteSink &sink) override;

    struct State;

private:
    void check(int code);
    std::unique_ptr<State> d;
    int m_width, m_height;
    int m_top = 0; // rows above this one are written
    QImage m_band;
    std::vector<const uchar *> m_rows;
};

} // namespace spotra
