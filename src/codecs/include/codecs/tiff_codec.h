#pragma once

#include "codecs/band_encoder.h"
#include "codecs/sample_picture.h"

#include <QByteArrayView>

#include <memory>

class QIODevice;

namespace spotra {

// Whether the first bytes of a file are a TIFF's ("II*\0", "MM\0*") or a BigTIFF's ("II+\0",
// "MM\0+").
bool hasTiffSignature(QByteArrayView head);

// Decodes the first page of the TIFF (or BigTIFF) file device holds, read and seeked piece by
// piece, into its samples (see SamplePicture): 1, 2, 4, 8 and 16 bits per sample, 32-bit floating
// point and integer samples (scaled from their lowest to their highest value onto 16 bits), grey
// (black or white as zero), palette, RGB, with or without alpha, chunky or planar, strips or
// tiles, every compression libtiff decodes; CMYK, YCbCr, CIE L*a*b* and the other colour spaces
// libtiff renders, at 8 bits. libtiff's warnings are dropped and its errors end the decode, never
// reaching stderr. Failures: "TIFF image is not valid", "TIFF with <what> is not supported",
// "Stream read error", "Out of memory" (also for more than 2^28 pixels). notes, where given, may
// hold the control the reading is followed and cancelled by.
SamplePicture decodeTiff(QIODevice &device, ReadingNotes *notes = nullptr);

// The TIFF the program saves: 8-bit RGB, chunky, Deflate, strips of 64 rows from the top down;
// band() is Format_RGB888. Failures: "Out of memory" for a size beyond what it can hold,
// "Stream write error" when a sink refuses bytes, "TIFF image is not valid" should libtiff refuse.
class TiffEncoder : public BandEncoder {
public:
    TiffEncoder(int width, int height);
    ~TiffEncoder() override;
    TiffEncoder(const TiffEncoder &) = delete;
    TiffEncoder &operator=(const TiffEncoder &) = delete;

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
