#pragma once

#include "codecs/band_encoder.h"

#include <QByteArray>

#include <vector>

namespace spotra {

// The uncompressed 24-bit Windows BMP the program writes: 14-byte file header, 40-byte
// information header (resolutions 0, colours 0, no colour table), rows bottom-up padded to 4
// bytes. The bands go from the bottom of the picture up, as the file holds the rows, and band()
// is a Format_BGR888 raster whose rows are laid out as the file's, so they go to the sink from
// where they were composed. A picture too large for the format is refused with "Out of memory".
class BmpEncoder : public BandEncoder {
public:
    BmpEncoder(int width, int height);

    QRect nextBand() const override;
    QImage &band() override { return m_band; }
    void writeBand(ByteSink &sink) override;
    void finish(ByteSink &sink) override;

private:
    void writeHeader(ByteSink &sink);

    int m_width, m_height;
    int m_bottom;          // rows from this one down are written
    QByteArray m_header;   // until it is written
    qsizetype m_rowLength; // bytes of a file row, padding included
    int m_bandRows = 0;
    QByteArray m_rows;     // the band's memory
    QImage m_band;
    std::vector<ByteSink::Piece> m_pieces;
};

} // namespace spotra
