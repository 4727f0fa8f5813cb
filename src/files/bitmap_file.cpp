#include "files/bitmap_file.h"

#include "codecs/bmp_reader.h"
#include "codecs/bmp_writer.h"
#include "files/file_io.h"

QImage readBmpFile(const QString &path)
{
    return decodeBmp(readWholeFile(path));
}

void writeBmpFile(const QString &path, const QImage &image)
{
    writeFileAtomically(path, encodeBmp24(image));
}
