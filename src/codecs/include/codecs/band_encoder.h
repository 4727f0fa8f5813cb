#pragma once

#include "codecs/byte_sink.h"

#include <QImage>
#include <QRect>

#include <functional>

namespace spotra {

// An encoder of a picture that is composed a band of rows at a time and never whole: the caller
// composes the rows nextBand() names into band() and hands them on with writeBand(), until
// nextBand() is empty, then calls finish(). Each encoder's constructor refuses a size its format
// cannot hold before any byte is written; after a failure the encoder is spent.
class BandEncoder {
public:
    virtual ~BandEncoder() = default;

    // The rows of the picture (all its columns) that the next band holds, in the order the file
    // keeps them; empty once every row is written.
    virtual QRect nextBand() const = 0;
    // Where the rows of nextBand() are to be composed: its first nextBand().height() rows, as
    // wide as the picture, in the format the encoder takes.
    virtual QImage &band() = 0;
    // Encodes the rows composed in band() and hands the bytes to sink ("Stream write error" when
    // it refuses them).
    virtual void writeBand(ByteSink &sink) = 0;
    // Ends the file.
    virtual void finish(ByteSink &sink) = 0;
};

// Composes the rows of area (all columns of the picture, a run of rows) into the first
// area.height() rows of band, in the band's format.
using BandComposer = std::function<void(const QRect &area, QImage &band)>;

} // namespace spotra
