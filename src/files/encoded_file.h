#pragma once

#include "codecs/band_encoder.h"

#include <QString>

namespace spotra {

// Writes a picture composed band by band through encoder to the file at path, replacing any file
// there only once the data are complete. Every picture save goes this way.
void writeEncodedFile(const QString &path, BandEncoder &encoder, const BandComposer &composeBand);

} // namespace spotra
