#include "files/jpeg_file.h"

#include "codecs/jpeg_codec.h"
#include "encoded_file.h"
#include "files/file_io.h"

#include <QFile>

namespace spotra {

QImage readJpegFile(const QString &path, ReadingNotes *notes)
{
    QFile file;
    openRegularFile(file, path);
    FileByteSource input(file);
    return decodeJpeg(input, notes);
}

void writeJpegFile(const QString &path, QSize size, const BandComposer &composeBand)
{
    JpegEncoder encoder(size.width(), size.height());
    writeEncodedFile(path, encoder, composeBand);
}

} // namespace spotra
