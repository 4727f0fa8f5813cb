/*
 * Decodes a TIFF file from a QFile, which must be open before decodeTiff gets it, and writes one
 * by handing an encoder to writeEncodedFile.
 */
#include "files/tiff_file.h"

#include "codecs/tiff_codec.h"
#include "encoded_file.h"
#include "files/file_io.h"

#include <QFile>

namespace spotra {

SamplePicture readTiffFile(const QString &path, ReadingNotes *notes)
{
    QFile file;
    openRegularFile(file, path);
    return decodeTiff(file, notes);
}

void writeTiffFile(const QString &path, QSize size, const BandComposer &composeBand)
{
    TiffEncoder encoder(size.width(), size.height());
    writeEncodedFile(path, encoder, composeBand);
}

} // namespace spotra
