/*
 * Decodes a PNG file through a byte source, leaving the page count to decodePng, and writes one by
 * handing an encoder to writeEncodedFile.
 */
#include "files/png_file.h"

#include "codecs/png_codec.h"
#include "encoded_file.h"
#include "files/file_io.h"

namespace spotra {

SamplePicture readPngFile(const QString &path, ReadingNotes *notes)
{
    FileByteSource input(path);
    return decodePng(input, notes);
}

void writePngFile(const QString &path, QSize size, const BandComposer &composeBand)
{
    PngEncoder encoder(size.width(), size.height());
    writeEncodedFile(path, encoder, composeBand);
}

} // namespace spotra
