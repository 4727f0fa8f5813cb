/*
 * These tests run the TIFF and PNG decoders on fixture files and on files built in memory, and
 * check samples, error messages, bytes read and memory used. Fixtures are compared with samples
 * stored beside them, which readExpected loads and largestDifference weighs against the decoded
 * picture. For sizes and structures no ordinary writer would produce, handMadeTiff and pngChunk
 * put files together byte by byte, so that what a header declares can differ from what the file
 * holds. Refusals are caught by errorOf and compared as whole messages, an empty text meaning that
 * decoding succeeded. Memory is measured by memoryTakenBy in a forked child, so that one
 * measurement does not disturb the next.
 */
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "core/app_error.h"
#include "files/png_file.h"
#include "files/tiff_file.h"
#include "support/encoded_pictures.h"
#include "support/fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include <png.h>
#include <tiffio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace spotra;

namespace {

// The samples an independent reader gave for a fixture (codecs/<name>.expected.pnm, written by
// make_codec_fixtures.py): P5 or P6, maxval 255 or 65535.
struct ExpectedSamples {
    int width = 0, height = 0, maximum = 0;
    // Set for P5. It decides how many entries of values belong to a pixel.
    bool grey = false;
    std::vector<int> values; // grey: one a pixel; colour: three
};

// Reads the layout with exactly three header lines: kind, size and maximum. A comment line in the
// header would shift all that follows.
ExpectedSamples readExpected(const QString &name)
{
    QFile f(fixturePath(QStringLiteral("codecs/") + name + QStringLiteral(".expected.pnm")));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no expected samples for %s", qPrintable(name));
    const QByteArray all = f.readAll();
    // The split also cuts through the binary samples wherever a byte is 0x0A, so only the first
    // three pieces mean anything.
    const QList<QByteArray> head = all.split('\n');
    ExpectedSamples e;
    e.grey = head[0] == "P5";
    const QList<QByteArray> size = head[1].split(' ');
    e.width = size[0].toInt();
    e.height = size[1].toInt();
    e.maximum = head[2].toInt();
    // The samples begin after the three lines and their three line ends. For a header of P5, 4 3
    // and 255 that is 2 + 3 + 3 + 3 = 11.
    const qsizetype start = head[0].size() + head[1].size() + head[2].size() + 3;
    const int n = e.width * e.height * (e.grey ? 1 : 3);
    // Read as uchar so that samples above 127 stay positive. With a maximum above 255 a sample
    // takes two bytes, high byte first: 0x12 0x34 becomes 0x1234.
    const auto *p = reinterpret_cast<const uchar *>(all.constData() + start);
    for (int i = 0; i < n; ++i)
        e.values.push_back(e.maximum > 255 ? p[2 * i] << 8 | p[2 * i + 1] : p[i]);
    return e;
}

// Gives the three channels of a pixel at the picture's own depth, 0 to 255 or 0 to 65535, without
// scaling. The default branch reads three bytes a pixel, so other formats than the two named and
// RGB888 must not be passed.
std::array<int, 3> sampleOf(const QImage &img, int x, int y)
{
    const uchar *line = img.constScanLine(y);
    switch (img.format()) {
    case QImage::Format_Grayscale16: {
        // Grey is repeated in all three channels, so that callers can compare grey and colour
        // pictures in the same way.
        const int v = reinterpret_cast<const quint16 *>(line)[x];
        return {v, v, v};
    }
    case QImage::Format_RGBX64: {
        // RGBX64 has four 16-bit values a pixel; the fourth is left out.
        const auto *p = reinterpret_cast<const quint16 *>(line) + 4 * x;
        return {p[0], p[1], p[2]};
    }
    default:
        return {line[3 * x], line[3 * x + 1], line[3 * x + 2]};
    }
}

// The largest difference of any sample from the independent decoding.
int largestDifference(const QImage &img, const ExpectedSamples &e)
{
    int worst = 0;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const std::array<int, 3> got = sampleOf(img, x, y);
            for (int c = 0; c < 3; ++c) {
                // A grey file has one value for all three channels, so an 8-bit grey picture
                // decoded to RGB888 must have equal channels. With a width of 4, pixel (2, 1) is
                // value 6 in a grey file and values 18 to 20 in a colour one.
                const int want = e.values[size_t((y * e.width + x) * (e.grey ? 1 : 3) + (e.grey ? 0 : c))];
                worst = std::max(worst, std::abs(got[size_t(c)] - want));
            }
        }
    return worst;
}

// Returns an empty text when f throws nothing. Only AppError is caught; another exception passes
// through and fails the test.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AppError &e) {
        return e.message();
    }
    return {};
}

SamplePicture decodeFixture(const QString &name)
{
    const QString path = fixturePath(QStringLiteral("codecs/") + name);
    // Only the ending of the name decides which reader is used, and whatever is not .png goes to
    // the TIFF reader.
    return name.endsWith(QLatin1String(".png")) ? readPngFile(path) : readTiffFile(path);
}


