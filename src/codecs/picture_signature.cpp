/*
 * Recognises PNG and TIFF data by its first bytes; a head too short for a signature does not match
 * it.
 */
#include "codecs/picture_signature.h"

namespace spotra {

SignedFormat signedFormat(QByteArrayView head)
{
    static constexpr char Png[] = "\x89PNG\r\n\x1a\n";
    if (head.size() >= 8 && head.first(8) == QByteArrayView(Png, 8))
        return SignedFormat::Png;
    if (head.size() >= 4) {
        const QByteArrayView four = head.first(4);
        // The TIFF marks contain zero bytes, so their length is given.
        for (const char *tiff : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
            if (four == QByteArrayView(tiff, 4))
                return SignedFormat::Tiff;
    }
    return SignedFormat::None;
}

} // namespace spotra
