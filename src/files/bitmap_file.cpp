#include "files/bitmap_file.h"

#include "codecs/bmp_reader.h"
#include "codecs/bmp_writer.h"
#include "codecs/codec_messages.h"
#include "core/app_error.h"
#include "encoded_file.h"
#include "files/file_io.h"

#include <QFile>

#include <new>
#include <vector>

namespace spotra {

namespace {

// The bitmap's bytes read from the file as the decoder asks for them, a band at a time.
class FileSource : public BitmapSource {
public:
    explicit FileSource(QFile &file) : m_file(file), m_size(file.size()) {}
    std::int64_t size() const override { return m_size; }
    const uchar *bytes(std::int64_t pos, std::int64_t n) override
    {
        try {
            m_buffer.resize(size_t(n));
        } catch (const std::bad_alloc &) {
            throw AppError::outOfMemory();
        }
        if (!m_file.seek(pos))
            throw CodecMessages::streamRead();
        std::int64_t done = 0;
        while (done < n) {
            const qint64 got = m_file.read(reinterpret_cast<char *>(m_buffer.data()) + done, n - done);
            if (got <= 0) // a read error, or the file shrank while we read it
                throw CodecMessages::streamRead();
            done += got;
        }
        return m_buffer.data();
    }

private:
    QFile &m_file;
    std::int64_t m_size;
    std::vector<uchar> m_buffer;
};

} // namespace

SamplePicture readBmpFile(const QString &path, ReadingNotes *notes)
{
    QFile file;
    openRegularFile(file, path);
    FileSource source(file);
    return {.samples = decodeBmp(source, notes), .pageCount = 1};
}

void writeBmpFile(const QString &path, QSize size, const BandComposer &composeBand)
{
    BmpEncoder encoder(size.width(), size.height());
    writeEncodedFile(path, encoder, composeBand);
}

} // namespace spotra