// A classic little-endian TIFF made by hand, its directory first and its data after: each entry a
// tag with one value (SHORT or LONG), or with several SHORTs; data holds what the strips or tiles
// point into (an offset of -1 in an entry stands for the start of data).
struct TiffEntry {
    quint16 tag;
    // One LONG or up to two SHORTs fit into the entry itself; three or more SHORTs are stored
    // after the directory. An entry with several values must have isLong set to false.
    std::vector<quint32> values;
    bool isLong = true;
};
QByteArray handMadeTiff(std::vector<TiffEntry> entries, const QByteArray &data)
{
    // TIFF wants the entries of a directory in ascending order of tag. Sorting here lets callers
    // add tags in any order.
    std::sort(entries.begin(), entries.end(), [](const TiffEntry &a, const TiffEntry &b) { return a.tag < b.tag; });
    // The byte order mark II, the version 42 (the character *) and the offset 8, where the
    // directory begins right after this header.
    QByteArray out("II*\0\x08\0\0\0", 8);
    auto put16 = [&](quint32 v) { out.append(char(v & 0xff)).append(char(v >> 8 & 0xff)); };
    auto put32 = [&](quint32 v) { put16(v & 0xffff); put16(v >> 16); };
    QByteArray extra; // arrays of SHORTs that do not fit an entry
    // Header, entry count, 12 bytes an entry and the offset of the next directory. Ten entries end
    // at 8 + 2 + 120 + 4 = 134.
    const quint32 directoryEnd = 8 + 2 + 12 * quint32(entries.size()) + 4;
    // A first pass only adds up the room the arrays need, because dataStart must be known before
    // an entry that refers to it is written.
    for (const TiffEntry &e : entries)
        if (e.values.size() > 2)
            extra.append(QByteArray(int(e.values.size()) * 2, '\0'));
    const quint32 dataStart = directoryEnd + quint32(extra.size());
    // Emptied so that the second pass can fill it again with real values, its growing size giving
    // the offset of each array.
    extra.clear();
    put16(quint32(entries.size()));
    for (const TiffEntry &e : entries) {
        put16(e.tag);
        put16(e.isLong ? 4 : 3);
        put32(quint32(e.values.size()));
        if (e.values.size() == 1 && e.isLong) {
            // The value 0xFFFFFFFF is taken as the placeholder, so it cannot be written as a value
            // of its own.
            put32(e.values[0] == quint32(-1) ? dataStart : e.values[0]);
        } else if (e.values.size() <= 2) {
            // A single SHORT stands in the first two bytes of the value field and the other two
            // are padding.
            put16(e.values[0]);
            put16(e.values.size() > 1 ? e.values[1] : 0);
        } else {
            // Three SHORTs take 6 bytes, so the next array begins 6 bytes further on. The offset
            // is taken before the values are appended.
            put32(directoryEnd + quint32(extra.size()));
            for (quint32 v : e.values)
                extra.append(char(v & 0xff)).append(char(v >> 8 & 0xff));
        }
    }
    // An offset of 0 ends the chain of directories: the file has one page.
    put32(0);
    // The offsets written above hold only for this order of directory, arrays and data.
    return out + extra + data;
}

QByteArray deflated(const QByteArray &raw)
{
    // compressBound gives the most the result can take. compress2 then sets size to what it really
    // took, and the rest is cut off.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()), 9);
    out.resize(qsizetype(size));
    return out;
}

// The tags of an 8-bit picture of one strip or one tile holding data: strips of all its rows,
// or tiles of the size given.
std::vector<TiffEntry> pictureTags(quint32 width, quint32 height, quint32 samples, quint32 photometric, quint32 compression,
                                   quint32 byteCount, quint32 tileWidth = 0, quint32 tileHeight = 0, quint32 bits = 8)
{
    // Width, height, bits for each sample, compression, photometric interpretation and samples a
    // pixel. The bits are listed once a sample, so RGB gets three SHORTs, which handMadeTiff
    // stores outside the entry.
    std::vector<TiffEntry> tags = {{256, {width}}, {257, {height}}, {258, std::vector<quint32>(samples, bits), false},
                                   {259, {compression}, false}, {262, {photometric}, false}, {277, {samples}, false}};
    // Sample format 3 is IEEE floating point; without it 32-bit samples would be taken as
    // integers.
    if (bits == 32)
        tags.push_back({339, {3}, false});
    // Width, length, offset and byte count of the tiles, or rows a strip, offset and byte count of
    // the strip. byteCount is written as given, so it can declare far more than the data that
    // follow.
    if (tileWidth) {
        tags.push_back({322, {tileWidth}});
        tags.push_back({323, {tileHeight}});
        tags.push_back({324, {quint32(-1)}});
        tags.push_back({325, {byteCount}});
    } else {
        tags.push_back({278, {height}});
        tags.push_back({273, {quint32(-1)}});
        tags.push_back({279, {byteCount}});
    }
    return tags;
}

// Builds a chunk whose length field is declared and not the size of data, so that a test can make
// the two disagree. A valid chunk needs declared to equal data.size().
QByteArray pngChunk(const char *type, const QByteArray &data, quint32 declared)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(declared >> shift & 0xff));
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    // The checksum covers the type and the data but not the length, so a false length leaves it
    // right for the bytes really there.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(crc >> shift & 0xff));
    return out;
}

// A PNG written by libpng, of 8- or 16-bit samples of a pattern, interlaced or not.
QByteArray writtenPng(int width, int height, int colourType, int depth, bool interlaced)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands its output to this function in pieces, and the pointer given with it leads back
    // to out.
    png_set_write_fn(png, &out, [](png_structp p, png_bytep data, size_t n) {
        static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), qsizetype(n));
    }, nullptr);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // An interlaced picture is handed to libpng whole once a pass, seven times for Adam7, and
    // libpng picks the pixels of that pass from each row.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> row(rowBytes);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            // A byte depends only on its row and its place in the row, not on the pass. That makes
            // the interlaced and the plain file of one size hold the same samples.
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = png_byte((i * 7 + size_t(y) * 13) % 251);
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Counts the bytes read from it.
class CountingBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    // Bytes read again after a seek count again, so decoding some data twice shows in the sum.
    qint64 bytesRead = 0;

protected:
    qint64 readData(char *data, qint64 size) override
    {
        const qint64 n = QBuffer::readData(data, size);
        // readData gives -1 on failure, which must not lower the count.
        bytesRead += std::max<qint64>(0, n);
        return n;
    }
};

