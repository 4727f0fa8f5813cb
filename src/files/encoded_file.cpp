/*
 * Composes and encodes a picture one band at a time inside the atomic write's callback.
 */
#include "encoded_file.h"

#include "files/file_io.h"

namespace spotra {

void writeEncodedFile(const QString &path, BandEncoder &encoder, const BandComposer &composeBand)
{
    writeFileAtomically(path, [&](ByteSink &file) {
        for (QRect area = encoder.nextBand(); !area.isEmpty(); area = encoder.nextBand()) {
            composeBand(area, encoder.band());
            encoder.writeBand(file);
        }
        // Reached even when the first area is already empty.
        encoder.finish(file);
    });
}

} // namespace spotra
