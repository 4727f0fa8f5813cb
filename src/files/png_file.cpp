#include "files/png_file.h"

#include "codecs/png_codec.h"
#include "encoded_file.h"
#include "files/file_io.h"

#include <QFile>

namespace spotra {

namespace {
class FileInput : public ByteSource {
public:
    explicit FileInput(QFile &file) : m_file(file) {}
    qint64 read(char *buffer, qint64 capacity) override { return m_file.read(buffer, capacity); }

private:
    QFile &m_file;
};
} // namespace

SamplePicture readPngFile(const QString &path, ReadingNotes *notes)
{
    QFile file;
    openRegularFile(file, path);
    FileInput input(file);
    return decodePng(input, notes);
}

void writePngFile(const QString &path, QSize size, const BandComposer &composeBand)
{
    PngEncoder encoder(size.width(), size.height());
    writeEncodedFile(path, encoder, composeBand);
}

} // namespace spotra