// The resident memory f took at its peak beyond what there was before, in a child process of
// this one (the kernel's high-water mark, reset as the child starts); -1 if it could not be told.
qint64 memoryTakenBy(const std::function<void()> &f)
{
    // The child reports its figure to the parent through this pipe.
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    // Text still waiting in the buffers would be copied into the child and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        // Returns the number after a field's name in the process status, which the kernel gives in
        // kB, or -1 if the field is not found.
        auto kibibytes = [](const char *field) {
            qint64 value = -1;
            if (FILE *status = std::fopen("/proc/self/status", "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, status))
                    if (std::strncmp(line, field, std::strlen(field)) == 0)
                        value = std::atoll(line + std::strlen(field));
                std::fclose(status);
            }
            return value;
        };
        qint64 taken = -1;
        // Writing 5 to clear_refs makes Linux set the peak back to the present resident size.
        // Otherwise the peak of earlier tests, inherited or not, could hide what f takes.
        if (FILE *reset = std::fopen("/proc/self/clear_refs", "w")) {
            const bool cleared = std::fputs("5", reset) >= 0;
            // The text is buffered and reaches the kernel only at fclose, so both calls have to
            // succeed before the peak can be relied on.
            if (std::fclose(reset) == 0 && cleared) {
                const qint64 before = kibibytes("VmRSS:");
                // An exception must not carry the child back into the test runner. What was
                // allocated before the throw still counts.
                try {
                    f();
                } catch (...) {
                }
                // From kB to bytes: 50000 before and a peak of 60000 give 10000 * 1024 = 10240000.
                taken = (kibibytes("VmHWM:") - before) * 1024;
            }
        }
        const ssize_t written = write(channel[1], &taken, sizeof taken);
        // _exit ends the child without the exit handlers and static destructors, which belong to
        // the parent's run.
        _exit(written == sizeof taken ? 0 : 1);
    }
    // With the parent's writing end closed, read returns at once if the child dies without
    // writing, instead of waiting for ever. The result is then -1.
    close(channel[1]);
    qint64 taken = -1;
    if (child < 0 || read(channel[0], &taken, sizeof taken) != sizeof taken)
        taken = -1;
    close(channel[0]);
    int status = 0;
    // Reaps the child so that no zombie is left for each measurement.
    if (child > 0)
        waitpid(child, &status, 0);
    return taken;
}

constexpr qint64 MiB = qint64(1) << 20;

