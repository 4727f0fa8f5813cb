/*
 * Decodes a JPEG file from a byte source into samples reported as one page, and writes one by
 * handing an encoder and the band composer to writeEncodedFile.
 */
#include "files/jpeg_file.h"

#include "codecs/jpeg_codec.h"
#include "encoded_file.h"
#include "files/file_io.h"

namespace spotra {

SamplePicture readJpegFile(const QString &path, ReadingNotes *notes)
{
    FileByteSource input(path);
    return {.samples = decodeJpeg(input, notes), .pageCount = 1};
}

void writeJpegFile(const QString &path, QSize size, const BandComposer &composeBand)
{
    JpegEncoder encoder(size.width(), size.height());
    writeEncodedFile(path, encoder, composeBand);
}

} // namespace spotra
