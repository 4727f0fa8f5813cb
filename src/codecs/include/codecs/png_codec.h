#pragma once

#include "codecs/band_encoder.h"
#include "codecs/byte_source.h"
#include "codecs/sample_picture.h"

#include <QByteArrayView>

#include <memory>

namespace spotra {

// Whether the first bytes of a file are PNG's eight-byte signature.
bool hasPngSignature(QByteArrayView head);

// Decodes a PNG file, its bytes taken from input 64 KiB at a time, into its samples (see
// SamplePicture): every colour type and bit depth, interlaced or not; palette and fewer than 8
// bits become 8-bit RGB, 16-bit grey stays 16-bit grey and 16-bit colour 16-bit colour; alpha
// (and tRNS transparency) is composed over white. Failures: "PNG image is not valid",
// "Stream read error", "Out of memory" (also for more than 2^28 pixels). notes, where given, may
// hold the control the reading is followed and cancelled by.
SamplePicture decodePng(ByteSource &input, ReadingNotes *notes = nullptr);

// The PNG the program saves: 8-bit RGB, not interlaced, zlib's default level and libpng's
// default filters, bands from the top down; band() is Format_RGB888. Failures: "Out of memory"
// for a size PNG cannot hold, "Stream write error" when a sink refuses bytes.
class PngEncoder : public BandEncoder {
public:
    PngEncoder(int width, int height);
    ~PngEncoder() override;
    PngEncoder(const PngEncoder &) = delete;
    PngEncoder &operator=(const PngEncoder &) = delete;

    QRect nextBand() const override;
    QImage &band() override { return m_band; }
    void writeBand(ByteSink &sink) override;
    void finish(ByteSink &sink) override;

    struct State;

private:
    std::unique_ptr<State> d;
    int m_width, m_height;
    int m_top = 0;
    QImage m_band;
};

} // namespace spotra