// A file's bytes as a decoder takes them, its length known as a file's is.
class BytesInMemory : public ByteSource {
public:
    explicit BytesInMemory(QByteArray data) : m_data(std::move(data)) {}
    qint64 read(char *buffer, qint64 capacity) override
    {
        // Gives less than asked for near the end and 0 once everything is read.
        const qint64 n = std::min(capacity, m_data.size() - m_at);
        std::memcpy(buffer, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    // Falls as bytes are read, so it is what remains and not the whole length.
    qint64 bytesLeft() const override { return m_data.size() - m_at; }

private:
    QByteArray m_data;
    qint64 m_at = 0;
};

// Decodes from memory and returns the message, or an empty text on success. The two decoders take
// different inputs, a TIFF a QBuffer and a PNG a ByteSource.
QString decodeError(const QByteArray &bytes, bool png)
{
    return errorOf([&] {
        QByteArray copy = bytes;
        // QBuffer works on the array it is pointed at and does not copy it, so copy is declared
        // first and outlives it.
        QBuffer device(&copy);
        device.open(QIODevice::ReadOnly);
        if (png) {
            QByteArray all = device.readAll();
            BytesInMemory source(all);
            decodePng(source);
        } else {
            decodeTiff(device);
        }
    });
}

} // namespace

// The tests of refusals compare complete messages, so a change of wording in the decoders has to
// be followed here.
class TiffPngDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void agreesWithIndependentDecoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("pages");
        // Grey of up to 8 bits is expected as RGB888 with equal channels; only 16-bit and
        // floating-point grey come out as Grayscale16.
        const int rgb8 = QImage::Format_RGB888, grey16 = QImage::Format_Grayscale16, rgb16 = QImage::Format_RGBX64;
        QTest::newRow("TIFF 16-bit grey") << "grey16.tif" << grey16 << 0 << 1;
        QTest::newRow("TIFF 16-bit grey, big-endian") << "grey16-big-endian.tif" << grey16 << 0 << 1;
        QTest::newRow("TIFF 16-bit grey, Deflate tiles") << "grey16-deflate-tiled.tif" << grey16 << 0 << 1;
        QTest::newRow("BigTIFF 16-bit grey, LZW") << "grey16-bigtiff.tif" << grey16 << 0 << 1;
        QTest::newRow("TIFF 8-bit grey") << "grey8.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF 2-bit grey, white is zero") << "grey2-white-is-zero.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF 1-bit, Group 4") << "bilevel-group4.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF RGB, LZW") << "rgb8-lzw.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF RGB planar, PackBits") << "rgb8-planar-packbits.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF RGB, Deflate tiles") << "rgb8-tiled-deflate.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF RGBA over white") << "rgba8.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF palette") << "palette8.tif" << rgb8 << 0 << 1;
        // A tolerance of 1 is one step at the picture's own depth. It is granted here, to
        // floating-point grey and to 16-bit RGBA over white; the other rows have to match exactly.
        QTest::newRow("TIFF CMYK") << "cmyk8.tif" << rgb8 << 1 << 1;
        QTest::newRow("TIFF 16-bit RGB") << "rgb16.tif" << rgb16 << 0 << 1;
        QTest::newRow("TIFF 32-bit float grey") << "grey-float32.tif" << grey16 << 1 << 1;
        // The page count is checked beside the samples of a single picture, as the expected file
        // holds just one.
        QTest::newRow("TIFF of three pages") << "three-pages.tif" << rgb8 << 0 << 3;
        QTest::newRow("PNG RGB") << "rgb8.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG grey") << "grey8.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG 1-bit grey") << "grey1.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG RGBA over white") << "rgba8.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG grey and alpha") << "grey-alpha8.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG palette with tRNS") << "palette-trns.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG 16-bit grey") << "grey16.png" << grey16 << 0 << 1;
        QTest::newRow("PNG 16-bit RGB") << "rgb16.png" << rgb16 << 0 << 1;
        QTest::newRow("PNG 16-bit RGBA over white") << "rgba16.png" << rgb16 << 1 << 1;
        QTest::newRow("PNG interlaced") << "rgb8-interlaced.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG interlaced RGBA") << "rgba8-interlaced.png" << rgb8 << 0 << 1;
    }
    void agreesWithIndependentDecoding()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(int, tolerance);
        QFETCH(int, pages);
        const SamplePicture picture = decodeFixture(name);
        const ExpectedSamples expected = readExpected(name);
        // Format and size are compared before the samples. largestDifference picks the layout from
        // the format and walks the expected size, so a smaller picture would be read beyond its
        // end.
        QCOMPARE(int(picture.samples.format()), format);
        QCOMPARE(picture.samples.size(), QSize(expected.width, expected.height));
        QCOMPARE(picture.pageCount, pages);
        const int worst = largestDifference(picture.samples, expected);
        QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("differs by %1").arg(worst)));
    }

    void refusesWhatCannotBeShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("5 samples") << "five-samples.tif" << "TIFF with 5 samples per pixel is not supported";
        QTest::newRow("12 bits") << "grey12.tif" << "TIFF with 12 bits per sample is not supported";
        QTest::newRow("64-bit float") << "grey-float64.tif" << "TIFF with 64-bit floating-point samples is not supported";
        QTest::newRow("truncated TIFF") << "truncated.tif" << "TIFF image is not valid: the file ends before the picture does";
        QTest::newRow("truncated PNG") << "truncated.png" << "PNG image is not valid: the file ends before the picture does";
    }
    void refusesWhatCannotBeShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // If a file were accepted, errorOf would return an empty text and the comparison would
        // fail.
        QCOMPARE(errorOf([&] { decodeFixture(name); }), message);
    }

    // A damaged file's message gives the library's own reason.
    void givesTheLibrarysReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The header chunk's checksum follows the signature and the chunk's 8 + 13 bytes.
        QTest::newRow("PNG checksum") << "grey8.png" << 29 << QByteArray("\0\0\0\0", 4)
                                      << "PNG image is not valid: IHDR: CRC error";
        // The first directory lies right after the header; its first two bytes count its entries.
        // libtiff's words are put plainly where their meaning is known.
        QTest::newRow("TIFF directory of no entries") << "grey8.tif" << 8 << QByteArray("\0\0", 2)
                                                      << "TIFF image is not valid: the picture's description in the file is empty";
        QTest::newRow("TIFF directory of 65535 entries") << "grey8.tif" << 8 << QByteArray("\xff\xff", 2)
            << "TIFF image is not valid: the file points to a picture description where there is none";
        // grey12.tif's second entry, at 22, is the height's, its sixth, at 70, the strip offsets';
        // another tag there leaves none.
        QTest::newRow("TIFF without height") << "grey12.tif" << 22 << QByteArray("\x00\x80", 2)
                                             << "TIFF image is not valid: the picture has no width or no height";
        // The bytes are the little-endian tag 0x8000. Only the tag changes, so the entry and all
        // other offsets stay as they were.
        QTest::newRow("TIFF without strip offsets") << "grey12.tif" << 70 << QByteArray("\x00\x80", 2)
            << "TIFF image is not valid: the picture's description does not say where its data lie";
        // Offset 4 holds the position of the first directory. The bytes read as 0x0fffffff, about
        // 268 million, far beyond the file.
        QTest::newRow("TIFF directory past the end") << "grey8.tif" << 4 << QByteArray("\xff\xff\xff\x0f", 4)
                                                     << "TIFF image is not valid: the file ends before the picture does";
    }
    void givesTheLibrarysReason()
    {
        QFETCH(QString, name);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // The change is made to a copy in a temporary folder, and the fixture itself stays as it
        // is.
        QByteArray content = fixtureBytes(QStringLiteral("codecs/") + name);
        // As many bytes go in as come out, so the offsets stored elsewhere in the file still hold.
        content.replace(offset, bytes.size(), bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        // Closing writes out what is still buffered, before the reader opens the same path.
        file.close();
        QCOMPARE(errorOf([&] { name.endsWith(QLatin1String(".png")) ? readPngFile(path) : readTiffFile(path); }), message);
    }

    // A header that claims more than 2^28 pixels is refused before any pixel is allocated; one that
    // claims many times more than its file could hold under its compression's best ratio is told
    // to be far too short, also where the picture would be too large anyway.
    void refusesHugeSizes_data()
    {
        QTest::addColumn<int>("compression");
        QTest::addColumn<int>("length"); // of the file, padded with zeros
        QTest::addColumn<QString>("message");
        const QString tooShort = QStringLiteral(
            "TIFF image is not valid: the file, of %1 bytes, is far too short for the 20000 x 20000 pixels it declares");
        // 20000 x 20000 is 400 million pixels, above 2^28 = 268435456, so a file that is not found
        // too short still ends with this message.
        const QString outOfMemory = QStringLiteral("Out of memory");
        // 20000 x 20000 12-bit samples are 4.8e9 bits; far too short is 16 times less than the
        // best ratio allows.
        QTest::newRow("uncompressed") << COMPRESSION_NONE << 128 << tooShort.arg(128);
        // This row and the next lie on either side of the limit for LZW, and the Deflate and Group
        // 4 rows do the same for theirs.
        QTest::newRow("LZW, 8 KiB") << COMPRESSION_LZW << 8192 << tooShort.arg(8192);
        QTest::newRow("LZW, 12 KiB") << COMPRESSION_LZW << 12288 << outOfMemory;
        // The samples are 600 MB, a sixteenth of which is 37.5 MB. At Deflate's best ratio of
        // about 1032 to 1 that needs some 36 KB, so 32 KiB is too short and 40 KiB is not.
        QTest::newRow("Deflate, 32 KiB") << COMPRESSION_ADOBE_DEFLATE << 32768 << tooShort.arg(32768);
        QTest::newRow("Deflate, 40 KiB") << COMPRESSION_ADOBE_DEFLATE << 40960 << outOfMemory;
        QTest::newRow("Group 4, 128 bytes") << COMPRESSION_CCITTFAX4 << 128 << tooShort.arg(128);
        QTest::newRow("Group 4, 200 bytes") << COMPRESSION_CCITTFAX4 << 200 << outOfMemory;
        QTest::newRow("JPEG, whose ratio has no bound") << COMPRESSION_JPEG << 128 << outOfMemory;
    }
    void refusesHugeSizes()
    {
        QFETCH(int, compression);
        QFETCH(int, length);
        QFETCH(QString, message);
        QByteArray tiff = fixtureBytes(QStringLiteral("codecs/grey12.tif"));
        // Width, height and compression are the first, second and fourth entries: values at
        // 8 + 2 + 8, 12 more and 36 more.
        const quint32 big = 20000;
        // The value is copied in the host's byte order, which has to be little-endian like the
        // file. As 20000 fits into the lower half, it reads the same from a SHORT or a LONG entry.
        std::memcpy(tiff.data() + 18, &big, 4);
        std::memcpy(tiff.data() + 30, &big, 4);
        const auto scheme = quint16(compression);
        std::memcpy(tiff.data() + 54, &scheme, 2);
        // The message quotes the length of the padded file, so the fixture must not be longer than
        // the shortest length in the rows.
        tiff.append(QByteArray(length - tiff.size(), '\0'));
        QBuffer device(&tiff);
        device.open(QIODevice::ReadOnly);
        QCOMPARE(errorOf([&] { decodeTiff(device); }), message);
    }

    // Sizes a file declares beyond the data it holds are refused before anything is allocated for
    // them: opening takes a few megabytes, not what was declared.
    void weighsDeclaredSizesAgainstTheData_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("png");
        QTest::addColumn<QString>("message");
        // The only picture data in the hand-made TIFFs, 16 bytes whatever their entries declare.
        const QByteArray few(16, '\0');
        const QString endsEarly = QStringLiteral("TIFF image is not valid: the file ends before the picture does");
        const quint32 none = 1, deflate = 8, grey = 1, rgb = 2, cmyk = 5;
        QTest::newRow("tiles of 65536 x 65536 on one pixel, their data cut short")
            << handMadeTiff(pictureTags(1, 1, 1, grey, none, 16, 65536, 65536), few) << false << endsEarly;
        // Pictures too large for what any file of this length could hold are refused on their
        // size alone; smaller ones get as far as their strips and tiles, which lie past the end.
        const auto farTooShort = [](const QByteArray &file, int width, int height) {
            return QStringLiteral("TIFF image is not valid: the file, of %1 bytes, is far too short for the %2 x %3 "
                                  "pixels it declares")
                .arg(file.size())
                .arg(width)
                .arg(height);
        };
        // One kind of strip or tile whose declared byte count runs far past the end of the file.
        struct Cut {
            const char *name;
            quint32 samples;
            quint32 photometric, compression, byteCount, tileWidth, tileHeight, bits;
        };
        // 0xC0000000 bytes are 3 GiB, just what 16384 x 16384 pixels of three 4-byte floats take;
        // the others declare 1 GiB. The 1 x 1 of the last row only marks it as tiled, and the real
        // tile size is set in the loop.
        const Cut cuts[] = {
            {"float RGB strip", 3, rgb, none, 0xC0000000u, 0, 0, 32},
            {"Deflate strip", 1, grey, deflate, 1u << 30, 0, 0, 8},
            {"CMYK strip", 4, cmyk, deflate, 1u << 30, 0, 0, 8},
            {"Deflate tile", 1, grey, deflate, 1u << 30, 1, 1, 8},
        };
        for (const Cut &cut : cuts) {
            // The small picture must not be found too short on its size alone. 8 x 8 pixels of 12
            // bytes are 768 bytes, a sixteenth of which is 48, less than the file's own length;
            // compressed pictures can be larger for the same effect.
            const int smallSide = cut.compression == none ? 8 : 512;
            // 16384 x 16384 is exactly 2^28 pixels, which is not more than the limit, so the
            // refusal has to come from the file's length.
            for (const int side : {16384, smallSide}) {
                // Tiled pictures get a single tile as large as the picture; 0 makes pictureTags
                // write a strip.
                const quint32 tile = cut.tileWidth ? quint32(side) : 0;
                const QByteArray file = handMadeTiff(pictureTags(side, side, cut.samples, cut.photometric, cut.compression,
                                                                 cut.byteCount, tile, tile, cut.bits),
                                                     few);
                QTest::newRow(qPrintable(QStringLiteral("%1 of %2 x %2 running past the end").arg(QLatin1String(cut.name)).arg(side)))
                    << file << false << (side == 16384 ? farTooShort(file, side, side) : endsEarly);
            }
        }
        // One such tile would be 2^34 bytes, 16 GiB, although the picture is only one pixel wide.
        QTest::newRow("tiles too wide for any buffer")
            << handMadeTiff(pictureTags(1, 16384, 1, grey, deflate, 16, 1u << 20, 16384), few) << false
            << "TIFF with tiles of 1048576 x 16384 pixels is not supported";
        const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
        // A valid header of one 8-bit grey pixel, so that the chunk after it is what gets refused.
        const QByteArray header = pngChunk("IHDR", QByteArray("\0\0\0\x01\0\0\0\x01\x08\0\0\0\0", 13), 13);
        // Each of these chunks holds 12 bytes but declares 0x7fffffff, the longest length PNG
        // allows.
        for (const char *type : {"tEXt", "zTXt", "iTXt", "iCCP"})
            QTest::newRow(qPrintable(QStringLiteral("PNG %1 chunk declaring 2 GB").arg(QLatin1String(type))))
                << signature + header + pngChunk(type, QByteArray("Comment\0text", 12), 0x7fffffffu).left(60) << true
                << QStringLiteral("PNG image is not valid: the file ends before the picture does");
        // Picture data that deflate could not make into the picture declared, even at its best
        // ratio, whatever the data are.
        const QByteArray someData = pngChunk("IDAT", QByteArray(4000, '\x55'), 4000);
        // Even the smallest of these, 1-bit grey, unpacks to 16384 rows of 1 + 2048 bytes, about
        // 33.6 MB. At 1032 to 1 that needs some 32 KB of data, eight times the 4000 bytes given.
        const struct {
            const char *name;
            QByteArray form; // depth, colour type, compression, filter, interlace
        } shortOnes[] = {
            {"16-bit RGBA", QByteArray("\x10\x06\0\0\0", 5)},
            {"16-bit RGBA interlaced", QByteArray("\x10\x06\0\0\x01", 5)},
            {"8-bit RGB", QByteArray("\x08\x02\0\0\0", 5)},
            {"1-bit grey", QByteArray("\x01\x00\0\0\0", 5)},
        };
        for (const auto &cut : shortOnes)
            QTest::newRow(qPrintable(QStringLiteral("PNG %1 of 16384 x 16384 in 4 KB").arg(QLatin1String(cut.name))))
                << signature + pngChunk("IHDR", QByteArray("\0\0\x40\0\0\0\x40\0", 8) + cut.form, 13) + someData << true
                << QStringLiteral("PNG image is not valid: the file ends before the picture does");
    }
    void weighsDeclaredSizesAgainstTheData()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, png);
        QFETCH(QString, message);
        QCOMPARE(decodeError(bytes, png), message);
        // Decoded a second time, now in the child, since only the message is wanted from the first
        // run and only the memory from this one.
        const qint64 taken = memoryTakenBy([&] { decodeError(bytes, png); });
        qInfo("took %lld KiB", taken / 1024);
        // A measurement that failed gives -1, and the lower bound makes that a failure and not a
        // pass.
        QVERIFY2(taken >= 0 && taken <= 64 * MiB, qPrintable(QStringLiteral("took %1 MiB").arg(taken / MiB)));
    }

    // Tiles larger than the picture, as on the small levels of a pyramid, are decoded only as far
    // as the picture reaches into them.
    void readsTilesLargerThanThePicture_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("compression");
        QTest::newRow("one pixel in a tile of 65536 x 65536, Deflate") << 1 << 1 << 1 << 65536 << 8;
        QTest::newRow("one pixel in a tile of 65536 x 65536, uncompressed") << 1 << 1 << 1 << 65536 << 1;
        QTest::newRow("40 x 20 RGB in a tile of 256 x 256") << 40 << 20 << 3 << 256 << 8;
        QTest::newRow("300 x 5 RGB in tiles of 256 x 256") << 300 << 5 << 3 << 256 << 1;
    }
    void readsTilesLargerThanThePicture()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, samples);
        QFETCH(int, tile);
        QFETCH(int, compression);
        // A different value for each neighbour and channel, so that a shifted row, column or
        // channel shows.
        auto value = [](int x, int y, int c) { return (x * 3 + y * 5 + c * 11) % 256; };
        // The tiles of the picture's rows, one after the other, each of the rows the picture has.
        const int across = (width + tile - 1) / tile;
        std::vector<QByteArray> tiles;
        for (int i = 0; i < across; ++i) {
            // A tile's data stop after the picture's last row. For one pixel in a tile of 65536 x
            // 65536 that is 65536 bytes and not 4 GiB.
            QByteArray raw(qsizetype(tile) * height * samples, '\0');
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < tile; ++x)
                    for (int c = 0; c < samples; ++c)
                        raw[(qsizetype(y) * tile + x) * samples + c] = char(value(i * tile + x, y, c));
            tiles.push_back(compression == 8 ? deflated(raw) : raw);
        }
        QByteArray data;
        std::vector<quint32> offsets, counts;
        std::vector<TiffEntry> tags = pictureTags(quint32(width), quint32(height), quint32(samples), samples == 3 ? 2 : 1,
                                                  quint32(compression), 0, quint32(tile), quint32(tile));
        if (across > 1) {
            // Offsets and counts as SHORTs do not reach past 65535: small tiles only here.
            tags.erase(std::remove_if(tags.begin(), tags.end(), [](const TiffEntry &e) { return e.tag == 324 || e.tag == 325; }), tags.end());
            // Leaves room for the two entries still to come, 24 bytes, and for their arrays of 2
            // bytes a tile each. For two tiles the SHORTs fit into the entries, so 24 of the 32
            // bytes set aside are used.
            const quint32 start = quint32(handMadeTiff(tags, {}).size()) + 8 * quint32(across) + 16;
            for (const QByteArray &t : tiles) {
                // Tiles follow one another without gaps. At 300 x 5 RGB each holds 256 * 5 * 3 =
                // 3840 bytes, so the second begins 3840 after the first.
                offsets.push_back(start + quint32(data.size()));
                counts.push_back(quint32(t.size()));
                data += t;
            }
            // A larger offset would not fit a SHORT and would be cut to its low 16 bits in the
            // file.
            QVERIFY(start + quint32(data.size()) < 65536);
            tags.push_back({324, offsets, false});
            tags.push_back({325, counts, false});
            QByteArray bytes = handMadeTiff(tags, {});
            // Zeros fill the room that was not needed, so that the data begin exactly at start,
            // where the offsets point.
            bytes += QByteArray(qsizetype(start) - bytes.size(), '\0') + data;
            data = bytes;
        } else {
            // With a single tile the tags are made again, now with its real byte count, and
            // handMadeTiff fills in the offset.
            tags = pictureTags(quint32(width), quint32(height), quint32(samples), samples == 3 ? 2 : 1, quint32(compression),
                               quint32(tiles[0].size()), quint32(tile), quint32(tile));
            data = handMadeTiff(tags, tiles[0]);
        }
        QBuffer device(&data);
        device.open(QIODevice::ReadOnly);
        const SamplePicture picture = decodeTiff(device);
        QCOMPARE(picture.samples.size(), QSize(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Grey comes back in all three channels, so each of them is compared with channel
                // 0 of the pattern.
                const std::array<int, 3> got = sampleOf(picture.samples, x, y);
                for (int c = 0; c < 3; ++c)
                    QCOMPARE(got[size_t(c)], value(x, y, samples == 3 ? c : 0));
            }
    }

    // Floating-point colour is read twice, for its range and then scaled onto 16 bits, never kept
    // as floats beside the picture: the lowest finite value becomes 0, the highest 65535.
    void scalesFloatingPointColour()
    {
        // The first pixel spans the range from 0 to 1. The second adds its highest value, a NaN
        // and an infinity, which must not widen that range.
        const float values[] = {0.0f, 0.5f, 1.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(),
                                -std::numeric_limits<float>::infinity()};
        const QByteArray data(reinterpret_cast<const char *>(values), sizeof values);
        QByteArray bytes = handMadeTiff(pictureTags(2, 1, 3, 2, 1, quint32(data.size()), 0, 0, 32), data);
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        const SamplePicture picture = decodeTiff(device);
        QCOMPARE(int(picture.samples.format()), int(QImage::Format_RGBX64));
        // 0.5 becomes 0.5 * 65535 = 32767.5, rounded up to 32768.
        QCOMPARE(sampleOf(picture.samples, 0, 0), (std::array<int, 3>{0, 32768, 65535}));
        // NaN and minus infinity both come out as 0.
        QCOMPARE(sampleOf(picture.samples, 1, 0), (std::array<int, 3>{65535, 0, 0}));
    }

    // A picture libtiff renders (CMYK, YCbCr, old-style JPEG) is decoded once, each strip a band of
    // rows after another, not again from the strip's top for every band, also when the picture is
    // one large strip; it agrees with libtiff's own rendering of the whole picture.
    void decodesARenderedStripOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("across");      // YCbCr subsampling
        QTest::addColumn<int>("down");
        QTest::addColumn<int>("rowsPerStrip");
        QTest::newRow("CMYK, one Deflate strip") << "cmyk" << 48 << 1000 << 1 << 1 << 1000;
        // Odd sides with 2 x 2 subsampling leave blocks that reach beyond the right and bottom
        // edges.
        QTest::newRow("YCbCr 2x2, one Deflate strip") << "ycbcr" << 47 << 999 << 2 << 2 << 999;
        QTest::newRow("YCbCr 2x1, strips of 100 rows") << "ycbcr" << 48 << 1000 << 2 << 1 << 100;
        // 301 rows make 18 full strips and one of 13 rows, which also ends in the middle of a
        // block.
        QTest::newRow("YCbCr 2x2, strips of 16 rows") << "ycbcr" << 33 << 301 << 2 << 2 << 16;
        QTest::newRow("YCbCr 1x1, one strip") << "ycbcr" << 40 << 300 << 1 << 1 << 300;
        QTest::newRow("old-style JPEG, one strip") << "ojpeg" << 64 << 1000 << 2 << 2 << 1000;
    }
    void decodesARenderedStripOnce()
    {
        QFETCH(QString, kind);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, across);
        QFETCH(int, down);
        QFETCH(int, rowsPerStrip);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("rendered.tif"));
        QByteArray bytes;
        if (kind == "cmyk") {
            QByteArray raw(qsizetype(width) * height * 4, '\0');
            // The second term shifts the pattern from row to row, so that rows read twice or left
            // out do not go unseen.
            for (qsizetype i = 0; i < raw.size(); ++i)
                raw[i] = char((i * 7 + i / (width * 4) * 3) % 256);
            const QByteArray strip = deflated(raw);
            bytes = handMadeTiff(pictureTags(width, height, 4, 5, 8, quint32(strip.size())), strip);
        } else if (kind == "ojpeg") {
            // A baseline JPEG (2x2 subsampled) kept whole, as old-style JPEG files point at it.
            QImage picture(width, height, QImage::Format_RGB888);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    picture.setPixel(x, y, qRgb(x * 4 % 256, y % 256, (x ^ y) % 256));
            const QByteArray jpeg = encodeJpeg(picture);
            // Photometric 6 is YCbCr and compression 6 old-style JPEG. The strip covers the whole
            // JPEG stream.
            std::vector<TiffEntry> tags = pictureTags(width, height, 3, 6, 6, quint32(jpeg.size()));
            // Tags 513 and 514 give place and length of the JPEG stream. This offset and the
            // strip's own both use the placeholder, so they point to the same first byte.
            tags.push_back({513, {quint32(-1)}});
            tags.push_back({514, {quint32(jpeg.size())}});
            // Has to agree with the subsampling inside the JPEG stream, which is why this kind has
            // only a 2 x 2 row.
            tags.push_back({530, {quint32(across), quint32(down)}, false});
            bytes = handMadeTiff(tags, jpeg);
        } else {
            // Packed YCbCr samples of any value, written by libtiff in Deflate strips.
            TIFF *out = TIFFOpen(QFile::encodeName(path).constData(), "w");
            QVERIFY(out);
            TIFFSetField(out, TIFFTAG_IMAGEWIDTH, uint32_t(width));
            TIFFSetField(out, TIFFTAG_IMAGELENGTH, uint32_t(height));
            TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
            TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
            TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            // Set before the strip sizes are asked for, because they depend on it.
            TIFFSetField(out, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(across), uint16_t(down));
            TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
            TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, uint32_t(rowsPerStrip));
            for (int top = 0, s = 0; top < height; top += rowsPerStrip, ++s) {
                // The last strip may be shorter, but its size is rounded up to whole blocks. At 33
                // pixels wide with 2 x 2 blocks, 13 rows take 7 rows of 17 blocks of 6 bytes, 714
                // bytes.
                const tmsize_t size = TIFFVStripSize(out, uint32_t(std::min(rowsPerStrip, height - top)));
                std::vector<uint8_t> strip(static_cast<size_t>(size));
                for (size_t i = 0; i < strip.size(); ++i)
                    strip[i] = uint8_t((i * 13 + size_t(s) * 31 + i / 97) % 256);
                QVERIFY(TIFFWriteEncodedStrip(out, uint32_t(s), strip.data(), size) == size);
            }
            // Closing writes the directory; before that the file could not be read back.
            TIFFClose(out);
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            bytes = written.readAll();
        }
        CountingBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        const SamplePicture picture = decodeTiff(device);
        // One pass reads about the file's size, with a little more for the directory. Starting a
        // large strip anew for each band would read its data over and over and exceed twice the
        // size.
        QVERIFY2(device.bytesRead < 2 * bytes.size(), qPrintable(QStringLiteral("%1 bytes read").arg(device.bytesRead)));

        // libtiff opens the file by its path, so the bytes are written out for all three kinds;
        // for YCbCr this puts the same content back.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
        QVERIFY(tif);
        std::vector<uint32_t> rgba(size_t(width) * height);
        // libtiff puts the bottom row first unless told otherwise. The top left orientation makes
        // row y here the same as row y of the decoded picture.
        QVERIFY(TIFFReadRGBAImageOriented(tif, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0));
        TIFFClose(tif);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = rgba[size_t(y) * width + size_t(x)];
                // Only the colours are taken from the packed value; its alpha is not compared.
                const std::array<int, 3> want = {int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p))};
                if (sampleOf(picture.samples, x, y) != want)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
            }
    }

    // The passes of an interlaced file are laid into the picture as they come, pixel by pixel: the
    // picture is the one the same samples make not interlaced.
    void readsInterlacedPassesAsTheyCome_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QSize>("size");
        // Small sizes leave passes without pixels: 1 x 1 has only the first, and 3 x 9 has no
        // second, which begins at column 4. 33 x 17 reaches over several of the 8 x 8 cells the
        // passes repeat in.
        for (const QSize size : {QSize(1, 1), QSize(3, 9), QSize(13, 7), QSize(33, 17)}) {
            const QString at = QStringLiteral(" %1 x %2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(QStringLiteral("RGB") + at)) << PNG_COLOR_TYPE_RGB << 8 << size;
            QTest::newRow(qPrintable(QStringLiteral("RGBA") + at)) << PNG_COLOR_TYPE_RGBA << 8 << size;
            QTest::newRow(qPrintable(QStringLiteral("1-bit grey") + at)) << PNG_COLOR_TYPE_GRAY << 1 << size;
            QTest::newRow(qPrintable(QStringLiteral("16-bit grey and alpha") + at)) << PNG_COLOR_TYPE_GRAY_ALPHA << 16 << size;
            QTest::newRow(qPrintable(QStringLiteral("16-bit RGB") + at)) << PNG_COLOR_TYPE_RGB << 16 << size;
            QTest::newRow(qPrintable(QStringLiteral("16-bit RGBA") + at)) << PNG_COLOR_TYPE_RGBA << 16 << size;
        }
    }
    void readsInterlacedPassesAsTheyCome()
    {
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(QSize, size);
        const QByteArray interlaced = writtenPng(size.width(), size.height(), colourType, depth, true);
        const QByteArray plain = writtenPng(size.width(), size.height(), colourType, depth, false);
        // Checked first, so that a decoding failure is shown with its message and not as an
        // exception from the lambda below.
        QCOMPARE(decodeError(interlaced, true), QString());
        auto picture = [](const QByteArray &bytes) {
            BytesInMemory source(bytes);
            return decodePng(source).samples;
        };
        const QImage a = picture(interlaced), b = picture(plain);
        QCOMPARE(a.size(), size);
        // The format is compared apart from the pixels, so that a failure tells which of the two
        // is wrong.
        QCOMPARE(a.format(), b.format());
        QVERIFY(a == b);
    }

    // An interlaced 16-bit RGBA picture takes its samples, not a second copy of them beside.
    void readsAnInterlacedPictureWithinItsSamples()
    {
        // At 8 bytes a pixel this makes 80 MiB of samples. The limit below is then 144 MiB, which
        // a second copy, 160 MiB in all, would exceed.
        const png_uint_32 width = 4096, height = 2560;
        // Transparent black in every pass, written here with zlib: a filter byte and zero samples a row.
        z_stream z{};
        QVERIFY(deflateInit(&z, 1) == Z_OK);
        QByteArray compressed;
        std::vector<Bytef> piece(1 << 16);
        // Compresses one more piece of input and adds the output to compressed. The stream z
        // carries over from call to call, so all rows end up in one zlib stream, as PNG requires
        // of its picture data.
        auto feed = [&](const QByteArray &in, int flush) {
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
            z.avail_in = uInt(in.size());
            // An output buffer filled to the last byte may mean that more is waiting, so deflate
            // is called again until it leaves room.
            do {
                z.next_out = piece.data();
                z.avail_out = uInt(piece.size());
                deflate(&z, flush);
                compressed.append(reinterpret_cast<const char *>(piece.data()), qsizetype(piece.size() - z.avail_out));
            } while (z.avail_out == 0);
        };
        for (int pass = 0; pass < 7; ++pass) {
            // The first pass takes every eighth column, so its rows are 1 + 512 * 8 = 4097 bytes,
            // and there are 2560 / 8 = 320 of them.
            const QByteArray row(qsizetype(1 + PNG_PASS_COLS(width, pass) * 8), '\0');
            for (png_uint_32 y = 0; y < PNG_PASS_ROWS(height, pass); ++y)
                feed(row, Z_NO_FLUSH);
        }
        // Takes no new input but makes deflate write out what it still holds and the end of the
        // stream.
        feed({}, Z_FINISH);
        deflateEnd(&z);
        const QByteArray header("\0\0\x10\0\0\0\x0a\0\x10\x06\0\0\x01", 13); // 4096 x 2560, 16-bit RGBA, Adam7
        const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header, 13) +
                                 pngChunk("IDAT", compressed, quint32(compressed.size())) + pngChunk("IEND", {}, 0);
        // Success is needed before memory is measured: a picture refused early would take little
        // and pass the limit for the wrong reason.
        QCOMPARE(decodeError(bytes, true), QString());
        const qint64 samples = qint64(width) * height * 8;
        const qint64 taken = memoryTakenBy([&] { decodeError(bytes, true); });
        qInfo("took %lld MiB", taken / MiB);
        QVERIFY2(taken >= 0 && taken <= samples + 64 * MiB, qPrintable(QStringLiteral("took %1 MiB").arg(taken / MiB)));
    }

    void tellsFormatsBySignature_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("format");
        QTest::newRow("TIFF little-endian") << QByteArray("II*\0xxxx", 8) << "TIFF";
        QTest::newRow("TIFF big-endian") << QByteArray("MM\0*xxxx", 8) << "TIFF";
        // BigTIFF has version 43, the character +, in place of 42. Four bytes are enough to tell
        // it.
        QTest::newRow("BigTIFF little-endian") << QByteArray("II+\0", 4) << "TIFF";
        QTest::newRow("BigTIFF big-endian") << QByteArray("MM\0+", 4) << "TIFF";
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n", 8) << "PNG";
        // All eight bytes of the PNG signature are required; seven right ones do not do.
        QTest::newRow("PNG cut short") << QByteArray("\x89PNG\r\n\x1a", 7) << "";
        // The mark for big-endian followed by a little-endian 42, so the two halves contradict
        // each other.
        QTest::newRow("TIFF in the wrong order") << QByteArray("MM*\0", 4) << "";
        QTest::newRow("bitmap") << QByteArray("BM\0\0\0\0\0\0", 8) << "";
        QTest::newRow("nothing") << QByteArray() << "";
    }
    void tellsFormatsBySignature()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, format);
        // Both functions are asked about each head, so a TIFF must also be denied by the PNG check
        // and the other way round. An empty format means that both have to say no.
        QCOMPARE(hasTiffSignature(head), format == "TIFF");
        QCOMPARE(hasPngSignature(head), format == "PNG");
    }
};

// The decoded pictures are plain QImages, so the tests run without a GUI application or a display.
QTEST_GUILESS_MAIN(TiffPngDecoderTest)
#include "tiff_png_decoder_test.moc"
